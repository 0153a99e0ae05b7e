#include "effects/edge_effect.h"

#include <cstring>
#include <memory>
#include <new>

#include "effects/byte_lanes.h"
#include "effects/frame_layout.h"

namespace {

constexpr uint8_t kLowerClass = 255;  // grey value at most the threshold
constexpr uint8_t kUpperClass = 0;
constexpr uint8_t kFlat = 254;
constexpr uint8_t kEdge = 1;

inline uint8_t ClassOf(uint8_t grey, int threshold) {
    return grey <= threshold ? kLowerClass : kUpperClass;
}

// The Laplacian's corners are 0, so only the centre and its four direct neighbours count.
static_assert(g_aLaplacianKernel[0] == 0 && g_aLaplacianKernel[2] == 0 &&
              g_aLaplacianKernel[6] == 0 && g_aLaplacianKernel[8] == 0);
constexpr int kAbove = g_aLaplacianKernel[1];
constexpr int kLeft = g_aLaplacianKernel[3];
constexpr int kCentre = g_aLaplacianKernel[4];
constexpr int kRight = g_aLaplacianKernel[5];
constexpr int kBelow = g_aLaplacianKernel[7];

// The value of the lane `j` of a row of the class image whose rows before and after it in
// memory are `above` and `below`; the neighbours in the row are `pixelBytes` lanes away. With
// class values 255 and 0 the kernel's sum is 255 k for some k from -4 to 4, which is 0 exactly
// when its lowest byte is: so it is taken in bytes, 16 lanes to a vector.
static_assert(kLowerClass == 255 && kUpperClass == 0);
inline uint8_t EdgeValueAt(const uint8_t* above, const uint8_t* centre, const uint8_t* below, int j,
                           int pixelBytes) {
    const uint8_t sum = static_cast<uint8_t>(kAbove * above[j] + kLeft * centre[j - pixelBytes] +
                                             kCentre * centre[j] + kRight * centre[j + pixelBytes] +
                                             kBelow * below[j]);
    return sum == 0 ? kFlat : kEdge;
}

// The class image of a 24-bit frame holds every pixel's class in all three of its lanes, so
// that the Laplacian can be taken lane by lane and lands on all three bytes of the pixel.
void ClassifyRun24(const uint8_t* pixels, uint8_t* classes, uint8_t threshold) {
    FirstLaneRun first;
    for (int j = 0; j < kRunBytes; ++j) {
        const uint8_t lowerMask = pixels[j] <= threshold ? 0xFF : 0;
        first[j] = lowerMask & kFirstByteLanes[j] & kLowerClass;
    }
    for (int j = 0; j < kRunBytes; ++j) {
        classes[j] = first.SpreadAt(j);
    }
}

void ClassifyRow24(const uint8_t* pixels, uint8_t* classes, int width, uint8_t threshold) {
    int x = 0;
    for (; x + kRunPixels <= width; x += kRunPixels) {
        ClassifyRun24(pixels + 3 * x, classes + 3 * x, threshold);
    }
    if (x < width) {
        alignas(16) uint8_t pixelCopy[kRunBytes] = {};
        alignas(16) uint8_t classCopy[kRunBytes];
        std::memcpy(pixelCopy, pixels + 3 * x, 3 * (width - x));
        ClassifyRun24(pixelCopy, classCopy, threshold);
        std::memcpy(classes + 3 * x, classCopy, 3 * (width - x));
    }
}

// Lanes [begin, end) of an interior row of a 24-bit frame, in runs of fixed length that the
// compiler vectorises; the last run is moved back to end at `end` and repeats a few lanes,
// which is harmless because the results go to the frame and the classes come from the image.
void EdgeSpan24(const uint8_t* above, const uint8_t* centre, const uint8_t* below, uint8_t* out,
                int begin, int end) {
    if (end - begin < kRunBytes) {
        for (int j = begin; j < end; ++j) {
            out[j] = EdgeValueAt(above, centre, below, j, 3);
        }
        return;
    }
    for (int start = begin;; start += kRunBytes) {
        if (start > end - kRunBytes) {
            start = end - kRunBytes;
        }
        for (int j = 0; j < kRunBytes; ++j) {
            out[start + j] = EdgeValueAt(above, centre, below, start + j, 3);
        }
        if (start == end - kRunBytes) {
            return;
        }
    }
}

void SetFlat(uint8_t* pixel) {
    std::memset(pixel, kFlat, 3);
}

void FillFlatRow(uint8_t* row, const FrameLayout& layout) {
    if (layout.pixelBytes == 3) {
        std::memset(row, kFlat, 3 * static_cast<size_t>(layout.width));
        return;
    }
    for (int x = 0; x < layout.width; ++x) {
        SetFlat(row + x * layout.pixelBytes);
    }
}

// The class image: for 24-bit frames the class in every lane of a pixel, otherwise in the lane
// of the pixel's first byte.
void Classify(const uint8_t* pixels, uint8_t* classes, const FrameLayout& layout, int threshold) {
    for (int y = 0; y < layout.height; ++y) {
        const size_t offset = static_cast<size_t>(y) * layout.stride;
        if (layout.pixelBytes == 3) {
            // 0 to 254 here: other thresholds never reach the class image.
            ClassifyRow24(pixels + offset, classes + offset, layout.width,
                          static_cast<uint8_t>(threshold));
            continue;
        }
        for (int x = 0; x < layout.width; ++x) {
            const int lane = x * layout.pixelBytes;
            classes[offset + lane] = ClassOf(pixels[offset + lane], threshold);
        }
    }
}

// Rows and columns without a full neighbourhood are flat; every other pixel gets its edge value.
void DrawEdges(const uint8_t* classes, uint8_t* pixels, const FrameLayout& layout) {
    const int px = layout.pixelBytes;
    for (int y = 0; y < layout.height; ++y) {
        const size_t offset = static_cast<size_t>(y) * layout.stride;
        uint8_t* row = pixels + offset;
        if (y == 0 || y == layout.height - 1 || layout.width <= 2) {
            FillFlatRow(row, layout);
            continue;
        }
        SetFlat(row);
        SetFlat(row + (layout.width - 1) * px);
        const uint8_t* centre = classes + offset;
        const uint8_t* above = centre - layout.stride;
        const uint8_t* below = centre + layout.stride;
        if (px == 3) {
            EdgeSpan24(above, centre, below, row, 3, 3 * (layout.width - 1));
            continue;
        }
        for (int x = 1; x + 1 < layout.width; ++x) {
            std::memset(row + x * px, EdgeValueAt(above, centre, below, x * px, px), 3);
        }
    }
}

}  // namespace

int EdgeEffect(int nThreshold, BITMAPINFOHEADER* pFrame) {
    FrameLayout layout;
    if (!ReadFrameLayout(pFrame, layout)) {
        return 0;
    }
    uint8_t* pixels = FramePixels(pFrame);
    // Every grey value is on the same side of such a threshold: one class, no boundary.
    if (nThreshold < 0 || nThreshold >= 255) {
        for (int y = 0; y < layout.height; ++y) {
            FillFlatRow(pixels + static_cast<size_t>(y) * layout.stride, layout);
        }
        return 0;
    }
    const size_t bytes = static_cast<size_t>(layout.stride) * layout.height;
    std::unique_ptr<uint8_t[]> classes(new (std::nothrow) uint8_t[bytes]);
    if (!classes) {
        return 0;
    }
    Classify(pixels, classes.get(), layout, nThreshold);
    // The class image holds the frame as it was, so the results can go straight into the frame.
    DrawEdges(classes.get(), pixels, layout);
    return 0;
}
