#include <bit>
#include <cstring>
#include <vector>

#include "cpu/features.h"
#include "platform/drawing/gdi_blit.h"
#include "platform/drawing/gdi_internal.h"
#include "platform/drawing/gdi_nearest_span.h"
#include "platform/drawing/gdi_stretch_kernels.h"

using platform::gdi::NearestSource;
using platform::gdi::NearestSpan;
namespace kernels = platform::gdi::stretch_kernels;

namespace {

inline uint32_t PixelFromBgr(const uint8_t* bgr) {
    return 0xFF000000u | (static_cast<uint32_t>(bgr[2]) << 16) |
           (static_cast<uint32_t>(bgr[1]) << 8) | bgr[0];
}

bool IsSupportedPicture(const BITMAPINFOHEADER& header) {
    return header.biSize >= sizeof(BITMAPINFOHEADER) && header.biBitCount == 24 &&
           header.biCompression == BI_RGB && header.biWidth > 0 && header.biHeight > 0;
}

// A row's conversion; the body is chosen once per call, for all the rows it converts.
using RowConversion = void (*)(const uint8_t* bgr, uint32_t* pixels, size_t count);

// Pixel i from pixel i of the picture's row.
RowConversion ConvertRowBody() {
#if SALTIRO_CPU_X86_BODIES
    if (cpu::Uses(cpu::Tier::Avx2)) {
        return kernels::ConvertRowAvx2;
    }
    if (cpu::Uses(cpu::Tier::Ssse3)) {
        return kernels::ConvertRowSsse3;
    }
#endif
    return kernels::ConvertRowPortable;
}

// Destination pixel i takes source pixel i / 2 (the row starts on an even column of a picture
// stretched to exactly twice its width).
RowConversion DoubleRowBody() {
#if SALTIRO_CPU_X86_BODIES
    if (cpu::Uses(cpu::Tier::Ssse3)) {
        return kernels::DoubleRowSsse3;
    }
#endif
    return kernels::DoubleRowPortable;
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

    const RowConversion convert = sameWidth     ? ConvertRowBody()
                                  : doubleWidth ? DoubleRowBody()
                                                : nullptr;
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
            convert(stored + 3 * firstSourceColumn, targetRow, count);
        } else if (doubleWidth) {
            convert(stored + 3 * (xSrc + columns.first / 2), targetRow, count);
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

namespace platform::gdi::stretch_kernels {

// Four pixels at a time from three words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
void ConvertRowPortable(const uint8_t* bgr, uint32_t* pixels, size_t count) {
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

void DoubleRowPortable(const uint8_t* bgr, uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = PixelFromBgr(bgr + 3 * (i / 2));
    }
}

}  // namespace platform::gdi::stretch_kernels
