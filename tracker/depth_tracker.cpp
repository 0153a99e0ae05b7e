#include "tracker/depth_tracker.h"

#include <algorithm>
#include <cmath>

#include "tracker/floor_plane.h"
#include "tracker/still_people.h"

namespace tracker {
namespace {

// The floor is looked for again this often; it moves only with the sensor.
constexpr int kFloorFrames = 30;
// A tracked user seen again after this many frames out of sight has its body measured again,
// over at most kRecheckFrames frames until kRecheckMeasures of them measured it; a stature
// that differs from the calibrated one by more than kOtherBody of it replaces the measure.
constexpr int kRecheckAfterHidden = 15;
constexpr int kRecheckFrames = 150;
constexpr size_t kRecheckMeasures = 6;
constexpr float kOtherBody = 0.1f;

// Needs at least one measure. Takes the upper middle of an even count: of 10 measures, the sixth
// smallest. The result is the measure of median stature, with its torso radius replaced by the
// median radius, which may come from another frame. It is copied out before the second nth_element
// reorders the vector.
BodyMeasure Median(std::vector<BodyMeasure> measures) {
    const size_t middle = measures.size() / 2;
    std::nth_element(
        measures.begin(), measures.begin() + middle, measures.end(),
        [](const BodyMeasure& a, const BodyMeasure& b) { return a.stature_mm < b.stature_mm; });
    BodyMeasure result = measures[middle];
    std::nth_element(measures.begin(), measures.begin() + middle, measures.end(),
                     [](const BodyMeasure& a, const BodyMeasure& b) {
                         return a.torsoRadius_mm < b.torsoRadius_mm;
                     });
    result.torsoRadius_mm = measures[middle].torsoRadius_mm;
    return result;
}

}  // namespace

bool DepthTracker::UsableFrame(const DepthFrame& frame) {
    auto usable = [](double fov) {
        const double degrees = fov * 180.0 / 3.14159265358979323846;
        return std::isfinite(degrees) && degrees >= kFewestFovDegrees && degrees <= kMostFovDegrees;
    };
    return frame.width > 0 && frame.height > 0 && frame.depth_mm != nullptr &&
           usable(frame.fov_h_rad) && usable(frame.fov_v_rad);
}

void DepthTracker::Reset() {
    background_.Reset();
    valid_.Reset();
    segmenter_.Reset();
    floorY_.reset();
    framesSinceFloor_ = 0;
    lookedForStillPeople_ = false;
    states_.clear();
}

std::vector<TrackerEvent> DepthTracker::ProcessFrame(const DepthFrame& frame) {
    std::vector<TrackerEvent> events;
    if (!UsableFrame(frame)) {
        return events;
    }
    valid_.Update(frame);
    background_.Classify(frame, foreground_);
    const SegmentationEvents found = segmenter_.Process(frame, foreground_, &valid_);
    background_.Update(frame, foreground_, segmenter_.labels());
    if (!background_.learning() && (!floorY_ || ++framesSinceFloor_ >= kFloorFrames)) {
        framesSinceFloor_ = 0;
        if (const auto floor = FindFloorHeight(frame, background_.depth_mm())) {
            floorY_ = floor;
        }
    }
    // Once the background is learned (and its floor known), whoever stood still in view
    // meanwhile is uncovered: they are users from the next frame on.
    if (background_.learning()) {
        lookedForStillPeople_ = false;  // (again, after a change of resolution)
    } else if (!lookedForStillPeople_ && floorY_) {
        lookedForStillPeople_ = true;
        std::vector<uint16_t> behind;
        if (FindStillPeople(frame, background_.depth_mm(), *floorY_, behind, &valid_) > 0) {
            background_.Uncover(behind);
        }
    }

    // Users gone: a calibration under way ends first, as failed.
    for (uint16_t id : found.lost) {
        auto it = states_.find(id);
        if (it != states_.end() && it->second.calibration == Calibration::Running) {
            events.push_back({TrackerEvent::Kind::CalibrationEnd, id, false});
        }
        states_.erase(id);
        events.push_back({TrackerEvent::Kind::LostUser, id});
    }
    for (uint16_t id : found.found) {
        states_[id] = UserState{};
        events.push_back({TrackerEvent::Kind::NewUser, id});
    }
    // Calibrations and skeletons of those who were there before this frame.
    for (auto& [id, state] : states_) {
        if (std::find(found.found.begin(), found.found.end(), id) != found.found.end()) {
            continue;
        }
        AdvanceCalibration(id, state, frame, events);
        if (state.tracking && state.fitter) {
            const UserRegion* region = segmenter_.Find(id);
            if (region) {
                RecheckBody(state, frame, *region);
                state.fitter->Fit(frame, segmenter_.labels(), *region, floorY_);
            }
        }
    }
    return events;
}

// Whoever comes into view where a user went out of sight within the frames a user is kept is
// taken for that user come back: at a desk, the next player taking the seat. The body is
// measured again then, so that someone else is not fitted with the last one's measure.
void DepthTracker::RecheckBody(UserState& state, const DepthFrame& frame,
                               const UserRegion& region) {
    if (!region.visible) {
        ++state.framesHidden;
        return;
    }
    if (state.framesHidden >= kRecheckAfterHidden) {
        state.recheckFrames = kRecheckFrames;
        state.rechecks.clear();
    }
    state.framesHidden = 0;
    if (state.recheckFrames <= 0) {
        return;
    }
    --state.recheckFrames;
    BodyMeasure measure;
    if (MeasureBody(frame, segmenter_.labels(), region, floorY_, measure)) {
        state.rechecks.push_back(measure);
    }
    if (state.rechecks.size() < kRecheckMeasures) {
        return;
    }
    state.recheckFrames = 0;
    const BodyMeasure now = Median(state.rechecks);
    const float before = state.fitter->body().stature_mm;
    if (std::fabs(now.stature_mm - before) > kOtherBody * before) {
        state.fitter.emplace(now);
    }
}

// Moves one user's calibration on by one frame. A request turns into Running and falls through, so
// the starting frame is measured too: with 10 frames, the start event comes with the first and the
// end event with the tenth.
void DepthTracker::AdvanceCalibration(uint16_t id, UserState& state, const DepthFrame& frame,
                                      std::vector<TrackerEvent>& events) {
    if (state.calibration == Calibration::Requested) {
        state.calibration = Calibration::Running;
        state.aborted = false;
        state.calibrationFrames = 0;
        state.measures.clear();
        events.push_back({TrackerEvent::Kind::CalibrationStart, id});
    }
    if (state.calibration != Calibration::Running) {
        return;
    }
    if (state.aborted) {
        // A fitter from an earlier calibration outlives an abort or a failure, and the user then
        // counts as calibrated still.
        state.calibration = state.fitter ? Calibration::Done : Calibration::None;
        events.push_back({TrackerEvent::Kind::CalibrationEnd, id, false});
        return;
    }
    const UserRegion* region = segmenter_.Find(id);
    BodyMeasure measure;
    if (region && MeasureBody(frame, segmenter_.labels(), *region, floorY_, measure)) {
        state.measures.push_back(measure);
    }
    // Frames without a usable measure count as well, so a calibration ends on time even if the
    // user is hidden.
    if (++state.calibrationFrames < kCalibrationFrames) {
        return;
    }
    // Six tenths in whole numbers: 6 measures of 10 give 60 >= 60 and succeed, 5 give 50 and fail.
    // This also keeps Median from getting an empty list.
    const bool success = static_cast<int>(state.measures.size()) * 10 >= kCalibrationFrames * 6;
    if (success) {
        state.fitter.emplace(Median(state.measures));
        state.calibration = Calibration::Done;
    } else {
        state.calibration = state.fitter ? Calibration::Done : Calibration::None;
    }
    events.push_back({TrackerEvent::Kind::CalibrationEnd, id, success});
}

std::vector<uint16_t> DepthTracker::Users() const {
    std::vector<uint16_t> ids;
    for (const UserRegion& user : segmenter_.users()) {
        ids.push_back(user.id);
    }
    return ids;
}

std::optional<Point3> DepthTracker::CentreOfMass(uint16_t user) const {
    const UserRegion* region = segmenter_.Find(user);
    if (!region) {
        return std::nullopt;
    }
    return region->centre;  // finite: the segmenter keeps the last finite one
}

const DepthTracker::UserState* DepthTracker::Find(uint16_t user) const {
    auto it = states_.find(user);
    return it == states_.end() ? nullptr : &it->second;
}

// A repeated request does not restart a running calibration. For a calibrated user the old fitter
// stays in use until a new one replaces it.
TrackerStatus DepthTracker::RequestCalibration(uint16_t user) {
    auto it = states_.find(user);
    if (it == states_.end()) {
        return TrackerStatus::NoSuchUser;
    }
    UserState& state = it->second;
    if (state.calibration != Calibration::Running) {
        state.calibration = Calibration::Requested;
    }
    return TrackerStatus::Ok;
}

// A running calibration is only marked, since its end event has to come from the next
// ProcessFrame. One merely requested is withdrawn at once, with no events.
TrackerStatus DepthTracker::AbortCalibration(uint16_t user) {
    auto it = states_.find(user);
    if (it == states_.end()) {
        return TrackerStatus::NoSuchUser;
    }
    UserState& state = it->second;
    if (state.calibration == Calibration::Running) {
        state.aborted = true;
    } else if (state.calibration == Calibration::Requested) {
        state.calibration = state.fitter ? Calibration::Done : Calibration::None;
    }
    return TrackerStatus::Ok;
}

// What counts is the fitter, not the calibration state, so tracking can start while a calibrated
// user is being calibrated again.
TrackerStatus DepthTracker::StartTracking(uint16_t user) {
    auto it = states_.find(user);
    if (it == states_.end()) {
        return TrackerStatus::NoSuchUser;
    }
    if (!it->second.fitter) {
        return TrackerStatus::NotCalibrated;
    }
    it->second.tracking = true;
    return TrackerStatus::Ok;
}

TrackerStatus DepthTracker::StopTracking(uint16_t user) {
    auto it = states_.find(user);
    if (it == states_.end()) {
        return TrackerStatus::NoSuchUser;
    }
    // The fitter stays, so tracking can start again without a new calibration.
    it->second.tracking = false;
    return TrackerStatus::Ok;
}

TrackerStatus DepthTracker::ResetUser(uint16_t user) {
    auto it = states_.find(user);
    if (it == states_.end()) {
        return TrackerStatus::NoSuchUser;
    }
    it->second = UserState{};
    return TrackerStatus::Ok;
}

bool DepthTracker::IsCalibrating(uint16_t user) const {
    const UserState* state = Find(user);
    return state && (state->calibration == Calibration::Requested ||
                     state->calibration == Calibration::Running);
}

bool DepthTracker::IsCalibrated(uint16_t user) const {
    const UserState* state = Find(user);
    return state && state->fitter.has_value();
}

std::optional<BodyMeasure> DepthTracker::Measure(uint16_t user) const {
    const UserState* state = Find(user);
    if (!state || !state->fitter) {
        return std::nullopt;
    }
    return state->fitter->body();
}

bool DepthTracker::IsTracking(uint16_t user) const {
    const UserState* state = Find(user);
    return state && state->tracking;
}

std::optional<JointEstimate> DepthTracker::Joint(uint16_t user, int jointNumber) const {
    const UserState* state = Find(user);
    if (!state) {
        return std::nullopt;
    }
    JointEstimate estimate;
    if (state->tracking && state->fitter && IsBodyJoint(jointNumber)) {
        estimate = state->fitter->skeleton()[jointNumber];
    } else if (state->fitter && IsBodyJoint(jointNumber)) {
        estimate.position = state->fitter->skeleton()[jointNumber].position;
    }
    if (!state->tracking) {
        estimate.confidence = 0;
    }
    // The last line of defence: nothing non-finite leaves the tracker.
    const Point3& p = estimate.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
        !std::isfinite(estimate.confidence)) {
        const UserRegion* region = segmenter_.Find(user);
        estimate.position = region ? region->centre : Point3{};
        estimate.confidence = 0;
    }
    return estimate;
}

}  // namespace tracker
