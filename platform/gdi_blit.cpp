/*
 * Fills and copies rectangles of 32-bit pixels in the images behind device contexts. The three
 * calls follow one path: find the contexts, reject arguments they don't handle, obtain the images,
 * clip, write rows through raw pointers, then report the change with NoteDrawn. Clipping has to
 * come before any row is touched, because the loops check no bounds themselves. A rectangle
 * clipped to nothing counts as success and skips NoteDrawn, since no pixel changed.
 */
#include "platform/gdi_blit.h"

#include <cstring>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/gdi_nearest_span.h"

using platform::gdi::ClipNearestSpan;
using platform::gdi::FindDeviceContext;
using platform::gdi::NearestSource;
using platform::gdi::NearestSpan;

namespace {

// The line length is in bytes and may include padding, so the offset is applied before the cast to
// pixels. The row must already lie inside the image.
uint32_t* PixelRow(QImage& image, uint8_t* bits, int64_t y) {
    return reinterpret_cast<uint32_t*>(bits + y * image.bytesPerLine());
}

const uint32_t* PixelRow(const QImage& image, const uint8_t* bits, int64_t y) {
    return reinterpret_cast<const uint32_t*>(bits + y * image.bytesPerLine());
}

}  // namespace

BOOL PatBlt(HDC hDC, int x, int y, int width, int height, DWORD rop) {
    PlatformDeviceContext* dc = FindDeviceContext(hDC);
    if (dc == nullptr || rop != BLACKNESS || width <= 0 || height <= 0) {
        return FALSE;
    }
    QImage* target = platform::gdi::DrawingTarget(*dc);
    // Having no image to draw on is not simply a failure: ResultWithoutTarget picks the answer for
    // this context.
    if (target == nullptr) {
        return platform::gdi::ResultWithoutTarget(*dc);
    }
    // The edges are computed in 64 bits so that x + width cannot overflow an int. With x = -5,
    // width = 20 and a target 10 wide, left is 0 and right is min(15, 10) = 10.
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
    PlatformDeviceContext* dest = FindDeviceContext(hDest);
    PlatformDeviceContext* src = FindDeviceContext(hSrc);
    if (dest == nullptr || src == nullptr || rop != SRCCOPY || width <= 0 || height <= 0) {
        return FALSE;
    }
    // The source is checked before the target, so a missing source gives FALSE whatever
    // ResultWithoutTarget would answer.
    const QImage* source = platform::gdi::ReadingSource(*src);
    if (source == nullptr) {
        return FALSE;
    }
    QImage* target = platform::gdi::DrawingTarget(*dest);
    if (target == nullptr) {
        return platform::gdi::ResultWithoutTarget(*dest);
    }
    // The spans hold offsets from the rectangle's own corner, not image coordinates, so one k
    // serves both images once each origin is added. Passing the same length for source and target
    // keeps the copy at scale one.
    const NearestSpan columns =
        ClipNearestSpan(x, width, target->width(), xSrc, width, source->width());
    const NearestSpan rows =
        ClipNearestSpan(y, height, target->height(), ySrc, height, source->height());
    if (columns.Empty() || rows.Empty()) {
        return TRUE;
    }
    // Copying an image onto itself could overwrite rows before they are read: moved down by one,
    // row 0 lands on row 1, which is then copied to row 2, and so on. A deep copy of the source
    // prevents that, and also keeps memcpy's two ranges from overlapping.
    QImage overlapCopy;
    if (source == target) {
        overlapCopy = source->copy();
        source = &overlapCopy;
    }
    uint8_t* targetBits = target->bits();
    const uint8_t* sourceBits = source->constBits();
    const size_t rowBytes = static_cast<size_t>(columns.end - columns.first) * sizeof(uint32_t);
    for (int64_t k = rows.first; k < rows.end; ++k) {
        std::memcpy(PixelRow(*target, targetBits, y + k) + x + columns.first,
                    PixelRow(*source, sourceBits, ySrc + k) + xSrc + columns.first, rowBytes);
    }
    platform::gdi::NoteDrawn(*dest);
    return TRUE;
}

BOOL TransparentBlt(HDC hDest, int xDest, int yDest, int destWidth, int destHeight, HDC hSrc,
                    int xSrc, int ySrc, int srcWidth, int srcHeight, UINT transparent) {
    PlatformDeviceContext* dest = FindDeviceContext(hDest);
    PlatformDeviceContext* src = FindDeviceContext(hSrc);
    if (dest == nullptr || src == nullptr || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 ||
        srcHeight <= 0) {
        return FALSE;
    }
    const QImage* source = platform::gdi::ReadingSource(*src);
    if (source == nullptr) {
        return FALSE;
    }
    QImage* target = platform::gdi::DrawingTarget(*dest);
    if (target == nullptr) {
        return platform::gdi::ResultWithoutTarget(*dest);
    }
    const NearestSpan columns =
        ClipNearestSpan(xDest, destWidth, target->width(), xSrc, srcWidth, source->width());
    const NearestSpan rows =
        ClipNearestSpan(yDest, destHeight, target->height(), ySrc, srcHeight, source->height());
    if (columns.Empty() || rows.Empty()) {
        return TRUE;
    }
    QImage overlapCopy;
    if (source == target) {
        overlapCopy = source->copy();
        source = &overlapCopy;
    }
    // The column mapping is the same for every row, so it is worked out once. Entry i is the
    // source column for the target pixel at offset columns.first + i.
    std::vector<int32_t> sourceColumns;
    sourceColumns.reserve(static_cast<size_t>(columns.end - columns.first));
    for (int64_t k = columns.first; k < columns.end; ++k) {
        sourceColumns.push_back(static_cast<int32_t>(NearestSource(k, xSrc, srcWidth, destWidth)));
    }
    // The top byte is masked off here and in the comparison below, so a pixel matches the key on
    // its lower 24 bits alone. Pixels that differ are stored whole, top byte included.
    const uint32_t key = platform::gdi::OpaquePixel(transparent) & 0x00FFFFFFu;
    uint8_t* targetBits = target->bits();
    const uint8_t* sourceBits = source->constBits();
    for (int64_t k = rows.first; k < rows.end; ++k) {
        const uint32_t* sourceRow =
            PixelRow(*source, sourceBits, NearestSource(k, ySrc, srcHeight, destHeight));
        // The row pointer starts at the first visible pixel, which lets i index both it and
        // sourceColumns.
        uint32_t* targetRow = PixelRow(*target, targetBits, yDest + k) + xDest + columns.first;
        for (size_t i = 0; i < sourceColumns.size(); ++i) {
            const uint32_t pixel = sourceRow[sourceColumns[i]];
            if ((pixel & 0x00FFFFFFu) != key) {
                targetRow[i] = pixel;
            }
        }
    }
    platform::gdi::NoteDrawn(*dest);
    return TRUE;
}
