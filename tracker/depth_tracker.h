#pragma once
// The user tracker: users from depth maps, their calibration (a short measurement of the
// body, no pose needed) and their skeletons. One call per depth frame; what happened in it
// comes back as events in the order an OpenNI application receives them.
//
// Calibration requested while one frame is processed starts with the next (calibration
// start), measures the body over kCalibrationFrames frames and ends (calibration end) with
// success when most of them showed the user whole. A user lost while calibrating ends the
// calibration as failed before being lost. Not thread-safe: the caller serialises.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tracker/background_model.h"
#include "tracker/body_joints.h"
#include "tracker/depth_frame.h"
#include "tracker/skeleton_fitter.h"
#include "tracker/user_segmenter.h"

namespace tracker {

enum class TrackerStatus { Ok, NoSuchUser, NotCalibrated };

struct TrackerEvent {
    enum class Kind { NewUser, LostUser, CalibrationStart, CalibrationEnd };
    Kind kind;
    uint16_t user = 0;
    bool success = false;  // CalibrationEnd only
    bool operator==(const TrackerEvent&) const = default;
};

class DepthTracker {
public:
    static constexpr int kCalibrationFrames = 10;

    // Processes one frame; returns its events. A frame whose projection cannot be used (a
    // field of view that is not finite and between kFewestFovDegrees and kMostFovDegrees, or
    // no map) is not looked at: no events, nothing changes.
    std::vector<TrackerEvent> ProcessFrame(const DepthFrame& frame);
    static constexpr double kFewestFovDegrees = 1.0, kMostFovDegrees = 179.0;
    static bool UsableFrame(const DepthFrame& frame);

    const std::vector<uint16_t>& labels() const { return segmenter_.labels(); }
    const ValidArea& validArea() const { return valid_; }
    std::vector<uint16_t> Users() const;
    // The mean real-world point of the user's pixels (kept while the user is hidden).
    std::optional<Point3> CentreOfMass(uint16_t user) const;

    TrackerStatus RequestCalibration(uint16_t user);
    TrackerStatus AbortCalibration(uint16_t user);
    TrackerStatus StartTracking(uint16_t user);
    TrackerStatus StopTracking(uint16_t user);
    // Forgets the user's calibration and tracking.
    TrackerStatus ResetUser(uint16_t user);
    bool IsCalibrating(uint16_t user) const;
    bool IsCalibrated(uint16_t user) const;
    bool IsTracking(uint16_t user) const;
    // What the calibration measured of the user's body; nothing before it succeeded.
    std::optional<BodyMeasure> Measure(uint16_t user) const;

    // The user's joint `jointNumber` (OpenNI's numbering); confidence 0 unless tracked.
    // Nothing for a user not present. Always finite: a joint the fit left without a finite
    // place is reported at the user's centre of mass (or the origin) with confidence 0.
    std::optional<JointEstimate> Joint(uint16_t user, int jointNumber) const;

    void Reset();

private:
    enum class Calibration { None, Requested, Running, Done };
    struct UserState {
        Calibration calibration = Calibration::None;
        bool aborted = false;
        int calibrationFrames = 0;
        std::vector<BodyMeasure> measures;
        std::optional<SkeletonFitter> fitter;  // once calibrated
        bool tracking = false;
        // Out of sight for so many frames; the body's measures since it came back, and the
        // frames left to take them in.
        int framesHidden = 0;
        std::vector<BodyMeasure> rechecks;
        int recheckFrames = 0;
    };

    const UserState* Find(uint16_t user) const;
    void RecheckBody(UserState& state, const DepthFrame& frame, const UserRegion& region);
    void AdvanceCalibration(uint16_t id, UserState& state, const DepthFrame& frame,
                            std::vector<TrackerEvent>& events);

    BackgroundModel background_;
    ValidArea valid_;
    UserSegmenter segmenter_;
    std::vector<uint8_t> foreground_;
    std::optional<float> floorY_;
    int framesSinceFloor_ = 0;
    bool lookedForStillPeople_ = false;
    std::map<uint16_t, UserState> states_;
};

}  // namespace tracker
