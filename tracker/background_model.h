#pragma once
// The still scene behind the users, per pixel: learned over the first frames as the farthest
// depth each pixel showed, and kept up to date afterwards. A pixel that shows something
// farther than its background takes that as its new background at once (what stood there has
// left); one that shows something nearer, outside every user and without moving, takes it
// after a few seconds (furniture that was put there). Someone who stood still in view while it
// was learned is uncovered again with a guess of what they hide (see still_people.h).

#include <cstdint>
#include <vector>

#include "tracker/depth_frame.h"

namespace tracker {

class BackgroundModel {
public:
    // Frames that only teach the background; no user is found during them.
    static constexpr int kLearningFrames = 8;
    // Frames a nearer, unmoving depth outside the users must hold before it becomes background.
    static constexpr int kAdoptFrames = 150;

    bool learning() const { return frames_ < kLearningFrames; }

    // How much nearer than the background a depth must be to count as foreground: sensor noise
    // and depth quantisation grow with the square of the distance.
    // (3.0e-6 per millimetre, as 3 / 2^20 in integer arithmetic.)
    static int ForegroundMargin(int depth_mm) {
        return 45 + static_cast<int>((static_cast<uint32_t>(depth_mm) * depth_mm * 3u) >> 20);
    }

    // Marks in `foreground` (one byte per pixel) the pixels nearer than the background, and
    // on the way takes every farther depth into the background. During the learning frames
    // nothing is foreground.
    void Classify(const DepthFrame& frame, std::vector<uint8_t>& foreground);

    // Learns the rest from the frame once its users are known: `foreground` is what Classify
    // gave for it, `users` (labels, 0 = none) tells which pixels belong to users.
    void Update(const DepthFrame& frame, const std::vector<uint8_t>& foreground,
                const std::vector<uint16_t>& users);

    // Takes `behind` (sized as the map; 0: no change) for what lies behind the background
    // where it is not 0: the background there showed something that stood still while it was
    // learned, and `behind` is a guess of what that hides.
    void Uncover(const std::vector<uint16_t>& behind);

    const std::vector<uint16_t>& depth_mm() const { return background_; }
    void Reset();

private:
    int width_ = 0, height_ = 0;
    int frames_ = 0;
    std::vector<uint16_t> background_;  // 0: nothing learned yet
    std::vector<uint16_t> candidate_;   // a nearer depth that may become background
    std::vector<uint8_t> candidateFrames_;
};

}  // namespace tracker
