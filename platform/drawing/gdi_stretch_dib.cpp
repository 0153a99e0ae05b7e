#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/drawing/gdi_blit.h"
#include "platform/drawing/gdi_internal.h"
#include "platform/drawing/gdi_nearest_span.h"

using platform::gdi::NearestSource;
using platform::gdi::NearestSpan;

namespace {

bool IsSupportedPicture(const BITMAPINFOHEADER& header) {
    return header.biSize >= sizeof(BITMAPINFOHEADER) && header.biBitCount == 24 &&
           header.biCompression == BI_RGB && header.biWidth > 0 && header.biHeight > 0;
}

inline uint32_t PixelFromBgr(const uint8_t* bgr) {
    return 0xFF000000u | (static_cast<uint32_t>(bgr[2]) << 16) |
           (static_cast<uint32_t>(bgr[1]) << 8) | bgr[0];
}

// Four pixels at a time from three words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
void ConvertRow(const uint8_t* bgr, uint32_t* pixels, size_t count) {
    static_assert(std::endian::native == std::endian::little, "words are read little-endian");
    size_t i = 0;
    for (; i + 4 <= count; i += 4, bgr += 12) {
        uint32_t w0;
        uint32_t w1;
        uint32_t w2;
        std::memcpy(&w0, bgr, 4);
        std::memcpy(&w1, bgr + 4, 4);
        std::memcpy(&w2, bgr + 8, 4);
        pixels[i] = 0xFF000000u | (w0 & 0x00FFFFFFu);
        pixels[i + 1] = 0xFF000000u | (w0 >> 24) | ((w1 & 0x0000FFFFu) << 8);
        pixels[i + 2] = 0xFF000000u | (w1 >> 16) | ((w2 & 0x000000FFu) << 16);
        pixels[i + 3] = 0xFF000000u | (w2 >> 8);
    }
    for (; i < count; ++i, bgr += 3) {
        pixels[i] = PixelFromBgr(bgr);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define SALTIRO_STRETCH_SSSE3 1

// Four pixels from 12 bytes; the fourth byte of each becomes the opaque alpha.
__attribute__((target("ssse3"))) inline __m128i FourPixels(const uint8_t* bgr) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr));
    return _mm_or_si128(_mm_shuffle_epi8(bytes, spread), _mm_set1_epi32(0xFF000000));
}

// ConvertRow with byte shuffles; each step reads 16 bytes, so the last pixels go by words.
__attribute__((target("ssse3"))) void ConvertRowSsse3(const uint8_t* bgr, uint32_t* pixels,
                                                      size_t count) {
    size_t i = 0;
    for (; i + 6 <= count; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), FourPixels(bgr + 3 * i));
    }
    ConvertRow(bgr + 3 * i, pixels + i, count - i);
}

// Eight pixels, four from 12 of the 16 bytes each 128-bit lane reads: the low lane's at `low`,
// the high lane's at `high`; `spread` picks each lane's 12 bytes and makes room for the alpha.
__attribute__((target("avx2"))) inline __m256i EightPixels(const uint8_t* low, const uint8_t* high,
                                                           __m256i spread) {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high),
                                              reinterpret_cast<const __m128i*>(low));
    return _mm256_or_si256(_mm256_shuffle_epi8(bytes, spread),
                           _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Eight pixels per step, four steps at a time, the stores on 32-byte boundaries: a store across
// two cache lines costs about twice one inside a line, and a picture's rows start 16 bytes into
// a line. The first eight pixels are stored before the first boundary and the last eight after
// the last step, over pixels already stored, the last from loads that end at the row's last
// byte; a lane reads 16 bytes for 12, so the steps stop short of the end.
__attribute__((target("avx2"))) void ConvertRowAvx2(const uint8_t* bgr, uint32_t* pixels,
                                                    size_t count) {
    if (count < 10) {
        ConvertRowSsse3(bgr, pixels, count);
        return;
    }
    const __m256i spread = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), EightPixels(bgr, bgr + 12, spread));
    size_t i = (32 - reinterpret_cast<uintptr_t>(pixels) % 32) % 32 / sizeof(uint32_t);
    for (; i + 34 <= count; i += 32) {
        const uint8_t* step = bgr + 3 * i;
        auto* target = reinterpret_cast<__m256i*>(pixels + i);
        _mm256_storeu_si256(target, EightPixels(step, step + 12, spread));
        _mm256_storeu_si256(target + 1, EightPixels(step + 24, step + 36, spread));
        _mm256_storeu_si256(target + 2, EightPixels(step + 48, step + 60, spread));
        _mm256_storeu_si256(target + 3, EightPixels(step + 72, step + 84, spread));
    }
    for (; i + 10 <= count; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i),
                            EightPixels(bgr + 3 * i, bgr + 3 * i + 12, spread));
    }
    // Up to nine pixels are left: one by itself, eight by the last step.
    if (count - i > 8) {
        pixels[i] = PixelFromBgr(bgr + 3 * i);
    }
    const __m256i lastSpread = _mm256_setr_epi8(
        0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,       // the 16 bytes at 3 (count - 8)
        4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);  // the 16 before the end
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + count - 8),
                        EightPixels(bgr + 3 * (count - 8), bgr + 3 * count - 16, lastSpread));
}

