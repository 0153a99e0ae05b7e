#include "effects/halve_frame.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "effects/frame_layout.h"

namespace {

// Destination pixels of one block of the 24-bit path.
constexpr int kBlockPixels = 16;
constexpr int kBlockSourceBytes = 6 * kBlockPixels;
// A block reads the first pixel after its source pixels as well (see HalveBlock24).
constexpr int kBlockReadBytes = kBlockSourceBytes + 3;

inline uint8_t MeanOfFour(unsigned a, unsigned b, unsigned c, unsigned d) {
    return static_cast<uint8_t>((a + b + c + d) / 4);
}

// The rounded-up mean of two bytes: the processor's byte average.
inline uint8_t MeanUp(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a + b + 1) >> 1);
}

// MeanOfFour in byte arithmetic, for the vectorised path. With x = a + b and y = c + d, the
// halves are x / 2 = MeanUp(a, b) - (x & 1) and y / 2 likewise, and (x + y) / 4 is the
// rounded-down mean of those halves, rounded up instead when both x and y are odd.
inline uint8_t MeanOfFourInBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t xOdd = (a ^ b) & 1;
    const uint8_t yOdd = (c ^ d) & 1;
    const uint8_t halfX = MeanUp(a, b) - xOdd;
    const uint8_t halfY = MeanUp(c, d) - yOdd;
    const uint8_t roundDown = (halfX ^ halfY) & ~(xOdd & yOdd) & 1;
    return MeanUp(halfX, halfY) - roundDown;
}

// Destination pixel `x` of a row from the source rows `lower` and `upper`, for any pixel size.
// All three bytes are computed before any is written: in the first row the destination lies on
// its own sources.
void HalvePixel(const uint8_t* lower, const uint8_t* upper, uint8_t* destination, int x,
                int pixelBytes) {
    const uint8_t* a = lower + 2 * x * pixelBytes;
    const uint8_t* b = upper + 2 * x * pixelBytes;
    uint8_t mean[3];
    for (int i = 0; i < 3; ++i) {
        mean[i] = MeanOfFour(a[i], a[pixelBytes + i], b[i], b[pixelBytes + i]);
    }
    std::memcpy(destination + x * pixelBytes, mean, 3);
}

// Copies the pixels `k` of `means + 6 k` to `destination + 3 k` as four bytes each, the fourth
// overwritten by the next pixel; the last pixel is copied after them.
template <size_t... k>
void PackPixels(const uint8_t* means, uint8_t* destination, std::index_sequence<k...>) {
    (std::memcpy(destination + 3 * k, means + 6 * k, 4), ...);
    constexpr int kLast = sizeof...(k);
    std::memcpy(destination + 3 * kLast, means + 6 * kLast, 3);
}

// kBlockPixels destination pixels of a 24-bit row. The means are taken lane by lane (lane m
// pairs byte m with byte m + 3, the same byte of the next pixel), which the compiler
// vectorises; the lanes of the first pixel of each pair are then packed into the destination.
// The lanes start `kBack` bytes before the block: with kBack = 0 the block reads the pixel
// after its own source pixels as well, with kBack = 3 the pixel before them instead. The block
// reads all its sources before it writes.
template <int kBack>
void HalveBlock24(const uint8_t* lower, const uint8_t* upper, uint8_t* destination) {
    const uint8_t* a = lower - kBack;
    const uint8_t* b = upper - kBack;
    alignas(16) uint8_t means[kBlockSourceBytes];
    for (int m = 0; m < kBlockSourceBytes; ++m) {
        means[m] = MeanOfFourInBytes(a[m], a[m + 3], b[m], b[m + 3]);
    }
    PackPixels(means + kBack, destination, std::make_index_sequence<kBlockPixels - 1>{});
}

// The last pixels of a 24-bit row, fewer than a block: through zero-padded copies, writing
// back only their own pixels.
void HalveShortBlock24(const uint8_t* lower, const uint8_t* upper, int sourceBytesLeft,
                       uint8_t* destination, int pixels) {
    alignas(16) uint8_t lowerCopy[kBlockReadBytes] = {};
    alignas(16) uint8_t upperCopy[kBlockReadBytes] = {};
    const int bytes = std::min(sourceBytesLeft, kBlockReadBytes);
    std::memcpy(lowerCopy, lower, bytes);
    std::memcpy(upperCopy, upper, bytes);
    alignas(16) uint8_t block[3 * kBlockPixels];
    HalveBlock24<0>(lowerCopy, upperCopy, block);
    std::memcpy(destination, block, 3 * pixels);
}

// In place, the destination runs at half the speed of the source: everything a block reads,
// the pixel before or after its own included, lies beyond what the blocks before it wrote.
void HalveRow24(const uint8_t* lower, const uint8_t* upper, uint8_t* destination, int width,
                int sourceWidth) {
    const int sourceBytes = 3 * sourceWidth;
    int x = 0;
    for (; 6 * x + kBlockReadBytes <= sourceBytes; x += kBlockPixels) {
        HalveBlock24<0>(lower + 6 * x, upper + 6 * x, destination + 3 * x);
    }
    // A last whole block has no pixel after it, but one before.
    if (x > 0 && x + kBlockPixels <= width) {
        HalveBlock24<3>(lower + 6 * x, upper + 6 * x, destination + 3 * x);
        x += kBlockPixels;
    }
    if (x < width) {
        HalveShortBlock24(lower + 6 * x, upper + 6 * x, sourceBytes - 6 * x, destination + 3 * x,
                          width - x);
    }
}

}  // namespace

void HalveFrame(BITMAPINFOHEADER* pFrame) {
    FrameLayout layout;
    if (!ReadFrameLayout(pFrame, layout)) {
        return;
    }
    const int width = layout.width / 2;
    const int height = layout.height / 2;
    const int stride = DibStride(width, pFrame->biBitCount);
    uint8_t* pixels = FramePixels(pFrame);
    for (int y = 0; y < height; ++y) {
        const uint8_t* lower = pixels + static_cast<size_t>(2 * y) * layout.stride;
        const uint8_t* upper = lower + layout.stride;
        uint8_t* destination = pixels + static_cast<size_t>(y) * stride;
        if (layout.pixelBytes == 3) {
            HalveRow24(lower, upper, destination, width, layout.width);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            HalvePixel(lower, upper, destination, x, layout.pixelBytes);
        }
    }
    pFrame->biWidth = width;
    pFrame->biHeight = height;
    pFrame->biSizeImage = static_cast<DWORD>(static_cast<size_t>(stride) * height);
}
