#include "platform/drawing/gdi_blit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "cpu/features.h"
#include "platform/drawing/gdi_blit_kernels.h"
#include "platform/drawing/gdi_internal.h"
#include "platform/drawing/gdi_nearest_span.h"
#include "platform/presentation/surface_shape.h"
#include "platform/presentation/window_pictures.h"

using platform::gdi::ClipNearestSpan;
using platform::gdi::FindDeviceContext;
using platform::gdi::NearestSource;
using platform::gdi::NearestSpan;
namespace kernels = platform::gdi::blit_kernels;

namespace {

uint32_t* PixelRow(QImage& image, uint8_t* bits, int64_t y) {
    return reinterpret_cast<uint32_t*>(bits + y * image.bytesPerLine());
}

const uint32_t* PixelRow(const QImage& image, const uint8_t* bits, int64_t y) {
    return reinterpret_cast<const uint32_t*>(bits + y * image.bytesPerLine());
}

// The two pictures of a copy between device contexts and the offsets it covers; `source` points
// at a copy of the picture when it is also the target.
struct BlitPictures {
    PlatformDeviceContext* dest = nullptr;
    PlatformDeviceContext* src = nullptr;
    QImage* target = nullptr;
    const QImage* source = nullptr;
    NearestSpan columns;
    NearestSpan rows;
    QImage overlapCopy;
};

// Sets up `blit` for a nearest-neighbour copy of the srcWidth x srcHeight rectangle at
// (xSrc, ySrc) onto the destWidth x destHeight rectangle at (xDest, yDest). Returns the call's
// result when there is nothing to copy, and nothing when `blit` is ready; the caller calls
// BeforeWriting on the target before it writes it.
std::optional<BOOL> PrepareBlit(BlitPictures& blit, HDC hDest, int xDest, int yDest, int destWidth,
                                int destHeight, HDC hSrc, int xSrc, int ySrc, int srcWidth,
                                int srcHeight) {
    blit.dest = FindDeviceContext(hDest);
    blit.src = FindDeviceContext(hSrc);
    PlatformDeviceContext* src = blit.src;
    if (blit.dest == nullptr || src == nullptr || destWidth <= 0 || destHeight <= 0 ||
        srcWidth <= 0 || srcHeight <= 0) {
        return FALSE;
    }
    blit.source = platform::gdi::ReadingSource(*src);
    if (blit.source == nullptr) {
        return FALSE;
    }
    blit.target = platform::gdi::TargetPixels(*blit.dest);
    if (blit.target == nullptr) {
        return platform::gdi::ResultWithoutTarget(*blit.dest);
    }
    blit.columns = ClipNearestSpan(xDest, destWidth, blit.target->width(), xSrc, srcWidth,
                                   blit.source->width());
    blit.rows = ClipNearestSpan(yDest, destHeight, blit.target->height(), ySrc, srcHeight,
                                blit.source->height());
    if (blit.columns.Empty() || blit.rows.Empty()) {
        return TRUE;
    }
    if (blit.source == blit.target) {
        blit.overlapCopy = blit.source->copy();
        blit.source = &blit.overlapCopy;
    }
    return std::nullopt;
}

// A copy of the whole of a bitmap onto a window picture of its size: the swap of
// presentation/window_pictures.h. The window's shape reads the pixels when the window paints
// them (or at the shape's next Update, whichever comes first). Returns false, having done
// nothing, for any other copy.
bool ShareWholeBitmap(const BlitPictures& blit, int x, int y, int xSrc, int ySrc) {
    if (blit.dest->kind != PlatformDeviceContext::Kind::Window ||
        blit.src->kind != PlatformDeviceContext::Kind::Memory || blit.src->bitmap->stock) {
        return false;
    }
    platform::gdi::BitmapObject& bitmap = *blit.src->bitmap;
    QImage& target = *blit.target;
    if (blit.source != &bitmap.image || x != 0 || y != 0 || xSrc != 0 || ySrc != 0 ||
        blit.columns.first != 0 || blit.columns.end != target.width() || blit.rows.first != 0 ||
        blit.rows.end != target.height() || !platform::SwapIn(target, bitmap.image, bitmap.spare)) {
        return false;
    }
    platform::gdi::NoteDrawn(*blit.dest);  // every row of the shape to be read again
    return true;
}

// TransparentBlt picks each body below once per call, for all the rows and runs it copies.

// Copies `count` pixels, which need not be many.
using RunCopy = void (*)(const uint32_t* source, uint32_t* target, size_t count);

RunCopy CopyRunBody() {
#if SALTIRO_CPU_X86_BODIES
    if (cpu::Uses(cpu::Tier::Avx2)) {
        return kernels::CopyRunAvx2;
    }
#endif
    return kernels::CopyRunPortable;
}

// Copies the `count` pixels of `source` that are not `key` (compared without the alpha byte)
// over `target`, several at a time where the processor allows.
using KeyedCopy = void (*)(const uint32_t* source, uint32_t* target, size_t count, uint32_t key);

KeyedCopy CopyUnlessKeyBody() {
#if SALTIRO_CPU_X86_BODIES
    if (cpu::Uses(cpu::Tier::Avx2)) {
        return kernels::CopyUnlessKeyAvx2;
    }
    if (cpu::Uses(cpu::Tier::Sse2)) {
        return kernels::CopyUnlessKeySse2;
    }
#endif
    return kernels::CopyUnlessKeyPortable;
}

// The source columns of a stretched or shrunk row, and the copy of a row through them that
// leaves the key out. The body is chosen when the columns are, once for all the rows of a call.
class StretchedColumns {
public:
    StretchedColumns(std::vector<int32_t> columns, int sourceWidth)
        : m_columns(std::move(columns)) {
#if SALTIRO_CPU_X86_BODIES
        m_bAvx2 = cpu::Uses(cpu::Tier::Avx2);
        if (m_bAvx2) {
            m_eights = EightColumnsOf(m_columns, sourceWidth);
        }
#else
        static_cast<void>(sourceWidth);
#endif
    }

