#include "platform/presentation/surface_shape.h"

#include <algorithm>
#include <cstring>

#include "cpu/features.h"
#include "platform/presentation/surface_shape_kernels.h"

namespace platform {
namespace shape_kernels {

constexpr uint32_t kColourBits = 0x00FFFFFFu;

// One pixel at a time.
void KeyBitsPortable(const uint32_t* pixels, int width, uint32_t key, uint64_t* bits) {
    for (int word = 0; word * 64 < width; ++word) {
        const int end = std::min(width - word * 64, 64);
        uint64_t value = 0;
        for (int i = 0; i < end; ++i) {
            value |= uint64_t{(pixels[word * 64 + i] & kColourBits) == key} << i;
        }
        bits[word] = value;
    }
}

void CopyBlackBitsPortable(const uint32_t* source, uint32_t* target, int width, uint64_t* bits) {
    std::memcpy(target, source, sizeof(uint32_t) * static_cast<size_t>(width));
    KeyBitsPortable(target, width, 0, bits);
}

}  // namespace shape_kernels

namespace {

void CopyBlackBits(const uint32_t* source, uint32_t* target, int width, uint64_t* bits) {
#if SALTIRO_CPU_X86_BODIES
    if (cpu::Uses(cpu::Tier::Avx2)) {
        shape_kernels::CopyBlackBitsAvx2(source, target, width, bits);
        return;
    }
#endif
    shape_kernels::CopyBlackBitsPortable(source, target, width, bits);
}

// KeyBits' body, for one row or, chosen once, for all the rows of a picture.
using KeyBitsFn = void (*)(const uint32_t* pixels, int width, uint32_t key, uint64_t* bits);

KeyBitsFn KeyBitsBody() {
#if SALTIRO_CPU_X86_BODIES
    if (cpu::Uses(cpu::Tier::Avx2)) {
        return shape_kernels::KeyBitsAvx2;
    }
#endif
    return shape_kernels::KeyBitsPortable;
}

}  // namespace

void KeyBits(const uint32_t* pixels, int width, uint32_t key, uint64_t* bits) {
    KeyBitsBody()(pixels, width, key, bits);
}

void AppendShownRuns(const uint64_t* keyBits, int width, int y, std::vector<QRect>& runs) {
    ForEachShownRun(keyBits, width, [&runs, y](int first, int end) {
        runs.emplace_back(first, y, end - first, 1);
    });
}

void SurfaceShape::Fit(const QImage& picture) {
    if (picture.width() == m_nWidth && picture.height() == m_nHeight) {
        return;
    }
    m_nWidth = picture.width();
    m_nHeight = picture.height();
    m_nWords = (m_nWidth + 63) / 64;
    m_blackBits.assign(static_cast<size_t>(m_nWords) * m_nHeight, 0);
    m_bRowKnown.assign(m_nHeight, 0);
    m_bRowChanged.assign(m_nHeight, 1);
    m_rowRuns.assign(m_nHeight, {});
    m_scratch.assign(m_nWords, 0);
}

void SurfaceShape::RecordRow(int y, const uint32_t* pixels) {
    KeyBits(pixels, m_nWidth, 0, m_scratch.data());
    KeepRowBits(y);
}

void SurfaceShape::CopyRow(const uint32_t* source, QImage& picture, int y) {
    Fit(picture);
    auto* target = reinterpret_cast<uint32_t*>(picture.scanLine(y));
    CopyBlackBits(source, target, m_nWidth, m_scratch.data());
    KeepRowBits(y);
}

void SurfaceShape::RecordRowIfUnknown(const QImage& picture, int y) {
    Fit(picture);
    if (!m_bRowKnown[y]) {
        RecordRow(y, reinterpret_cast<const uint32_t*>(picture.constScanLine(y)));
    }
}

void SurfaceShape::KeepRowBits(int y) {
    uint64_t* row = m_blackBits.data() + static_cast<size_t>(y) * m_nWords;
    const size_t bytes = m_scratch.size() * sizeof(uint64_t);
    if (std::memcmp(row, m_scratch.data(), bytes) != 0) {
        std::memcpy(row, m_scratch.data(), bytes);
        m_bRowChanged[y] = 1;
    }
    m_bRowKnown[y] = 1;
}

void SurfaceShape::ForgetRows(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, m_nHeight);
    for (int y = top; y < bottom; ++y) {
        m_bRowKnown[y] = 0;
    }
}

void SurfaceShape::ForgetAll() {
    ForgetRows(0, m_nHeight);
}

bool SurfaceShape::Update(const QImage& picture, std::vector<QRect>& runs) {
    Fit(picture);
    if (picture.format() != QImage::Format_RGB32) {
        return false;
    }
    bool bChanged = false;
    const KeyBitsFn keyBits = KeyBitsBody();
    for (int y = 0; y < m_nHeight; ++y) {
        if (!m_bRowKnown[y]) {
            keyBits(reinterpret_cast<const uint32_t*>(picture.constScanLine(y)), m_nWidth, 0,
                    m_scratch.data());
            KeepRowBits(y);
        }
        if (m_bRowChanged[y]) {
            m_rowRuns[y].clear();
            AppendShownRuns(m_blackBits.data() + static_cast<size_t>(y) * m_nWords, m_nWidth, y,
                            m_rowRuns[y]);
            m_bRowChanged[y] = 0;
            bChanged = true;
        }
    }
    if (bChanged) {
        runs = Runs();
    }
    return bChanged;
}

std::vector<QRect> SurfaceShape::Runs() const {
    std::vector<QRect> runs;
    for (const std::vector<QRect>& row : m_rowRuns) {
        runs.insert(runs.end(), row.begin(), row.end());
    }
    return runs;
}

}  // namespace platform
