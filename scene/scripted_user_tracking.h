#pragma once
// The scene sensor's user tracking as the scene scripts it: users found and lost at the frames
// the scene gives, the calibration pose detected from the scripted pose, calibration on request
// (the scene says how long it takes and how many attempts fail first) and tracking. Nothing is
// found in the maps: the depth tracker (tracker/) is the one that looks at depth.
//
// Requests take effect at the next delivered frame: a calibration requested while frame k is
// delivered starts with frame k+1 and ends `calibration frames` later. Durations count every
// frame the sensor's clock moved on, delivered or not.

#include <cstdint>
#include <functional>
#include <vector>

#include "scene/scene_description.h"

namespace scene {

enum class UserEventKind {
    NewUser,
    LostUser,
    PoseDetected,
    OutOfPose,
    CalibrationStart,
    CalibrationEnd,
};

struct UserEvent {
    UserEventKind kind = UserEventKind::NewUser;
    int user = 0;          // the user id
    bool success = false;  // CalibrationEnd
    bool aborted = false;  // CalibrationEnd: ended by a request, not by the scene
};

enum class TrackingStatus { Ok, NoSuchUser, NotCalibrated, WrongPose };

class ScriptedUserTracking {
public:
    // `scene` must outlive the tracker.
    explicit ScriptedUserTracking(const SceneDescription& scene);

    // Moves to the delivered frame with scene frame `frame` at clock tick `tick`. `restarted`:
    // a looping scene has begun again, so everyone present is lost and found anew.
    // `inPose(index)` tells whether the user at `index` in the scene holds the calibration
    // pose in this frame. Events are appended in the order they happen.
    void Advance(int frame, int64_t tick, bool restarted,
                 const std::function<bool(size_t userIndex)>& inPose,
                 std::vector<UserEvent>& events);

    TrackingStatus RequestCalibration(int user, bool force);
    TrackingStatus AbortCalibration(int user);
    TrackingStatus StartTracking(int user);
    TrackingStatus StopTracking(int user);
    TrackingStatus ResetUser(int user);
    TrackingStatus StartPoseDetection(int user, const char* pose);
    TrackingStatus StopPoseDetection(int user);

    bool IsPresent(int user) const;
    bool IsTracking(int user) const;
    bool IsCalibrating(int user) const;
    bool IsCalibrated(int user) const;

    // Ids of the users present, ascending.
    std::vector<int> PresentUsers() const;

    // Index in the scene's user list of the entry with this id that is present now (an id may
    // come back in a later entry once its earlier one has left), or -1.
    int IndexOf(int user) const;

private:
    struct State {
        bool present = false;
        bool calibrationRequested = false;
        bool abortRequested = false;
        bool calibrating = false;
        int64_t calibrationStartTick = 0;
        int attempts = 0;
        bool calibrated = false;
        bool tracking = false;
        bool poseDetection = false;
        bool poseReported = false;
    };

    const State* Find(int user) const;
    State* Find(int user);

    const SceneDescription& scene_;
    std::vector<State> states_;  // parallel to scene_.users
    std::vector<size_t> order_;  // user indices by ascending id
};

}  // namespace scene