    void CopyUnlessKey(const uint32_t* sourceRow, uint32_t* target, uint32_t key) const {
#if SALTIRO_CPU_X86_BODIES
        if (m_bAvx2) {
            kernels::CopyColumnsUnlessKeyAvx2(sourceRow, m_eights.data(), m_columns.data(),
                                              m_columns.size(), target, key);
            return;
        }
#endif
        kernels::CopyColumnsUnlessKeyPortable(sourceRow, m_columns.data(), m_columns.size(), target,
                                              key);
    }

private:
    // The whole eights of `columns` (columns.size() / 8 of them) for a source row `sourceWidth`
    // pixels wide.
    static std::vector<kernels::EightColumns> EightColumnsOf(const std::vector<int32_t>& columns,
                                                             int sourceWidth) {
        std::vector<kernels::EightColumns> eights(columns.size() / 8);
        for (size_t c = 0; c < eights.size(); ++c) {
            const int32_t* eight = columns.data() + 8 * c;
            // The load stays inside the row: at the row's end it starts eight from the end.
            const int32_t first = std::min(eight[0], sourceWidth - 8);
            const bool bNear = sourceWidth >= 8 && eight[7] - first <= 7;
            eights[c].first = bNear ? first : -1;
            for (int lane = 0; lane < 8; ++lane) {
                eights[c].lanes[lane] = bNear ? eight[lane] - first : eight[lane];
            }
        }
        return eights;
    }

    std::vector<int32_t> m_columns;
    bool m_bAvx2 = false;
    std::vector<kernels::EightColumns> m_eights;
};

// The runs of `bitmap`'s pixels that are not `key`, when its pixels and the key are the ones
// of the last call and of the one before: a picture drawn over and over (a face, a hand sign)
// is looked at once, one drawn only once is not looked at for nothing.
const platform::gdi::BitmapObject::OpaqueRuns* OpaqueRunsOf(platform::gdi::BitmapObject& bitmap,
                                                            uint32_t key) {
    platform::gdi::BitmapObject::OpaqueRuns& cache = bitmap.opaqueRuns;
    const qint64 pictureKey = bitmap.image.cacheKey();
    if (cache.pictureKey != pictureKey || cache.colour != key) {
        cache.pictureKey = pictureKey;
        cache.colour = key;
        cache.bComplete = false;
        cache.rowStarts.clear();
        cache.runs.clear();
        return nullptr;
    }
    if (!cache.bComplete) {
        const QImage& image = bitmap.image;
        const int width = image.width();
        std::vector<uint64_t> keyBits((static_cast<size_t>(width) + 63) / 64);
        cache.rowStarts.reserve(static_cast<size_t>(image.height()) + 1);
        for (int y = 0; y < image.height(); ++y) {
            cache.rowStarts.push_back(static_cast<uint32_t>(cache.runs.size()));
            platform::KeyBits(reinterpret_cast<const uint32_t*>(image.constScanLine(y)), width, key,
                              keyBits.data());
            platform::ForEachShownRun(keyBits.data(), width, [&cache](int first, int end) {
                cache.runs.emplace_back(first, end);
            });
        }
        cache.rowStarts.push_back(static_cast<uint32_t>(cache.runs.size()));
        cache.bComplete = true;
    }
    return &cache;
}

}  // namespace

