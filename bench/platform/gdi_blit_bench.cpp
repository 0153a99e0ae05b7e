// The copies every frame makes at 15 frames a second: the composed frame stretched into the
// off-screen picture at its own size and, in the effect modes, from half size; the off-screen
// picture copied to the window; and a picture with a transparent colour drawn over it (the
// hand signs and faces of the games).
//
// Each iteration also times a plain memcpy of the bytes the operation writes, on the same
// thread's CPU clock: the counters memcpy_us (its time per call) and x_memcpy (operation /
// memcpy) say how near the operation comes to a copy. StretchDIBits converts 24-bit pixels to
// 32-bit ones, so its ratio includes that conversion.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/platform/registered_window.h"
#include "common/frame_buffer.h"
#include "platform/gdi.h"
#include "platform/presentation/surface_shape.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A frame of random pixels, as the composition leaves it.
struct Frame {
    Frame(int width, int height) : header(AllocateFrame(width, height).release()) {
        std::mt19937 random(static_cast<unsigned>(width));
        uint8_t* pixels = FramePixels(header);
        for (size_t i = 0; i < FramePixelBytes(width, height); ++i) {
            pixels[i] = static_cast<uint8_t>(random());
        }
    }
    ~Frame() { std::free(header); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header); }

    BITMAPINFOHEADER* header;
};

// The viewer's off-screen picture.
struct OffScreen {
    OffScreen()
        : hdc(CreateCompatibleDC(nullptr)),
          bitmap(CreateCompatibleBitmap(hdc, kWidth, kHeight)),
          previous(SelectObject(hdc, bitmap)) {}
    ~OffScreen() {
        SelectObject(hdc, previous);
        DeleteDC(hdc);
        DeleteObject(bitmap);
    }
    OffScreen(const OffScreen&) = delete;
    OffScreen& operator=(const OffScreen&) = delete;

    HDC hdc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};

// Times `operation` and a memcpy of `bytes` in turn; the iteration time is the operation's.
void TimeAgainstMemcpy(benchmark::State& state, size_t bytes,
                       const std::function<void()>& operation) {
    // The copy's target lies half a page past its source in their pages: one a few bytes past
    // its source's place in the page runs several times slower on some processors (glibc's
    // copy by string instructions, at 100 KiB), and would make the yardstick the variable.
    std::vector<uint8_t> fromBuffer(bytes + 4096, 0x5A);
    std::vector<uint8_t> toBuffer(bytes + 8192);
    uint8_t* const from =
        fromBuffer.data() + (4096 - reinterpret_cast<uintptr_t>(fromBuffer.data()) % 4096);
    uint8_t* const to =
        toBuffer.data() + (4096 - reinterpret_cast<uintptr_t>(toBuffer.data()) % 4096) + 2048;
    double operationSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        operation();
        const double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        operationSeconds += seconds;
        start = ThreadSeconds();
        std::memcpy(to, from, bytes);
        benchmark::ClobberMemory();
        copySeconds += ThreadSeconds() - start;
    }
    state.counters["memcpy_us"] =
        benchmark::Counter(copySeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["x_memcpy"] = copySeconds > 0 ? operationSeconds / copySeconds : 0;
}

constexpr size_t kPictureBytes = size_t{kWidth} * kHeight * 4;

void StretchFrame(benchmark::State& state, int frameWidth, int frameHeight) {
    const Frame frame(frameWidth, frameHeight);
    OffScreen offScreen;
    TimeAgainstMemcpy(state, kPictureBytes, [&] {
        const int rows =
            StretchDIBits(offScreen.hdc, 0, 0, kWidth, kHeight, 0, 0, frameWidth, frameHeight,
                          FramePixels(frame.header), frame.Info(), DIB_RGB_COLORS, SRCCOPY);
        benchmark::DoNotOptimize(rows);
    });
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_StretchDIBitsOneToOne(benchmark::State& state) {
    StretchFrame(state, kWidth, kHeight);
}
BENCHMARK(BM_StretchDIBitsOneToOne)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StretchDIBitsFromHalfSize(benchmark::State& state) {
    StretchFrame(state, kWidth / 2, kHeight / 2);
}
BENCHMARK(BM_StretchDIBitsFromHalfSize)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The window's shape brought up to date, as the window does before it shows the picture (in
// the program the rows BitBlt left unknown are read by the window's painting, which copies them
// anyway; here, with no painting, by the shape itself).
void UpdateShape(HWND hwnd, const QImage& surface) {
    std::vector<QRect> runs;
    benchmark::DoNotOptimize(platform::WindowSurfaceShape(hwnd)->Update(surface, runs));
}

void BM_BitBltToWindow(benchmark::State& state) {
    OffScreen offScreen;
    RegisteredWindow target(kWidth, kHeight);
    const HWND hwnd = target.hwnd;
    TimeAgainstMemcpy(state, kPictureBytes, [&] {
        HDC window = GetDC(hwnd);
        SetStretchBltMode(window, COLORONCOLOR);
        BitBlt(window, 0, 0, kWidth, kHeight, offScreen.hdc, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, window);
        UpdateShape(hwnd, target.surface);
    });
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BitBltToWindow)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One frame as the viewer draws it: the frame stretched one to one into the off-screen picture,
// then that picture copied whole onto the window, its shape kept on the way. The yardstick is a
// memcpy of two pictures' bytes, what the two calls write when each copies all its pixels.
void BM_FrameToWindow(benchmark::State& state) {
    const Frame frame(kWidth, kHeight);
    OffScreen offScreen;
    RegisteredWindow target(kWidth, kHeight);
    const HWND hwnd = target.hwnd;
    TimeAgainstMemcpy(state, 2 * kPictureBytes, [&] {
        StretchDIBits(offScreen.hdc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight,
                      FramePixels(frame.header), frame.Info(), DIB_RGB_COLORS, SRCCOPY);
        HDC window = GetDC(hwnd);
        BitBlt(window, 0, 0, kWidth, kHeight, offScreen.hdc, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, window);
        UpdateShape(hwnd, target.surface);
    });
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FrameToWindow)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A 160 x 160 picture, a quarter of it the transparent colour, one to one and stretched to
// 320 x 320 into the off-screen picture (args: destination size).
void BM_TransparentBlt(benchmark::State& state) {
    constexpr int kSide = 160;
    const int destSide = static_cast<int>(state.range(0));
    OffScreen offScreen;
    const HDC pictureDC = CreateCompatibleDC(nullptr);
    const HBITMAP picture = CreateCompatibleBitmap(pictureDC, kSide, kSide);
    const HGDIOBJ previous = SelectObject(pictureDC, picture);
    const Frame pixels(kSide, kSide);
    StretchDIBits(pictureDC, 0, 0, kSide, kSide, 0, 0, kSide, kSide, FramePixels(pixels.header),
                  pixels.Info(), DIB_RGB_COLORS, SRCCOPY);
    PatBlt(pictureDC, 0, 0, kSide / 2, kSide / 2, BLACKNESS);
    TimeAgainstMemcpy(state, size_t{4} * destSide * destSide, [&] {
        TransparentBlt(offScreen.hdc, 10, 10, destSide, destSide, pictureDC, 0, 0, kSide, kSide,
                       RGB(0, 0, 0));
    });
    SelectObject(pictureDC, previous);
    DeleteDC(pictureDC);
    DeleteObject(picture);
}
BENCHMARK(BM_TransparentBlt)->Arg(160)->Arg(320)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
