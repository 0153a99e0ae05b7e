#include "platform/drawing/gdi_blit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/drawing/gdi_internal.h"
#include "platform/drawing/gdi_nearest_span.h"
#include "platform/presentation/surface_shape.h"
#include "platform/presentation/window_pictures.h"

using platform::gdi::ClipNearestSpan;
using platform::gdi::FindDeviceContext;
using platform::gdi::NearestSource;
using platform::gdi::NearestSpan;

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

#if defined(__x86_64__) && defined(__GNUC__)
#define SALTIRO_BLIT_AVX2 1

// Eight pixels: the keyed ones keep the target's pixel. Eight without the key are stored as
// they are and eight keyed ones left alone; only a mix reads the target, for a blend and a
// plain store (quicker than a masked store).
__attribute__((target("avx2"))) inline void CopyEightUnlessKeyed(__m256i pixels, __m256i keyed,
                                                                 uint32_t* target) {
    auto* targetPixels = reinterpret_cast<__m256i*>(target);
    const int keyedBytes = _mm256_movemask_epi8(keyed);
    if (keyedBytes == 0) {
        _mm256_storeu_si256(targetPixels, pixels);
    } else if (keyedBytes != -1) {
        _mm256_storeu_si256(targetPixels,
                            _mm256_blendv_epi8(pixels, _mm256_loadu_si256(targetPixels), keyed));
    }
}

__attribute__((target("avx2"))) inline __m256i LoadEight(const uint32_t* pixels) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

// All ones in the lanes of the pixels whose colour, without the alpha byte, is the key.
__attribute__((target("avx2"))) inline __m256i KeyedLanes(__m256i pixels, uint32_t key) {
    return _mm256_cmpeq_epi32(_mm256_and_si256(pixels, _mm256_set1_epi32(0x00FFFFFF)),
                              _mm256_set1_epi32(static_cast<int>(key)));
}

// Sixteen pixels per step where none of them is keyed (a picture's inside), eight at a time
// otherwise.
__attribute__((target("avx2"))) size_t CopyUnlessKeyAvx2(const uint32_t* source, uint32_t* target,
                                                         size_t count, uint32_t key) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i first = LoadEight(source + i);
        const __m256i second = LoadEight(source + i + 8);
        const __m256i firstKeyed = KeyedLanes(first, key);
        const __m256i secondKeyed = KeyedLanes(second, key);
        const __m256i anyKeyed = _mm256_or_si256(firstKeyed, secondKeyed);
        if (_mm256_testz_si256(anyKeyed, anyKeyed)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), first);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i + 8), second);
        } else {
            CopyEightUnlessKeyed(first, firstKeyed, target + i);
            CopyEightUnlessKeyed(second, secondKeyed, target + i + 8);
        }
    }
    for (; i + 8 <= count; i += 8) {
        const __m256i pixels = LoadEight(source + i);
        CopyEightUnlessKeyed(pixels, KeyedLanes(pixels, key), target + i);
    }
    return i;
}

// Eight target pixels of a stretched or shrunk row and the source columns they take: where
// those lie among eight neighbours (always in a stretch), the first neighbour and each pixel's
// place among them, for one load and a lane permute; else `first` is -1, and a gather fetches
// them.
struct EightColumns {
    int32_t first;
    int32_t lanes[8];
};

std::vector<EightColumns> EightColumnsOf(const std::vector<int32_t>& columns, int sourceWidth) {
    std::vector<EightColumns> eights(columns.size() / 8);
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

// The row's pixels in whole eights; returns how many it did.
__attribute__((target("avx2"))) size_t CopyColumnsUnlessKeyAvx2(
    const uint32_t* sourceRow, const std::vector<EightColumns>& eights, uint32_t* target,
    uint32_t key) {
    for (size_t c = 0; c < eights.size(); ++c) {
        const EightColumns& eight = eights[c];
        const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(eight.lanes));
        const __m256i pixels =
            eight.first >= 0
                ? _mm256_permutevar8x32_epi32(LoadEight(sourceRow + eight.first), lanes)
                : _mm256_i32gather_epi32(reinterpret_cast<const int*>(sourceRow), lanes, 4);
        CopyEightUnlessKeyed(pixels, KeyedLanes(pixels, key), target + 8 * c);
    }
    return 8 * eights.size();
}