BOOL PatBlt(HDC hDC, int x, int y, int width, int height, DWORD rop) {
    PlatformDeviceContext* dc = FindDeviceContext(hDC);
    if (dc == nullptr || rop != BLACKNESS || width <= 0 || height <= 0) {
        return FALSE;
    }
    QImage* target = platform::gdi::DrawingTarget(*dc);
    if (target == nullptr) {
        return platform::gdi::ResultWithoutTarget(*dc);
    }
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + width, target->width());
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + height, target->height());
    if (left >= right || top >= bottom) {
        return TRUE;
    }
    platform::gdi::ReplaceSharedPixels(
        *dc, *target,
        QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
              static_cast<int>(bottom - top)));
    uint8_t* bits = target->bits();
    const uint32_t black = platform::gdi::OpaquePixel(0, 0, 0);
    for (int64_t row = top; row < bottom; ++row) {
        uint32_t* pixels = PixelRow(*target, bits, row);
        std::fill(pixels + left, pixels + right, black);
    }
    platform::gdi::NoteDrawn(*dc);
    return TRUE;
}

BOOL BitBlt(HDC hDest, int x, int y, int width, int height, HDC hSrc, int xSrc, int ySrc,
            DWORD rop) {
    if (rop != SRCCOPY) {
        return FALSE;
    }
    BlitPictures blit;
    if (const std::optional<BOOL> result =
            PrepareBlit(blit, hDest, x, y, width, height, hSrc, xSrc, ySrc, width, height)) {
        return *result;
    }
    if (ShareWholeBitmap(blit, x, y, xSrc, ySrc)) {
        return TRUE;
    }
    QImage* target = blit.target;
    platform::BeforeWriting(*target);
    const QImage* source = blit.source;
    const NearestSpan& columns = blit.columns;
    const NearestSpan& rows = blit.rows;
    uint8_t* targetBits = target->bits();
    const uint8_t* sourceBits = source->constBits();
    const size_t rowBytes = static_cast<size_t>(columns.end - columns.first) * sizeof(uint32_t);
    // A window's shape takes each whole row from the pixels just copied, while they are at hand.
    platform::SurfaceShape* shape = blit.dest->kind == PlatformDeviceContext::Kind::Window
                                        ? platform::WindowSurfaceShape(blit.dest->hwnd)
                                        : nullptr;
    const bool wholeRows = x + columns.first == 0 && columns.end - columns.first == target->width();
    for (int64_t k = rows.first; k < rows.end; ++k) {
        const uint32_t* sourcePixels =
            PixelRow(*source, sourceBits, ySrc + k) + xSrc + columns.first;
        const auto row = static_cast<int>(y + k);
        if (shape != nullptr && wholeRows) {
            shape->CopyRow(sourcePixels, *target, row);
            continue;
        }
        std::memcpy(PixelRow(*target, targetBits, y + k) + x + columns.first, sourcePixels,
                    rowBytes);
        if (shape != nullptr) {
            shape->ForgetRows(row, row + 1);
        }
    }
    if (shape != nullptr) {
        platform::WindowSurfaceChangedWithShape(blit.dest->hwnd);
    } else {
        platform::gdi::NoteDrawn(*blit.dest);
    }
    return TRUE;
}

