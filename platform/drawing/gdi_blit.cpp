#include "platform/drawing/gdi_blit.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/drawing/gdi_internal.h"
#include "platform/drawing/gdi_nearest_span.h"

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
    QImage* target = nullptr;
    const QImage* source = nullptr;
    NearestSpan columns;
    NearestSpan rows;
    QImage overlapCopy;
};

// Sets up `blit` for a nearest-neighbour copy of the srcWidth x srcHeight rectangle at
// (xSrc, ySrc) onto the destWidth x destHeight rectangle at (xDest, yDest). Returns the call's
// result when there is nothing to copy, and nothing when `blit` is ready.
std::optional<BOOL> PrepareBlit(BlitPictures& blit, HDC hDest, int xDest, int yDest, int destWidth,
                                int destHeight, HDC hSrc, int xSrc, int ySrc, int srcWidth,
                                int srcHeight) {
    blit.dest = FindDeviceContext(hDest);
    PlatformDeviceContext* src = FindDeviceContext(hSrc);
    if (blit.dest == nullptr || src == nullptr || destWidth <= 0 || destHeight <= 0 ||
        srcWidth <= 0 || srcHeight <= 0) {
        return FALSE;
    }
    blit.source = platform::gdi::ReadingSource(*src);
    if (blit.source == nullptr) {
        return FALSE;
    }
    blit.target = platform::gdi::DrawingTarget(*blit.dest);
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
    QImage* target = blit.target;
    const QImage* source = blit.source;
    const NearestSpan& columns = blit.columns;
    const NearestSpan& rows = blit.rows;
    uint8_t* targetBits = target->bits();
    const uint8_t* sourceBits = source->constBits();
    const size_t rowBytes = static_cast<size_t>(columns.end - columns.first) * sizeof(uint32_t);
    for (int64_t k = rows.first; k < rows.end; ++k) {
        std::memcpy(PixelRow(*target, targetBits, y + k) + x + columns.first,
                    PixelRow(*source, sourceBits, ySrc + k) + xSrc + columns.first, rowBytes);
    }
    platform::gdi::NoteDrawn(*blit.dest);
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
    const QImage* source = blit.source;
    const NearestSpan& columns = blit.columns;
    const NearestSpan& rows = blit.rows;
    std::vector<int32_t> sourceColumns;
    sourceColumns.reserve(static_cast<size_t>(columns.end - columns.first));
    for (int64_t k = columns.first; k < columns.end; ++k) {
        sourceColumns.push_back(static_cast<int32_t>(NearestSource(k, xSrc, srcWidth, destWidth)));
    }
    const uint32_t key = platform::gdi::OpaquePixel(transparent) & 0x00FFFFFFu;
    uint8_t* targetBits = target->bits();
    const uint8_t* sourceBits = source->constBits();
    for (int64_t k = rows.first; k < rows.end; ++k) {
        const uint32_t* sourceRow =
            PixelRow(*source, sourceBits, NearestSource(k, ySrc, srcHeight, destHeight));
        uint32_t* targetRow = PixelRow(*target, targetBits, yDest + k) + xDest + columns.first;
        for (size_t i = 0; i < sourceColumns.size(); ++i) {
            const uint32_t pixel = sourceRow[sourceColumns[i]];
            if ((pixel & 0x00FFFFFFu) != key) {
                targetRow[i] = pixel;
            }
        }
    }
    platform::gdi::NoteDrawn(*blit.dest);
    return TRUE;
}
