#pragma once
// The still scene behind the users, per pixel: learned over the first frames as the farthest
// depth each pixel showed, and kept up to date afterwards. A pixel that shows something
// farther than its background takes that as its new background at once (what stood there has
// left); one that shows something nearer, outside every user and without moving, takes it
// after a few seconds (furniture that was put there). Someone who stood still in view while it
// was learned is uncovered again with a guess of what they hide (see still_people.h).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tracker/depth_frame.h"

namespace tracker {

// The part of the map that carries depth: per row the first and last column, and per column
// the first and last row, that ever showed a depth. A real camera's map has rows and columns
// that never do (a raw map's last columns, the skewed bands of a map registered to a colour
// camera); for what is cut by the picture's edge, that is where the picture ends. It only
// grows; before any depth it is the whole map.
class ValidArea {
public:
    // Pixels inside the edge that still count as on it: the band's border is ragged.
    static constexpr int kEdgePixels = 2;

    void Update(const DepthFrame& frame);
    void Reset();

    int width() const { return width_; }
    int height() const { return height_; }
    // The edges of row j and column i (inclusive); the map's own edges where that row or
    // column never carried depth.
    // A band is at most a sixteenth of the map wide or high: what never read farther in is a
    // hole in the room (a window, a black screen), which a user may well stand in front of.
    int Left(int j) const {
        return rowFirst_[j] <= rowLast_[j] ? std::min(rowFirst_[j], bandX_) : 0;
    }
    int Right(int j) const {
        return rowFirst_[j] <= rowLast_[j] ? std::max(rowLast_[j], width_ - 1 - bandX_)
                                           : width_ - 1;
    }
    int Top(int i) const {
        return columnFirst_[i] <= columnLast_[i] ? std::min(columnFirst_[i], bandY_) : 0;
    }
    int Bottom(int i) const {
        return columnFirst_[i] <= columnLast_[i] ? std::max(columnLast_[i], height_ - 1 - bandY_)
                                                 : height_ - 1;
    }
    // The lowest top edge and the highest bottom edge of any column.
    int lowestTop() const { return lowestTop_; }
    int highestBottom() const { return highestBottom_; }

    // Whether pixel (i, j) lies on (or within kEdgePixels of) the edge of the valid area.
    bool OnLeft(int i, int j) const { return i <= Left(j) + kEdgePixels; }
    bool OnRight(int i, int j) const { return i >= Right(j) - kEdgePixels; }
    bool OnTop(int i, int j) const { return j <= Top(i) + kEdgePixels; }
    bool OnBottom(int i, int j) const { return j >= Bottom(i) - kEdgePixels; }

private:
    int width_ = 0, height_ = 0;
    int bandX_ = 0, bandY_ = 0;  // the widest band
    std::vector<int> rowFirst_, rowLast_, columnFirst_, columnLast_;
    int lowestTop_ = 0, highestBottom_ = 0;
};

class BackgroundModel {
public:
    // Frames that only teach the background; no user is found during them.
    static constexpr int kLearningFrames = 8;
    // Frames a nearer, unmoving depth outside the users must hold before it becomes background.
    static constexpr int kAdoptFrames = 150;
    // The same where the background has no depth at all.
    static constexpr int kAdoptUnknownFrames = 30;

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
