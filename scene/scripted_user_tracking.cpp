#include "scene/scripted_user_tracking.h"

#include <algorithm>
#include <numeric>

namespace scene {

ScriptedUserTracking::ScriptedUserTracking(const SceneDescription& scene)
    : scene_(scene), states_(scene.users.size()), order_(scene.users.size()) {
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::sort(order_.begin(), order_.end(),
              [&](size_t a, size_t b) { return scene_.users[a].id < scene_.users[b].id; });
}

void ScriptedUserTracking::Advance(int frame, int64_t tick, bool restarted,
                                   const std::function<bool(size_t userIndex)>& inPose,
                                   std::vector<UserEvent>& events) {
    // Losses first, then arrivals, then what each present user does: a user who leaves and
    // another who arrives in one frame are reported in that order.
    for (size_t index : order_) {
        const UserScript& user = scene_.users[index];
        State& state = states_[index];
        const bool presentNow = frame >= user.enter && frame < user.exit;
        if (state.present && (restarted || !presentNow)) {
            state = State{};
            events.push_back({UserEventKind::LostUser, user.id});
        }
    }
    for (size_t index : order_) {
        const UserScript& user = scene_.users[index];
        State& state = states_[index];
        const bool presentNow = frame >= user.enter && frame < user.exit;
        if (!state.present && presentNow) {
            state.present = true;
            events.push_back({UserEventKind::NewUser, user.id});
        }
    }
    for (size_t index : order_) {
        const UserScript& user = scene_.users[index];
        State& state = states_[index];
        if (!state.present) {
            continue;
        }
        if (state.poseDetection) {
            const bool holding = inPose(index);
            if (holding && !state.poseReported) {
                state.poseReported = true;
                events.push_back({UserEventKind::PoseDetected, user.id});
            } else if (!holding && state.poseReported) {
                state.poseReported = false;
                events.push_back({UserEventKind::OutOfPose, user.id});
            }
        }
        if (state.abortRequested) {
            state.abortRequested = false;
            if (state.calibrating) {
                state.calibrating = false;
                events.push_back({UserEventKind::CalibrationEnd, user.id, false, true});
            }
        }
        if (state.calibrationRequested) {
            state.calibrationRequested = false;
            state.calibrating = true;
            state.calibrationStartTick = tick;
            events.push_back({UserEventKind::CalibrationStart, user.id});
        }
        if (state.calibrating && tick - state.calibrationStartTick >= user.calibration_frames) {
            state.calibrating = false;
            const bool success = state.attempts >= user.calibration_failures;
            ++state.attempts;
            state.calibrated = success;
            events.push_back({UserEventKind::CalibrationEnd, user.id, success});
        }
    }
}

const ScriptedUserTracking::State* ScriptedUserTracking::Find(int user) const {
    const int index = IndexOf(user);
    if (index < 0) {
        return nullptr;
    }
    return &states_[index];
}

ScriptedUserTracking::State* ScriptedUserTracking::Find(int user) {
    return const_cast<State*>(static_cast<const ScriptedUserTracking*>(this)->Find(user));
}

int ScriptedUserTracking::IndexOf(int user) const {
    for (size_t index = 0; index < scene_.users.size(); ++index) {
        if (scene_.users[index].id == user && states_[index].present) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

TrackingStatus ScriptedUserTracking::RequestCalibration(int user, bool force) {
    State* state = Find(user);
    if (!state) {
        return TrackingStatus::NoSuchUser;
    }
    if (state->calibrating && !force) {
        return TrackingStatus::Ok;  // the attempt under way goes on
    }
    // A forced request replaces an attempt under way; the replaced one does not count.
    state->calibrating = false;
    state->abortRequested = false;
    state->calibrationRequested = true;
    return TrackingStatus::Ok;
}

TrackingStatus ScriptedUserTracking::AbortCalibration(int user) {
    State* state = Find(user);
    if (!state) {
        return TrackingStatus::NoSuchUser;
    }
    state->calibrationRequested = false;
    if (state->calibrating) {
        state->abortRequested = true;
    }
    return TrackingStatus::Ok;
}

TrackingStatus ScriptedUserTracking::StartTracking(int user) {
    State* state = Find(user);
    if (!state) {
        return TrackingStatus::NoSuchUser;
    }
    if (!state->calibrated) {
        return TrackingStatus::NotCalibrated;
    }
    state->tracking = true;
    return TrackingStatus::Ok;
}

TrackingStatus ScriptedUserTracking::StopTracking(int user) {
    State* state = Find(user);
    if (!state) {
        return TrackingStatus::NoSuchUser;
    }
    state->tracking = false;
    return TrackingStatus::Ok;
}

TrackingStatus ScriptedUserTracking::ResetUser(int user) {
    State* state = Find(user);
    if (!state) {
        return TrackingStatus::NoSuchUser;
    }
    const bool poseDetection = state->poseDetection;
    *state = State{};
    state->present = true;
    state->poseDetection = poseDetection;
    return TrackingStatus::Ok;
}

TrackingStatus ScriptedUserTracking::StartPoseDetection(int user, const char* pose) {
    State* state = Find(user);
    if (!state) {
        return TrackingStatus::NoSuchUser;
    }
    if (pose == nullptr || scene_.sensor.pose_name != pose) {
        return TrackingStatus::WrongPose;
    }
    state->poseDetection = true;
    state->poseReported = false;
    return TrackingStatus::Ok;
}

TrackingStatus ScriptedUserTracking::StopPoseDetection(int user) {
    State* state = Find(user);
    if (!state) {
        return TrackingStatus::NoSuchUser;
    }
    state->poseDetection = false;
    state->poseReported = false;
    return TrackingStatus::Ok;
}

bool ScriptedUserTracking::IsPresent(int user) const {
    return Find(user) != nullptr;
}

bool ScriptedUserTracking::IsTracking(int user) const {
    const State* state = Find(user);
    return state && state->tracking;
}

bool ScriptedUserTracking::IsCalibrating(int user) const {
    const State* state = Find(user);
    return state && state->calibrating;
}

bool ScriptedUserTracking::IsCalibrated(int user) const {
    const State* state = Find(user);
    return state && state->calibrated;
}

std::vector<int> ScriptedUserTracking::PresentUsers() const {
    std::vector<int> ids;
    for (size_t index : order_) {
        if (states_[index].present) {
            ids.push_back(scene_.users[index].id);
        }
    }
    return ids;
}

}  // namespace scene
