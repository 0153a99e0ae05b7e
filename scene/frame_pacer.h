#pragma once
// When the sensor's next frame is due: one frame period after the previous one, so that a
// consumer that keeps up gets frames at the frame rate. A consumer that falls behind gets the
// next frame at once, but no burst of frames to catch up with the clock: the scene moves on
// one frame per delivered frame, never by the time that passed.

#include <chrono>

namespace scene {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(int fps);

    // Generation starts at `now`: the first frame is due one period later.
    void Start(Clock::time_point now);

    Clock::time_point NextDue() const { return due_; }

    // Frames that have come due by `now`, counting the one due next: 1 for a consumer that keeps
    // up, more for one that took longer than a frame period since.
    int FramesDueBy(Clock::time_point now) const;

    // The due frame, and `frames` - 1 after it, were taken at `now`; schedules the next one.
    void FrameTaken(Clock::time_point now, int frames = 1);

    Clock::duration period() const { return period_; }

private:
    Clock::duration period_;
    Clock::time_point due_{};
};

}  // namespace scene
