#include "tracker/background_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cpu/features.h"
#include "tracker/background_model_kernels.h"

namespace tracker {
namespace {

// One pixel of the pass: 0 depth and 0 background both fall out of the arithmetic. A
// background of 0 (nothing learned there: out of range, a dark or shiny surface) lies
// infinitely far once learning is over: a depth appearing there is foreground, and becomes
// background only as a still object of no user does (UpdatePixel), never at once, since it
// is mostly someone stepping in front of the hole. A pixel that is not foreground forgets its
// candidate.
inline void ClassifyPixel(size_t p, const uint16_t* depth, uint16_t* background, uint8_t* frames,
                          uint8_t* out, int learning) {
    const int d = depth[p];
    const int b = background[p];
    const int known = b == 0 ? 0xffff : b;
    const uint8_t fore = static_cast<uint8_t>(
        (d > 0) & (known - d > BackgroundModel::ForegroundMargin(d)) & (1 - learning));
    out[p] = fore;
    // Once learning is over, nothing learned stays nothing even under the farthest depth
    // (65535 is not farther than "infinitely far").
    const bool farther = learning ? d >= b : (b != 0 && d >= b);
    background[p] = static_cast<uint16_t>(farther ? d : b);
    frames[p] = (!farther & (fore != 0)) ? frames[p] : 0;
}

}  // namespace

namespace background_kernels {

void ClassifyPixels(size_t first, const uint16_t* depth, uint16_t* background, uint8_t* frames,
                    uint8_t* out, size_t pixels, int learning) {
    for (size_t p = first; p < pixels; ++p) {
        ClassifyPixel(p, depth, background, frames, out, learning);
    }
}

// Foreground is rare, so whole words of background are skipped.
void UpdatePixels(size_t first, const uint16_t* depth, const uint8_t* fore, const uint16_t* users,
                  uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels) {
    for (size_t p = first; p < pixels; ++p) {
        if ((p & 7) == 0 && p + 8 <= pixels) {
            uint64_t word;
            std::memcpy(&word, fore + p, sizeof word);
            if (word == 0) {
                p += 7;
                continue;
            }
        }
        if (fore[p] != 0) {
            UpdatePixel(p, depth, users, background, candidate, frames, pixels);
        }
    }
}

}  // namespace background_kernels

namespace {

// The body of each pass that the processor and the cap allow, chosen on every call.
void ClassifyPixels(const uint16_t* depth, uint16_t* background, uint8_t* frames, uint8_t* out,
                    size_t pixels, int learning) {
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Avx2)) {
            background_kernels::ClassifyPixelsAvx2(depth, background, frames, out, pixels,
                                                   learning);
            return;
        }
    }
    background_kernels::ClassifyPixels(0, depth, background, frames, out, pixels, learning);
}

void UpdatePixels(const uint16_t* depth, const uint8_t* fore, const uint16_t* users,
                  uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels) {
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Avx2)) {
            background_kernels::UpdatePixelsAvx2(depth, fore, users, background, candidate, frames,
                                                 pixels);
            return;
        }
    }
    background_kernels::UpdatePixels(0, depth, fore, users, background, candidate, frames, pixels);
}

}  // namespace

void ValidArea::Reset() {
    width_ = height_ = bandX_ = bandY_ = 0;
    rowFirst_.clear();
    rowLast_.clear();
    columnFirst_.clear();
    columnLast_.clear();
    lowestTop_ = highestBottom_ = 0;
}

void ValidArea::Update(const DepthFrame& frame) {
    const int w = frame.width, h = frame.height;
    if (w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        bandX_ = w / 16;
        bandY_ = h / 16;
        rowFirst_.assign(static_cast<size_t>(h), w);
        rowLast_.assign(static_cast<size_t>(h), -1);
        columnFirst_.assign(static_cast<size_t>(w), h);
        columnLast_.assign(static_cast<size_t>(w), -1);
    }
    // Only what lies outside the edges so far is looked at: once learned, a band's width of
    // pixels per row and column.
    const uint16_t* depth = frame.depth_mm;
    for (int j = 0; j < h; ++j) {
        const uint16_t* row = depth + static_cast<size_t>(j) * w;
        int& first = rowFirst_[j];
        int& last = rowLast_[j];
        for (int i = 0; i < first; ++i) {
            if (row[i] != 0) {
                first = i;
                break;
            }
        }
        for (int i = w - 1; i > last; --i) {
            if (row[i] != 0) {
                last = i;
                break;
            }
        }
    }
    lowestTop_ = 0;
    highestBottom_ = h - 1;
    for (int i = 0; i < w; ++i) {
        int& first = columnFirst_[i];
        int& last = columnLast_[i];
        for (int j = 0; j < first; ++j) {
            if (depth[static_cast<size_t>(j) * w + i] != 0) {
                first = j;
                break;
            }
        }
        for (int j = h - 1; j > last; --j) {
            if (depth[static_cast<size_t>(j) * w + i] != 0) {
                last = j;
                break;
            }
        }
        lowestTop_ = std::max(lowestTop_, Top(i));
        highestBottom_ = std::min(highestBottom_, Bottom(i));
    }
}

void BackgroundModel::Reset() {
    width_ = height_ = frames_ = 0;
    background_.clear();
    candidate_.clear();
    candidateFrames_.clear();
}

void BackgroundModel::Uncover(const std::vector<uint16_t>& behind) {
    if (behind.size() != background_.size()) {
        return;
    }
    for (size_t p = 0; p < behind.size(); ++p) {
        if (behind[p] != 0) {
            background_[p] = behind[p];
            candidateFrames_[p] = 0;
        }
    }
}

void BackgroundModel::Classify(const DepthFrame& frame, std::vector<uint8_t>& foreground) {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    if (frame.width != width_ || frame.height != height_) {
        width_ = frame.width;
        height_ = frame.height;
        frames_ = 0;
        background_.assign(pixels, 0);
        candidate_.assign(pixels, 0);
        candidateFrames_.assign(pixels, 0);
    }
    foreground.resize(pixels);
    ClassifyPixels(frame.depth_mm, background_.data(), candidateFrames_.data(), foreground.data(),
                   pixels, learning() ? 1 : 0);
}

void BackgroundModel::Update(const DepthFrame& frame, const std::vector<uint8_t>& foreground,
                             const std::vector<uint16_t>& users) {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    if (frame.width != width_ || frame.height != height_ || foreground.size() != pixels ||
        users.size() != pixels) {
        return;  // not the frame Classify saw
    }
    UpdatePixels(frame.depth_mm, foreground.data(), users.data(), background_.data(),
                 candidate_.data(), candidateFrames_.data(), pixels);
    if (frames_ < kLearningFrames) {
        ++frames_;
    }
}

}  // namespace tracker
