#include "platform/presentation/surface_shape.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

constexpr uint32_t kColourBits = 0x00FFFFFFu;

// KeyBits one pixel at a time.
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

#if defined(__x86_64__) && defined(__GNUC__)
#define SALTIRO_SHAPE_AVX2 1

// Eight pixels per compare; the last pixels of the row one by one. Black, the key of the
// window's shape, has a variant of its own that compares with a zeroed register: it measured
// some 4% quicker on the shape's benchmark than the same loop with a broadcast key of 0.
template <bool kBlack>
__attribute__((target("avx2"))) void KeyBitsAvx2(const uint32_t* pixels, int width, uint32_t key,
                                                 uint64_t* bits) {
    const __m256i colourBits = _mm256_set1_epi32(static_cast<int>(kColourBits));
    const __m256i keys = kBlack ? _mm256_setzero_si256() : _mm256_set1_epi32(static_cast<int>(key));
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        uint64_t value = 0;
        for (int group = 0; group < 8; ++group) {
            const __m256i eight =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x + 8 * group));
            const __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(eight, colourBits), keys);
            const auto mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(keyed)));
            value |= uint64_t{mask} << (8 * group);
        }
        bits[x / 64] = value;
    }
    if (x < width) {
        KeyBitsPortable(pixels + x, width - x, kBlack ? 0 : key, bits + x / 64);
    }
}

// As memcpy of the row and the black bits of the copy, in one pass.
__attribute__((target("avx2"))) void CopyBlackBitsAvx2(const uint32_t* source, uint32_t* target,
                                                       int width, uint64_t* bits) {
    const __m256i colourBits = _mm256_set1_epi32(static_cast<int>(kColourBits));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        uint64_t value = 0;
        for (int group = 0; group < 8; ++group) {
            const __m256i eight =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x + 8 * group));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x + 8 * group), eight);
            const __m256i black = _mm256_cmpeq_epi32(_mm256_and_si256(eight, colourBits), zero);
            const auto mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(black)));
            value |= uint64_t{mask} << (8 * group);
        }
        bits[x / 64] = value;
    }
    if (x < width) {
        std::memcpy(target + x, source + x, sizeof(uint32_t) * static_cast<size_t>(width - x));
        KeyBitsPortable(target + x, width - x, 0, bits + x / 64);
    }
}
#endif

void CopyBlackBits(const uint32_t* source, uint32_t* target, int width, uint64_t* bits) {
#ifdef SALTIRO_SHAPE_AVX2
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx2) {
        CopyBlackBitsAvx2(source, target, width, bits);
        return;
    }
#endif
    std::memcpy(target, source, sizeof(uint32_t) * static_cast<size_t>(width));
    KeyBitsPortable(target, width, 0, bits);
}

}  // namespace

void KeyBits(const uint32_t* pixels, int width, uint32_t key, uint64_t* bits) {
#ifdef SALTIRO_SHAPE_AVX2
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx2) {
        if (key == 0) {
            KeyBitsAvx2<true>(pixels, width, 0, bits);
        } else {
            KeyBitsAvx2<false>(pixels, width, key, bits);
        }
        return;
    }
#endif
    KeyBitsPortable(pixels, width, key, bits);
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
    for (int y = 0; y < m_nHeight; ++y) {
        if (!m_bRowKnown[y]) {
            RecordRow(y, reinterpret_cast<const uint32_t*>(picture.constScanLine(y)));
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