// A run of `count` pixels, eight at a time, the last eight overlapping the ones before; a
// run's length varies from row to row and is mostly short, where a call to memcpy costs as
// much as the copy. After the first eight the stores fall on 32-byte boundaries: a target row
// starts anywhere in a cache line, and a store across two lines costs two.
__attribute__((target("avx2"))) void CopyRunAvx2(const uint32_t* source, uint32_t* target,
                                                 size_t count) {
    if (count < 8) {
        for (size_t i = 0; i < count; ++i) {
            target[i] = source[i];
        }
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), LoadEight(source));
    size_t i = 8 - (reinterpret_cast<uintptr_t>(target) % 32) / sizeof(uint32_t);
    for (; i + 8 < count; i += 8) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(target + i), LoadEight(source + i));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + count - 8),
                        LoadEight(source + count - 8));
}
#endif

// Copies `count` pixels, which need not be many.
void CopyRun(const uint32_t* source, uint32_t* target, size_t count) {
#ifdef SALTIRO_BLIT_AVX2
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx2) {
        CopyRunAvx2(source, target, count);
        return;
    }
#endif
    std::memcpy(target, source, count * sizeof(uint32_t));
}

// Copies the `count` pixels of `source` that are not `key` (compared without the alpha byte)
// over `target`, several at a time where the processor allows.
void CopyUnlessKey(const uint32_t* source, uint32_t* target, size_t count, uint32_t key) {
    size_t i = 0;
#ifdef SALTIRO_BLIT_AVX2
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx2) {
        i = CopyUnlessKeyAvx2(source, target, count, key);
    }
#endif
#ifdef __SSE2__
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        const __m128i keyed = _mm_cmpeq_epi32(_mm_and_si128(pixels, colourBits), keys);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                         _mm_or_si128(_mm_and_si128(keyed, old), _mm_andnot_si128(keyed, pixels)));
    }
#endif
    for (; i < count; ++i) {
        if ((source[i] & 0x00FFFFFFu) != key) {
            target[i] = source[i];
        }
    }
}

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
                        CopyRun(sourceRow + from, targetRow + from + shift,
                                static_cast<size_t>(to - from));
                    }
                }
            }
            platform::gdi::NoteDrawn(*blit.dest);
            return TRUE;
        }
        for (int64_t k = rows.first; k < rows.end; ++k) {
            const uint32_t* sourceRow =
                PixelRow(*source, sourceBits, NearestSource(k, ySrc, srcHeight, destHeight)) +
                xSrc + columns.first;
            CopyUnlessKey(sourceRow,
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
#ifdef SALTIRO_BLIT_AVX2
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    const std::vector<EightColumns> eights =
        bAvx2 ? EightColumnsOf(sourceColumns, source->width()) : std::vector<EightColumns>();
#endif
    for (int64_t k = rows.first; k < rows.end; ++k) {
        const uint32_t* sourceRow =
            PixelRow(*source, sourceBits, NearestSource(k, ySrc, srcHeight, destHeight));
        uint32_t* targetRow = PixelRow(*target, targetBits, yDest + k) + xDest + columns.first;
        size_t i = 0;
#ifdef SALTIRO_BLIT_AVX2
        if (bAvx2) {
            i = CopyColumnsUnlessKeyAvx2(sourceRow, eights, targetRow, key);
        }
#endif
        for (; i < sourceColumns.size(); ++i) {
            const uint32_t pixel = sourceRow[sourceColumns[i]];
            if ((pixel & 0x00FFFFFFu) != key) {
                targetRow[i] = pixel;
            }
        }
    }
    platform::gdi::NoteDrawn(*blit.dest);
    return TRUE;
}
