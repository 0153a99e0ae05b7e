#include "tracker/background_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tracker {
namespace {

// Branch-free, so that it becomes vector code (of the widest kind the processor has): 0 depth
// and 0 background both fall out of the arithmetic. A pixel that is not foreground forgets its
// candidate.
__attribute__((target_clones("avx2", "default"))) void ClassifyPixels(const uint16_t* depth,
                                                                      uint16_t* background,
                                                                      uint8_t* frames, uint8_t* out,
                                                                      size_t pixels, int learning) {
    for (size_t p = 0; p < pixels; ++p) {
        const int d = depth[p];
        const int b = background[p];
        const int known = b == 0 ? 0xffff : b;
        const uint8_t fore = static_cast<uint8_t>(
            (d > 0) & (known - d > BackgroundModel::ForegroundMargin(d)) & (1 - learning));
        out[p] = fore;
        const bool farther = d >= b;
        background[p] = static_cast<uint16_t>(farther ? d : b);
        frames[p] = (!farther & (fore != 0)) ? frames[p] : 0;
    }
}

}  // namespace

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
    const uint16_t* depth = frame.depth_mm;
    uint16_t* background = background_.data();
    uint8_t* frames = candidateFrames_.data();
    const uint8_t* fore = foreground.data();
    // Foreground that belongs to no user: a still object in the making. Foreground is rare,
    // so whole words of background are skipped.
    for (size_t p = 0; p < pixels; ++p) {
        if ((p & 7) == 0 && p + 8 <= pixels) {
            uint64_t word;
            std::memcpy(&word, fore + p, sizeof word);
            if (word == 0) {
                p += 7;
                continue;
            }
        }
        if (fore[p] == 0) {
            continue;
        }
        if (users[p] != 0 || depth[p] >= background[p]) {
            frames[p] = 0;
            continue;
        }
        const int d = depth[p];
        if (frames[p] == 0 || std::abs(candidate_[p] - d) > ForegroundMargin(d)) {
            candidate_[p] = static_cast<uint16_t>(d);
            frames[p] = 1;
        } else if (++frames[p] >= kAdoptFrames) {
            background[p] = candidate_[p];
            frames[p] = 0;
        }
    }
    if (frames_ < kLearningFrames) {
        ++frames_;
    }
}

}  // namespace tracker
