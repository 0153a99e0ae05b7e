#pragma once
// Finds the users among the foreground pixels: depth-continuous connected regions of person
// size, each one the user whose pixels it mostly covers in the previous frame, so that ids
// hold while users move, cross and hide behind each other for a moment. Smaller pieces near a
// user (a hand cut off by a jump in depth) join that user; others are noise and stay
// background.

#include <array>
#include <cstdint>
#include <vector>

#include "tracker/background_model.h"
#include "tracker/depth_frame.h"
#include "tracker/depth_regions.h"

namespace tracker {

// Ids run from 1 to kMaxUsers; a new user takes the smallest free one.
inline constexpr int kMaxUsers = 15;

struct UserRegion {
    uint16_t id = 0;
    bool visible = false;  // false while hidden: no pixel this frame, not yet lost
    int pixels = 0;
    Point3 centre;                                   // mean real-world point of its pixels
    int left = 0, top = 0, right = -1, bottom = -1;  // pixel bounds (inclusive)
    // Cut by the picture's edge: the edge of the part of the map that carries depth.
    bool touchesLeft = false, touchesRight = false, touchesTop = false, touchesBottom = false;
    // The row where the picture's top edge lies over the user (0 for the map's own top).
    int topEdgeRow = 0;
};

struct SegmentationEvents {
    std::vector<uint16_t> found;  // new users, in id order
    std::vector<uint16_t> lost;
};

class UserSegmenter {
public:
    // Frames a user may stay out of sight before being lost.
    static constexpr int kLostAfterFrames = 45;
    // How far (floor plane, millimetres) a person-sized region may appear from where a hidden
    // user was last seen, or from where its last walk would have taken it, and still be that
    // user; the reach grows by kReturnGrowthMm for every frame it stays hidden, up to
    // kReturnReachMm.
    static constexpr float kReturnDistanceMm = 700.0f;
    static constexpr float kReturnGrowthMm = 10.0f;
    static constexpr float kReturnReachMm = 1200.0f;

    // Labels the frame's users from its `foreground` mask; returns who came and went. `valid`
    // (the frame's size) tells where the picture's edges lie; without it, at the map's edges.
    SegmentationEvents Process(const DepthFrame& frame, const std::vector<uint8_t>& foreground,
                               const ValidArea* valid = nullptr);

    // Per pixel: the user id, 0 for none. Sized as the last frame.
    const std::vector<uint16_t>& labels() const { return labels_; }
    // The users present (visible or hidden), in id order.
    const std::vector<UserRegion>& users() const { return users_; }
    const UserRegion* Find(uint16_t id) const;

    void Reset();

private:
    struct Component {
        int pixels = 0;
        double sumX = 0, sumY = 0, sumZ = 0;
        float area_mm2 = 0;
        float topY = -1e9f, bottomY = 1e9f;
        int left = 0, top = 0, right = -1, bottom = -1;
        float leftX = 0, rightX = 0;  // real-world x of its leftmost and rightmost columns
        uint16_t user = 0;
        // Shared by several users (bodies that touch): its pixels are parted among them.
        bool shared = false;
        std::array<int, kMaxUsers> votes{};
        // Two bodies side by side in one region of one user: the pixels left of this column
        // are `user`'s or `rightUser`'s as split by SplitSideBySide.
        int cutColumn = -1;
        uint16_t leftUser = 0, rightUser = 0;
        // An upper body in view from the waist down to the picture's bottom edge, too short
        // for a person seen whole but with a head over shoulders (MarkUpperBodies).
        bool upperBody = false;
    };
    // A row's stretch of one user's pixels.
    struct LabeledRun {
        int row, first, last;
        uint16_t user;
        bool parted;  // from a shared region (its component's sums are no one user's)
    };

    void BuildComponents(const DepthFrame& frame, const std::vector<uint8_t>& foreground);
    // Marks the regions that show a person's upper body cut by the picture's bottom edge
    // (seated at a desk, near the sensor) and by no side: a head narrower than the shoulders
    // below it and centred over them, whatever the height that shows.
    void MarkUpperBodies(const DepthFrame& frame, const ValidArea* valid);
    void AssignComponents(SegmentationEvents& events);
    // Parts a region one user holds that shows two people standing side by side (two walked
    // in together, touching): the legs at knee height spread wider than one person's stance.
    // The larger side keeps the id, the other becomes a new user.
    void SplitSideBySide(const DepthFrame& frame, SegmentationEvents& events);
    // Cuts the regions' runs into the users' runs, parting shared regions pixel by pixel:
    // each user's part grows from the pixels it held last frame (on the same surface, on its
    // side of the depth between bodies one behind the other) the cheapest way over the
    // region, where jumps in depth are dear.
    void LabelRuns(const DepthFrame& frame);
    void MeasureUsers(const DepthFrame& frame, const ValidArea* valid);
    uint16_t FreeId() const;
    // Follows each user's walk while it is seen in full, for finding it again after it was
    // hidden; called once the users' regions are known.
    void FollowMotion();
    // Where a hidden user `id` would be now had it walked on as before it was hidden.
    Point3 PredictedCentre(uint16_t id) const;
    UserRegion* FindUser(uint16_t id);

    DepthRegions regions_;
    std::vector<Component> components_;
    std::vector<int32_t> componentOf_;  // per region: its component, -1 for a speck
    const Component* ComponentOf(const DepthRun& run) const {
        const int32_t k = componentOf_[run.region];
        return k < 0 ? nullptr : &components_[k];
    }
    std::vector<LabeledRun> labeledRuns_;
    std::vector<LabeledRun> lastRuns_;  // the runs the label map holds, until it is redrawn
    std::vector<uint16_t> parted_;      // per pixel of a shared region: its user (0 between frames)
    std::vector<int32_t> partRegion_;   // per pixel: its shared component + 1 (0 between)
    std::vector<uint32_t> partCost_;    // per pixel of a shared region: its cost from a seed
    std::vector<int32_t> partOpen_;     // the shared region's pixels no seed holds
    std::array<std::vector<uint16_t>, kMaxUsers + 1> partDepths_;  // per user: its seeds' depths
    std::vector<std::vector<int32_t>> partQueue_;                  // pixels by cost, round a ring
    std::vector<uint16_t> labels_;
    std::vector<uint16_t> previousDepth_;  // the depth map the labels were found in
    std::vector<UserRegion> users_;
    std::array<int, kMaxUsers + 1> hiddenFrames_{};
    // Per id: the user's walk, from the frames that showed it in full (a user half hidden
    // behind another shows a part of itself whose centre stays at the other's edge).
    struct Motion {
        Point3 seen;           // the centre when last seen in full
        Point3 velocity;       // millimetres per frame, in the floor plane
        int sinceSeen = 0;     // frames since then
        float fullPixels = 0;  // how many pixels show the user in full, lately
        bool known = false;
    };
    std::array<Motion, kMaxUsers + 1> motion_{};
    int width_ = 0, height_ = 0;
};

}  // namespace tracker
