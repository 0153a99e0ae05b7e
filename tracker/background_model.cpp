#include "tracker/background_model.h"

#include <algorithm>
#include <cstdlib>

namespace tracker {

void BackgroundModel::Reset() {
    width_ = height_ = frames_ = 0;
    background_.clear();
    candidate_.clear();
    candidateFrames_.clear();
}

void BackgroundModel::Classify(const DepthFrame& frame, std::vector<uint8_t>& foreground) const {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    foreground.assign(pixels, 0);
    if (learning() || frame.width != width_ || frame.height != height_) {
        return;
    }
    const uint16_t* depth = frame.depth_mm;
    for (size_t p = 0; p < pixels; ++p) {
        const int d = depth[p];
        const int b = background_[p];
        foreground[p] = d > 0 && (b == 0 || b - d > ForegroundMargin(d));
    }
}

void BackgroundModel::Update(const DepthFrame& frame, const std::vector<uint16_t>& users) {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    if (frame.width != width_ || frame.height != height_) {
        width_ = frame.width;
        height_ = frame.height;
        frames_ = 0;
        background_.assign(pixels, 0);
        candidate_.assign(pixels, 0);
        candidateFrames_.assign(pixels, 0);
    }
    const bool haveUsers = users.size() == pixels;
    const uint16_t* depth = frame.depth_mm;
    for (size_t p = 0; p < pixels; ++p) {
        const int d = depth[p];
        if (d == 0) {
            continue;
        }
        const int b = background_[p];
        if (d >= b) {
            background_[p] = static_cast<uint16_t>(d);
            candidateFrames_[p] = 0;
            continue;
        }
        if (learning() || b - d <= ForegroundMargin(d) || (haveUsers && users[p] != 0)) {
            candidateFrames_[p] = 0;
            continue;
        }
        // Nearer than the background and no user's: a still object in the making.
        if (candidateFrames_[p] == 0 || std::abs(candidate_[p] - d) > ForegroundMargin(d)) {
            candidate_[p] = static_cast<uint16_t>(d);
            candidateFrames_[p] = 1;
        } else if (++candidateFrames_[p] >= kAdoptFrames) {
            background_[p] = candidate_[p];
            candidateFrames_[p] = 0;
        }
    }
    if (frames_ < kLearningFrames) {
        ++frames_;
    }
}

}  // namespace tracker
