/*
 * Keeps a due time that advances by whole frame periods and jumps to the present after a long
 * delay.
 */
#include "scene/frame_pacer.h"

#include <algorithm>

namespace scene {

FramePacer::FramePacer(int fps)
    : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
              std::max(1, fps)) {}

void FramePacer::Start(Clock::time_point now) {
    due_ = now + period_;
}

int FramePacer::FramesDueBy(Clock::time_point now) const {
    if (now < due_) {
        return 1;
    }
    // With a 30 ms period, 70 ms past the due time gives 1 + 2 = 3 frames.
    return 1 + static_cast<int>((now - due_) / period_);
}

void FramePacer::FrameTaken(Clock::time_point now, int frames) {
    due_ += frames * period_;
    if (due_ < now - period_) {
        due_ = now;  // fell behind by more than a frame: no catching up
    }
}

}  // namespace scene
