#pragma once
// Frame buffers for the effect tests: exactly as large as their header says (the sanitizer
// builds catch any access past them), in the layout of the program's frame buffers.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/drawing/bitmap_info.h"

class TestFrame {
public:
    TestFrame(int width, int height, int bitCount = 24)
        : bytes_(static_cast<size_t>(DibStride(width, bitCount)) * height),
          block_(static_cast<uint8_t*>(std::malloc(sizeof(BITMAPINFOHEADER) + bytes_)),
                 &std::free) {
        BITMAPINFOHEADER header;
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bitCount);
        header.biSizeImage = static_cast<DWORD>(bytes_);
        std::memcpy(block_.get(), &header, sizeof header);
        std::memset(pixels(), 0, bytes_);
    }

    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(block_.get()); }
    uint8_t* pixels() { return block_.get() + sizeof(BITMAPINFOHEADER); }
    size_t size() const { return bytes_; }
    int pixelBytes() { return header()->biBitCount / 8; }
    // Of the header as it is now (the reduction changes it).
    int stride() { return DibStride(header()->biWidth, header()->biBitCount); }

    // Column x of memory row y, under the current header.
    uint8_t* at(int x, int y) { return pixels() + y * stride() + x * pixelBytes(); }

    void SetGrey(int x, int y, uint8_t grey) { std::memset(at(x, y), grey, 3); }
    void FillGrey(uint8_t grey) {
        const int width = header()->biWidth;
        for (int y = 0; y < header()->biHeight; ++y) {
            for (int x = 0; x < width; ++x) {
                SetGrey(x, y, grey);
            }
        }
    }
    // Every byte, padding and fourth bytes included.
    void FillRandom(std::mt19937& random) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (size_t i = 0; i < bytes_; ++i) {
            pixels()[i] = static_cast<uint8_t>(byte(random));
        }
    }
    std::vector<uint8_t> Bytes() { return std::vector<uint8_t>(pixels(), pixels() + bytes_); }

private:
    size_t bytes_;
    std::unique_ptr<uint8_t, decltype(&std::free)> block_;
};

// Sizes that reach the effects' block paths, their short tails, rows with padding, odd sizes,
// and the degenerate ones.
struct FrameShape {
    int width;
    int height;
    int bitCount;
};

inline const std::vector<FrameShape>& FrameShapes() {
    static const std::vector<FrameShape> shapes = {
        {0, 0, 24},   {0, 3, 24},   {3, 0, 24},   {1, 1, 24},   {1, 5, 24},   {5, 1, 24},
        {2, 2, 24},   {3, 3, 24},   {4, 4, 24},   {5, 7, 24},   {31, 4, 24},  {32, 3, 24},
        {33, 6, 24},  {63, 5, 24},  {64, 4, 24},  {65, 3, 24},  {66, 4, 24},  {67, 5, 24},
        {129, 3, 24}, {130, 4, 24}, {131, 5, 24}, {200, 7, 24}, {320, 4, 24}, {321, 3, 24},
        {640, 6, 24}, {1, 1, 32},   {3, 3, 32},   {5, 4, 32},   {70, 5, 32},
    };
    return shapes;
}
