#pragma once
// The skeleton's per-user questions and requests as a user node of ours hands them to the
// tracker of its core. Both cores' trackers (the scene's scripted one, the depth tracker) answer
// them under the same names: IsTracking, IsCalibrated, IsCalibrating, and RequestCalibration,
// AbortCalibration, StartTracking, StopTracking, ResetUser, each with a status whose values
// include Ok, NoSuchUser and NotCalibrated (and, where poses matter, WrongPose).

#include <XnTypes.h>

namespace ni_module {

enum class UserState { Tracking, Calibrated, Calibrating };
enum class UserChange { RequestCalibration, AbortCalibration, StartTracking, StopTracking, Reset };

// OpenNI's status for a tracker's answer to a request.
template <typename Status>
XnStatus StatusOfRequest(Status status) {
    if (status == Status::Ok) {
        return XN_STATUS_OK;
    }
    if (status == Status::NoSuchUser) {
        return XN_STATUS_NO_SUCH_USER;
    }
    if (status == Status::NotCalibrated) {
        return XN_STATUS_INVALID_OPERATION;
    }
    if constexpr (requires { Status::WrongPose; }) {
        if (status == Status::WrongPose) {
            return XN_STATUS_BAD_PARAM;
        }
    }
    return XN_STATUS_ERROR;
}

template <typename Tracker, typename Id>
bool UserIn(const Tracker& tracker, Id user, UserState state) {
    switch (state) {
        case UserState::Tracking:
            return tracker.IsTracking(user);
        case UserState::Calibrated:
            return tracker.IsCalibrated(user);
        case UserState::Calibrating:
            return tracker.IsCalibrating(user);
    }
    return false;
}

// Makes the change of `user` and answers OpenNI's status. `force` is handed on to a tracker
// whose calibration can be forced (one that takes it), else dropped.
template <typename Tracker, typename Id>
XnStatus ChangeUserOf(Tracker& tracker, Id user, UserChange change, bool force) {
    switch (change) {
        case UserChange::RequestCalibration:
            if constexpr (requires { tracker.RequestCalibration(user, force); }) {
                return StatusOfRequest(tracker.RequestCalibration(user, force));
            } else {
                return StatusOfRequest(tracker.RequestCalibration(user));
            }
        case UserChange::AbortCalibration:
            return StatusOfRequest(tracker.AbortCalibration(user));
        case UserChange::StartTracking:
            return StatusOfRequest(tracker.StartTracking(user));
        case UserChange::StopTracking:
            return StatusOfRequest(tracker.StopTracking(user));
        case UserChange::Reset:
            return StatusOfRequest(tracker.ResetUser(user));
    }
    return XN_STATUS_BAD_PARAM;
}

}  // namespace ni_module
