#pragma once
// Fits the fifteen joints to one user's pixels. The body model is the usual one of
// anthropometry: joint heights and spans as fractions of the stature, limbs as rounded
// cylinders, so that a joint lies behind the surface the sensor sees by the limb's radius.
// What the calibration measures (stature, torso width) scales it to the user.
//
// Per frame: the body's centre line and depth from the trunk, the head from the top of the
// silhouette above it, shoulders and hips from the centre line, legs from the two clusters of
// points below the hips, and each arm from the points outside trunk, head and legs: its hand
// the far end from the shoulder, its elbow where the upper arm's length ends. A joint that
// nothing in the picture supports keeps its last place with a confidence below 0.5.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tracker/body_joints.h"
#include "tracker/depth_frame.h"
#include "tracker/surface_paths.h"
#include "tracker/user_segmenter.h"

namespace tracker {

struct BodyMeasure {
    float stature_mm = 0;      // floor to the top of the head
    float torsoRadius_mm = 0;  // half the trunk's width at the chest
};

// What one frame shows of a user's body for the calibration: false when the user is not in
// full view (cut by the picture's edge, or no floor or feet to measure from).
bool MeasureBody(const DepthFrame& frame, const std::vector<uint16_t>& labels,
                 const UserRegion& user, std::optional<float> floorY, BodyMeasure& measure);

class SkeletonFitter {
public:
    explicit SkeletonFitter(const BodyMeasure& body) : body_(body) {}

    // Fits the skeleton to the user's pixels in this frame. Without a floor the feet's lowest
    // points stand in for it.
    void Fit(const DepthFrame& frame, const std::vector<uint16_t>& labels, const UserRegion& user,
             std::optional<float> floorY);
    // The skeleton when the user is out of sight: the last one, with no confidence.
    void Hide();

    const Skeleton& skeleton() const { return skeleton_; }
    const BodyMeasure& body() const { return body_; }

private:
    struct Arm {
        BodyJoint shoulder, elbow, hand;
        int index;  // 0 left, 1 right
    };
    // Where an arm's elbow and hand were last seen held still, from its shoulder, and the
    // pose of late it is being held in (for `steadyFrames` frames).
    struct ArmPose {
        Point3 elbow, hand;
        bool seen = false;
        Point3 recentElbow, recentHand;
        int steadyFrames = 0;
    };
    void FitFrame(const DepthFrame& frame, const std::vector<uint16_t>& labels,
                  const UserRegion& user, std::optional<float> floorY);
    // `leftEdge`, `rightEdge`: the columns where the picture's valid area ends beside the
    // user, `bottomEdge` the row below it (outside the map when the user does not reach it).
    void FitArm(const Arm& arm, int leftEdge, int rightEdge, int bottomEdge, float sideSign);
    // Which side of the user's trunk something nearer hides: -1 towards smaller x, 1 towards
    // larger x, 0 neither; `above` gives the height of a share of the stature.
    int TrunkHiddenAtASide(const DepthFrame& frame, const std::vector<uint16_t>& labels,
                           const UserRegion& user, const std::function<float(float)>& above,
                           float axisZ) const;
    // The slope (depth per millimetre across) of the line through the shoulders, from the
    // sampled points; nothing when the shoulders do not show on both sides.
    std::optional<float> ShoulderSlope(float centreX, float axisZ,
                                       const std::function<float(float)>& above) const;
    // How far the shoulders reach out from the centre line, on the side they reach less;
    // nothing when they do not show on both sides.
    std::optional<float> ShoulderHalfWidth(float centreX,
                                           const std::function<float(float)>& above) const;
    // Whether a sampled point lies near a point of the trunk or the legs on the grid.
    bool BesideBody(int32_t point) const;
    // `cutBelow`: the legs run out of the picture's lower edge.
    void FitLegs(const std::vector<Point3>& points, float floorY, float centreX, float axisZ,
                 float sideSign, bool cutBelow);
    void Set(BodyJoint joint, Point3 position, float confidence);
    // A joint that nothing supports this frame: where it was, or `fallback` at first.
    void Keep(BodyJoint joint, Point3 fallback);
    // An arm that does not show: as it was last seen from its shoulder (moving with the body),
    // or hanging when it never was, at a guess's confidence.
    void KeepArmPose(const Arm& arm, Point3 restingElbow, Point3 restingHand);

    BodyMeasure body_;
    Skeleton skeleton_{};
    bool fitted_ = false;
    int hiddenSide_ = 0;  // this frame's TrunkHiddenAtASide
    float slope_ = 0;     // the line through the shoulders: depth per millimetre across
    // The facing followed from frame to frame, degrees about the vertical: 0 towards the
    // sensor, positive turned towards the body's left, beyond 90 the back to the sensor.
    float yaw_deg_ = 0;
    float yawRate_ = 0;  // degrees a frame
    // The floor the body model stands on: the floor, or below the top of the head by the
    // stature for a body lower than standing (`lowered_`); the last one kept.
    std::optional<float> modelFloor_;
    bool lowered_ = false;
    bool seated_ = false;       // lowered over a floor in view: seated or squatting
    float frontalHalf_mm_ = 0;  // ShoulderHalfWidth seen facing the sensor; 0 until then
    SampledPoints sampled_;
    std::vector<uint8_t> armMember_, bodyMember_, ownMember_;  // per sampled point
    std::vector<uint8_t> parted_;  // per sampled point: an arm's, parted from it in front
    std::vector<float> distance_;  // per sampled point: along the arm
    std::vector<Point3> trunkPoints_, legPoints_;
    ArmPose armPose_[2];
    std::array<Point3, kJointNumberLimit> lastFinite_{};  // per joint: its last finite place
};

}  // namespace tracker