BOOL TransparentBlt(HDC hDest, int xDest, int yDest, int destWidth, int destHeight, HDC hSrc,
                    int xSrc, int ySrc, int srcWidth, int srcHeight, UINT transparent) {
    BlitPictures blit;
    if (const std::optional<BOOL> result =
            PrepareBlit(blit, hDest, xDest, yDest, destWidth, destHeight, hSrc, xSrc, ySrc,
                        srcWidth, srcHeight)) {
        return *result;
    }
    QImage* target = blit.target;
    platform::BeforeWriting(*target);
    const QImage* source = blit.source;
    const NearestSpan& columns = blit.columns;
    const NearestSpan& rows = blit.rows;
    const uint32_t key = platform::gdi::OpaquePixel(transparent) & 0x00FFFFFFu;
    uint8_t* targetBits = target->bits();
    const uint8_t* sourceBits = source->constBits();
    if (srcWidth == destWidth) {
        // One to one across: each row is a masked copy, or a copy of each run of the row
        // without the key once the source's runs are known.
        const auto count = static_cast<size_t>(columns.end - columns.first);
        const platform::gdi::BitmapObject::OpaqueRuns* runs =
            blit.src->kind == PlatformDeviceContext::Kind::Memory &&
                    source == &blit.src->bitmap->image && source->format() == QImage::Format_RGB32
                ? OpaqueRunsOf(*blit.src->bitmap, key)
                : nullptr;
        if (runs != nullptr) {
            const int64_t first = xSrc + columns.first;  // source columns [first, end)
            const int64_t end = xSrc + columns.end;
            const int64_t shift = int64_t{xDest} - xSrc;  // target column - source column
            const int64_t sourceStride = source->bytesPerLine();
            const int64_t targetStride = target->bytesPerLine();
            const RunCopy copyRun = CopyRunBody();
            for (int64_t k = rows.first; k < rows.end; ++k) {
                const int64_t sourceY = NearestSource(k, ySrc, srcHeight, destHeight);
                const auto* sourceRow =
                    reinterpret_cast<const uint32_t*>(sourceBits + sourceY * sourceStride);
                auto* targetRow =
                    reinterpret_cast<uint32_t*>(targetBits + (yDest + k) * targetStride);
                const size_t runEnd = runs->rowStarts[static_cast<size_t>(sourceY) + 1];
                for (size_t r = runs->rowStarts[static_cast<size_t>(sourceY)]; r < runEnd; ++r) {
                    const int64_t from = std::max<int64_t>(runs->runs[r].first, first);
                    const int64_t to = std::min<int64_t>(runs->runs[r].second, end);
                    if (from < to) {
                        copyRun(sourceRow + from, targetRow + from + shift,
                                static_cast<size_t>(to - from));
                    }
                }
            }
            platform::gdi::NoteDrawn(*blit.dest);
            return TRUE;
        }
        const KeyedCopy copyUnlessKey = CopyUnlessKeyBody();
        for (int64_t k = rows.first; k < rows.end; ++k) {
            const uint32_t* sourceRow =
                PixelRow(*source, sourceBits, NearestSource(k, ySrc, srcHeight, destHeight)) +
                xSrc + columns.first;
            copyUnlessKey(sourceRow,
                          PixelRow(*target, targetBits, yDest + k) + xDest + columns.first, count,
                          key);
        }
        platform::gdi::NoteDrawn(*blit.dest);
        return TRUE;
    }
    std::vector<int32_t> sourceColumns;
    sourceColumns.reserve(static_cast<size_t>(columns.end - columns.first));
    for (int64_t k = columns.first; k < columns.end; ++k) {
        sourceColumns.push_back(static_cast<int32_t>(NearestSource(k, xSrc, srcWidth, destWidth)));
    }
    const StretchedColumns stretched(std::move(sourceColumns), source->width());
    for (int64_t k = rows.first; k < rows.end; ++k) {
        const uint32_t* sourceRow =
            PixelRow(*source, sourceBits, NearestSource(k, ySrc, srcHeight, destHeight));
        stretched.CopyUnlessKey(
            sourceRow, PixelRow(*target, targetBits, yDest + k) + xDest + columns.first, key);
    }
    platform::gdi::NoteDrawn(*blit.dest);
    return TRUE;
}

namespace platform::gdi::blit_kernels {

void CopyRunPortable(const uint32_t* source, uint32_t* target, size_t count) {
    std::memcpy(target, source, count * sizeof(uint32_t));
}

void CopyUnlessKeyPortable(const uint32_t* source, uint32_t* target, size_t count, uint32_t key) {
    for (size_t i = 0; i < count; ++i) {
        if ((source[i] & 0x00FFFFFFu) != key) {
            target[i] = source[i];
        }
    }
}

void CopyColumnsUnlessKeyPortable(const uint32_t* sourceRow, const int32_t* columns, size_t count,
                                  uint32_t* target, uint32_t key) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = sourceRow[columns[i]];
        if ((pixel & 0x00FFFFFFu) != key) {
            target[i] = pixel;
        }
    }
}

}  // namespace platform::gdi::blit_kernels