// Each of `count` / 2 pixels twice, for a picture stretched to twice its width.
__attribute__((target("ssse3"))) void DoubleRowSsse3(const uint8_t* bgr, uint32_t* pixels,
                                                     size_t count) {
    size_t i = 0;
    for (; i + 12 <= count; i += 8) {
        const __m128i four = FourPixels(bgr + 3 * (i / 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_unpacklo_epi32(four, four));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i + 4),
                         _mm_unpackhi_epi32(four, four));
    }
    for (; i < count; ++i) {
        pixels[i] = PixelFromBgr(bgr + 3 * (i / 2));
    }
}

bool HasSsse3() {
    static const bool bSsse3 = __builtin_cpu_supports("ssse3");
    return bSsse3;
}

bool HasAvx2() {
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    return bAvx2;
}
#endif

void ConvertRowFast(const uint8_t* bgr, uint32_t* pixels, size_t count) {
#ifdef SALTIRO_STRETCH_SSSE3
    if (HasAvx2()) {
        ConvertRowAvx2(bgr, pixels, count);
        return;
    }
    if (HasSsse3()) {
        ConvertRowSsse3(bgr, pixels, count);
        return;
    }
#endif
    ConvertRow(bgr, pixels, count);
}

// Destination pixel i takes source pixel i / 2 (the row starts on an even column of a picture
// stretched to exactly twice its width).
void DoubleRow(const uint8_t* bgr, uint32_t* pixels, size_t count) {
#ifdef SALTIRO_STRETCH_SSSE3
    if (HasSsse3()) {
        DoubleRowSsse3(bgr, pixels, count);
        return;
    }
#endif
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = PixelFromBgr(bgr + 3 * (i / 2));
    }
}

}  // namespace

int StretchDIBits(HDC hDC, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* bitmapInfo,
                  UINT usage, DWORD rop) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    if (dc == nullptr || bits == nullptr || bitmapInfo == nullptr || usage != DIB_RGB_COLORS ||
        rop != SRCCOPY || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 ||
        !IsSupportedPicture(bitmapInfo->bmiHeader)) {
        return 0;
    }
    QImage* target = platform::gdi::DrawingTarget(*dc);
    if (target == nullptr) {
        return platform::gdi::ResultWithoutTarget(*dc) ? srcHeight : 0;
    }
    const int64_t pictureWidth = bitmapInfo->bmiHeader.biWidth;
    const int64_t pictureHeight = bitmapInfo->bmiHeader.biHeight;
    const int64_t stride = DibStride<int64_t>(pictureWidth, 24);
    // Rows counted from the top of the picture; stored row r is picture row height - 1 - r.
    const int64_t sourceTop = pictureHeight - (int64_t{ySrc} + srcHeight);

    const NearestSpan columns = platform::gdi::ClipNearestSpan(xDest, destWidth, target->width(),
                                                               xSrc, srcWidth, pictureWidth);
    const NearestSpan rows = platform::gdi::ClipNearestSpan(yDest, destHeight, target->height(),
                                                            sourceTop, srcHeight, pictureHeight);
    if (columns.Empty() || rows.Empty()) {
        return srcHeight;
    }

    platform::gdi::ReplaceSharedPixels(
        *dc, *target,
        QRect(static_cast<int>(xDest + columns.first), static_cast<int>(yDest + rows.first),
              static_cast<int>(columns.end - columns.first),
              static_cast<int>(rows.end - rows.first)));
    const size_t count = static_cast<size_t>(columns.end - columns.first);
    const bool sameWidth = srcWidth == destWidth;
    // Twice the width, from an even offset: source column xSrc + k / 2 for offset k.
    const bool doubleWidth =
        !sameWidth && destWidth == 2 * int64_t{srcWidth} && columns.first % 2 == 0;
    std::vector<int64_t> sourceOffsets;  // byte offset of each destination column's pixel
    if (!sameWidth && !doubleWidth) {
        sourceOffsets.reserve(count);
        for (int64_t k = columns.first; k < columns.end; ++k) {
            sourceOffsets.push_back(3 * NearestSource(k, xSrc, srcWidth, destWidth));
        }
    }
    const auto* pictureBits = static_cast<const uint8_t*>(bits);
    const int64_t firstSourceColumn = xSrc + columns.first;  // when the widths are the same
    uint8_t* targetBits = target->bits();
    const int64_t targetStride = target->bytesPerLine();

    int64_t previousSourceRow = -1;
    const uint32_t* previousTargetRow = nullptr;
    for (int64_t k = rows.first; k < rows.end; ++k) {
        auto* targetRow = reinterpret_cast<uint32_t*>(targetBits + (yDest + k) * targetStride) +
                          xDest + columns.first;
        const int64_t sourceRow = NearestSource(k, sourceTop, srcHeight, destHeight);
        if (sourceRow == previousSourceRow) {
            std::memcpy(targetRow, previousTargetRow, count * sizeof(uint32_t));
            continue;
        }
        const uint8_t* stored = pictureBits + (pictureHeight - 1 - sourceRow) * stride;
        if (sameWidth) {
            ConvertRowFast(stored + 3 * firstSourceColumn, targetRow, count);
        } else if (doubleWidth) {
            DoubleRow(stored + 3 * (xSrc + columns.first / 2), targetRow, count);
        } else {
            for (size_t i = 0; i < count; ++i) {
                targetRow[i] = PixelFromBgr(stored + sourceOffsets[i]);
            }
        }
        previousSourceRow = sourceRow;
        previousTargetRow = targetRow;
    }
    platform::gdi::NoteDrawn(*dc);
    return srcHeight;
}
