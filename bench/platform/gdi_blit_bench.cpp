// The three copies every frame makes at 15 frames a second: the composed frame stretched into
// the off-screen picture at its own size and, in the effect modes, from half size; and the
// off-screen picture copied to the window.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdlib>
#include <random>

#include "common/frame_buffer.h"
#include "platform/gdi.h"
#include "platform/drawing/window_surface_registry.h"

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

void StretchFrame(benchmark::State& state, int frameWidth, int frameHeight) {
    const Frame frame(frameWidth, frameHeight);
    OffScreen offScreen;
    for (auto _ : state) {
        const int rows =
            StretchDIBits(offScreen.hdc, 0, 0, kWidth, kHeight, 0, 0, frameWidth, frameHeight,
                          FramePixels(frame.header), frame.Info(), DIB_RGB_COLORS, SRCCOPY);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_StretchDIBitsOneToOne(benchmark::State& state) {
    StretchFrame(state, kWidth, kHeight);
}
BENCHMARK(BM_StretchDIBitsOneToOne)->Unit(benchmark::kMicrosecond);

void BM_StretchDIBitsFromHalfSize(benchmark::State& state) {
    StretchFrame(state, kWidth / 2, kHeight / 2);
}
BENCHMARK(BM_StretchDIBitsFromHalfSize)->Unit(benchmark::kMicrosecond);

void BM_BitBltToWindow(benchmark::State& state) {
    OffScreen offScreen;
    QImage surface(kWidth, kHeight, QImage::Format_RGB32);
    surface.fill(0xFF000000u);
    int windowKey = 0;
    const HWND hwnd = reinterpret_cast<HWND>(&windowKey);
    platform::RegisterWindowSurface(hwnd, &surface, [] {});
    for (auto _ : state) {
        HDC window = GetDC(hwnd);
        SetStretchBltMode(window, COLORONCOLOR);
        BitBlt(window, 0, 0, kWidth, kHeight, offScreen.hdc, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, window);
    }
    platform::UnregisterWindowSurface(hwnd);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BitBltToWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
