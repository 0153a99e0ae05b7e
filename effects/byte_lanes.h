#pragma once
// Pieces shared by the 24-bit fast paths of the effects. They work on runs of whole pixels as
// plain byte arrays, so that the compiler can vectorise them without shuffling bytes: a value
// that belongs to a pixel is computed in the lane of the pixel's first byte and then copied
// into the lanes of its second and third byte by reading the run one and two bytes back.

#include <array>
#include <cstdint>

// Pixels of one run; a multiple of 16, so that every run starts on a pixel and on a vector.
inline constexpr int kRunPixels = 64;
inline constexpr int kRunBytes = 3 * kRunPixels;

// `value` in the lane of each pixel's first byte of a run, 0 in the other two.
constexpr std::array<uint8_t, kRunBytes> FirstLanes(uint8_t value) {
    std::array<uint8_t, kRunBytes> lanes{};
    for (int j = 0; j < kRunBytes; j += 3) {
        lanes[j] = value;
    }
    return lanes;
}
inline constexpr std::array<uint8_t, kRunBytes> kFirstByteLanes = FirstLanes(0xFF);

// A run of per-pixel values, each held in its pixel's first lane, preceded by two zero bytes so
// that the copy into the second and third lane reads inside the run. Only those two bytes are
// cleared: every lane of the run is written before it is read.
struct FirstLaneRun {
    alignas(16) uint8_t bytes[kRunBytes + 2];
    FirstLaneRun() { bytes[0] = bytes[1] = 0; }
    uint8_t& operator[](int j) { return bytes[j + 2]; }

    // The value of the pixel that lane `j` belongs to; the other lanes must be 0.
    uint8_t SpreadAt(int j) const { return bytes[j + 2] | bytes[j + 1] | bytes[j]; }
};
