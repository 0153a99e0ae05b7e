#include "tracker/module/tracker_user_node.h"

#include <XnOpenNI.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scene/module/skeleton_profile.h"

namespace tracker_module {
namespace {

XnStatus StatusOf(tracker::TrackerStatus status) {
    switch (status) {
        case tracker::TrackerStatus::Ok:
            return XN_STATUS_OK;
        case tracker::TrackerStatus::NoSuchUser:
            return XN_STATUS_NO_SUCH_USER;
        case tracker::TrackerStatus::NotCalibrated:
            return XN_STATUS_INVALID_OPERATION;
    }
    return XN_STATUS_ERROR;
}

void RaiseStateChanged(StateHandlers& handlers) {
    handlers.Raise([](XnModuleStateChangedHandler handler, void* cookie) { handler(cookie); });
}

// A calibration that did not succeed: the user was not seen whole.
constexpr XnCalibrationStatus kFailedCalibration = XN_CALIBRATION_STATUS_TORSO;

// Whether the tracker can project a map with this field of view; says why not on stderr.
bool UsableFieldOfView(const XnFieldOfView& fov) {
    tracker::DepthFrame probe;
    probe.width = probe.height = 1;
    const XnDepthPixel pixel = 0;
    probe.depth_mm = &pixel;
    probe.fov_h_rad = fov.fHFOV;
    probe.fov_v_rad = fov.fVFOV;
    if (tracker::DepthTracker::UsableFrame(probe)) {
        return true;
    }
    std::fprintf(stderr,
                 "SaltiroTracker: the depth node's field of view (%g x %g degrees) cannot be "
                 "used: it must be finite and between %g and %g degrees\n",
                 fov.fHFOV * 180.0 / 3.14159265358979323846,
                 fov.fVFOV * 180.0 / 3.14159265358979323846,
                 tracker::DepthTracker::kFewestFovDegrees, tracker::DepthTracker::kMostFovDegrees);
    return false;
}

}  // namespace

TrackerUserNode::TrackerUserNode(XnNodeHandle depth) : depth_(depth) {
    for (tracker::BodyJoint joint : tracker::kBodyJoints) {
        activeJoints_[static_cast<int>(joint)] = true;
    }
}

TrackerUserNode::~TrackerUserNode() {
    if (depthNewData_ != nullptr) {
        xnUnregisterFromNewDataAvailable(depth_, depthNewData_);
    }
}

XnStatus TrackerUserNode::Init() {
    // A depth node that already tells an unusable field of view is refused at once; one that
    // tells it later fails its updates with the same status.
    XnFieldOfView fov{};
    if (xnGetDepthFieldOfView(depth_, &fov) == XN_STATUS_OK && !UsableFieldOfView(fov)) {
        return XN_STATUS_BAD_PARAM;
    }
    return xnRegisterToNewDataAvailable(depth_, OnDepthNewData, this, &depthNewData_);
}

void XN_CALLBACK_TYPE TrackerUserNode::OnDepthNewData(XnNodeHandle, void* self) {
    // A new depth frame is new data for this node too.
    RaiseStateChanged(static_cast<TrackerUserNode*>(self)->newData_);
}

XnBool TrackerUserNode::IsCapabilitySupported(const XnChar* name) {
    return std::strcmp(name, XN_CAPABILITY_SKELETON) == 0;
}

// Generator.

XnStatus TrackerUserNode::StartGenerating() {
    if (!generating_) {
        generating_ = true;
        RaiseStateChanged(generationChanged_);
    }
    return XN_STATUS_OK;
}

void TrackerUserNode::StopGenerating() {
    if (generating_) {
        generating_ = false;
        RaiseStateChanged(generationChanged_);
    }
}

XnStatus TrackerUserNode::RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler,
                                                            void* cookie,
                                                            XnCallbackHandle& handle) {
    return generationChanged_.Add(handler, cookie, handle);
}

void TrackerUserNode::UnregisterFromGenerationRunningChange(XnCallbackHandle handle) {
    generationChanged_.Remove(handle);
}

XnStatus TrackerUserNode::RegisterToNewDataAvailable(XnModuleStateChangedHandler handler,
                                                     void* cookie, XnCallbackHandle& handle) {
    return newData_.Add(handler, cookie, handle);
}

void TrackerUserNode::UnregisterFromNewDataAvailable(XnCallbackHandle handle) {
    newData_.Remove(handle);
}

XnBool TrackerUserNode::IsNewDataAvailable(XnUInt64& timestamp) {
    XnUInt64 depthTimestamp = 0;
    const bool depthHasNew = xnIsNewDataAvailable(depth_, &depthTimestamp) != FALSE;
    std::lock_guard lock(mutex_);
    timestamp = depthHasNew ? depthTimestamp : xnGetTimestamp(depth_);
    return depthHasNew || xnGetFrameID(depth_) != frameId_;
}

XnStatus TrackerUserNode::UpdateData() {
    // OpenNI updates the depth node first: it is this node's needed node.
    const XnUInt32 depthFrame = xnGetFrameID(depth_);
    const XnDepthPixel* depth = xnGetDepthMap(depth_);
    std::vector<tracker::TrackerEvent> events;
    {
        std::lock_guard lock(mutex_);
        newFrame_ = false;
        if (!generating_ || depthFrame == frameId_ || depth == nullptr) {
            return XN_STATUS_OK;
        }
        XnMapOutputMode mode{};
        XnFieldOfView fov{};
        if (xnGetMapOutputMode(depth_, &mode) != XN_STATUS_OK ||
            xnGetDepthFieldOfView(depth_, &fov) != XN_STATUS_OK || mode.nXRes == 0 ||
            mode.nYRes == 0) {
            return XN_STATUS_OK;  // nothing to read yet
        }
        if (!UsableFieldOfView(fov)) {
            return XN_STATUS_BAD_PARAM;
        }
        tracker::DepthFrame frame;
        frame.width = static_cast<int>(mode.nXRes);
        frame.height = static_cast<int>(mode.nYRes);
        frame.depth_mm = depth;
        frame.fov_h_rad = fov.fHFOV;
        frame.fov_v_rad = fov.fVFOV;
        frame.mirrored =
            xnIsCapabilitySupported(depth_, XN_CAPABILITY_MIRROR) && xnIsMirrored(depth_);
        events = tracker_.ProcessFrame(frame);
        const std::vector<uint16_t>& labels = tracker_.labels();
        // The buffer keeps its place while the size stays: a caller may hold its pointer.
        labels_.resize(labels.size());
        std::copy(labels.begin(), labels.end(), labels_.begin());
        singleUserLabels_.clear();
        mode_ = mode;
        frameId_ = depthFrame;
        timestamp_ = xnGetTimestamp(depth_);
        newFrame_ = true;
    }
    for (const tracker::TrackerEvent& event : events) {
        RaiseEvent(event);
    }
    return XN_STATUS_OK;
}

void TrackerUserNode::RaiseEvent(const tracker::TrackerEvent& event) {
    const XnUserID id = event.user;
    using Kind = tracker::TrackerEvent::Kind;
    switch (event.kind) {
        case Kind::NewUser:
            userHandlers_.Raise([&](const auto& h, void* c) { h.first(id, c); });
            break;
        case Kind::LostUser:
            userHandlers_.Raise([&](const auto& h, void* c) { h.second(id, c); });
            break;
        case Kind::CalibrationStart:
            calibrationHandlers_.Raise([&](const auto& h, void* c) { h.first(id, c); });
            calibrationStartHandlers_.Raise([&](auto h, void* c) { h(id, c); });
            break;
        case Kind::CalibrationEnd: {
            const XnBool success = event.success ? TRUE : FALSE;
            const XnCalibrationStatus status =
                event.success ? XN_CALIBRATION_STATUS_OK : kFailedCalibration;
            calibrationHandlers_.Raise([&](const auto& h, void* c) { h.second(id, success, c); });
            calibrationCompleteHandlers_.Raise([&](auto h, void* c) { h(id, status, c); });
            break;
        }
    }
}

XnUInt64 TrackerUserNode::GetTimestamp() {
    std::lock_guard lock(mutex_);
    return timestamp_;
}

XnUInt32 TrackerUserNode::GetFrameID() {
    std::lock_guard lock(mutex_);
    return frameId_;
}

// User generator.

XnUInt16 TrackerUserNode::GetNumberOfUsers() {
    std::lock_guard lock(mutex_);
    return static_cast<XnUInt16>(tracker_.Users().size());
}

XnStatus TrackerUserNode::GetUsers(XnUserID* users, XnUInt16& count) {
    std::lock_guard lock(mutex_);
    const std::vector<uint16_t> ids = tracker_.Users();
    const size_t filled = std::min<size_t>(count, ids.size());
    for (size_t i = 0; i < filled; ++i) {
        users[i] = ids[i];
    }
    count = static_cast<XnUInt16>(filled);
    return XN_STATUS_OK;
}

XnStatus TrackerUserNode::GetCoM(XnUserID user, XnPoint3D& com) {
    std::lock_guard lock(mutex_);
    const auto centre = tracker_.CentreOfMass(static_cast<uint16_t>(user));
    if (!centre || user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    com = XnPoint3D{centre->x, centre->y, centre->z};
    return XN_STATUS_OK;
}

XnStatus TrackerUserNode::GetUserPixels(XnUserID user, XnSceneMetaData* metaData) {
    if (metaData == nullptr || metaData->pMap == nullptr) {
        return XN_STATUS_NULL_OUTPUT_PTR;
    }
    std::lock_guard lock(mutex_);
    const XnLabel* data = labels_.data();
    if (user != 0) {
        if (user > 0xffff || !tracker_.CentreOfMass(static_cast<uint16_t>(user))) {
            return XN_STATUS_NO_SUCH_USER;
        }
        auto single = singleUserLabels_.find(user);
        if (single == singleUserLabels_.end()) {
            std::vector<XnLabel> own(labels_.size());
            for (size_t p = 0; p < labels_.size(); ++p) {
                own[p] = labels_[p] == user ? labels_[p] : 0;
            }
            single = singleUserLabels_.emplace(user, std::move(own)).first;
        }
        data = single->second.data();
    }
    XnMapMetaData& map = *metaData->pMap;
    map.Res = XnUInt32XYPair{mode_.nXRes, mode_.nYRes};
    map.Offset = XnUInt32XYPair{0, 0};
    map.FullRes = map.Res;
    map.PixelFormat = XN_PIXEL_FORMAT_GRAYSCALE_16_BIT;
    map.nFPS = mode_.nFPS;
    if (map.pOutput != nullptr) {
        map.pOutput->nTimestamp = timestamp_;
        map.pOutput->nFrameID = frameId_;
        map.pOutput->nDataSize = static_cast<XnUInt32>(labels_.size() * sizeof(XnLabel));
        map.pOutput->bIsNew = newFrame_ ? TRUE : FALSE;
    }
    metaData->pData = data;
    return XN_STATUS_OK;
}

XnStatus TrackerUserNode::RegisterUserCallbacks(XnModuleUserHandler newUser,
                                                XnModuleUserHandler lostUser, void* cookie,
                                                XnCallbackHandle& handle) {
    return userHandlers_.Add({newUser, lostUser}, cookie, handle);
}

void TrackerUserNode::UnregisterUserCallbacks(XnCallbackHandle handle) {
    userHandlers_.Remove(handle);
}

// Users are lost when they stay out of sight, so exit and re-entry are never raised.
XnStatus TrackerUserNode::RegisterToUserExit(XnModuleUserHandler handler, void* cookie,
                                             XnCallbackHandle& handle) {
    return exitHandlers_.Add(handler, cookie, handle);
}

void TrackerUserNode::UnregisterFromUserExit(XnCallbackHandle handle) {
    exitHandlers_.Remove(handle);
}

XnStatus TrackerUserNode::RegisterToUserReEnter(XnModuleUserHandler handler, void* cookie,
                                                XnCallbackHandle& handle) {
    return reEnterHandlers_.Add(handler, cookie, handle);
}

void TrackerUserNode::UnregisterFromUserReEnter(XnCallbackHandle handle) {
    reEnterHandlers_.Remove(handle);
}

// Skeleton.

XnBool TrackerUserNode::IsJointAvailable(XnSkeletonJoint joint) {
    return tracker::IsBodyJoint(static_cast<int>(joint));
}

XnBool TrackerUserNode::IsProfileAvailable(XnSkeletonProfile profile) {
    return scene_module::IsSkeletonProfile(profile);
}

XnStatus TrackerUserNode::SetSkeletonProfile(XnSkeletonProfile profile) {
    if (!IsProfileAvailable(profile)) {
        return XN_STATUS_BAD_PARAM;
    }
    {
        std::lock_guard lock(mutex_);
        activeJoints_.fill(false);
        for (tracker::BodyJoint joint : tracker::kBodyJoints) {
            activeJoints_[static_cast<int>(joint)] =
                scene_module::JointInProfile(profile, static_cast<XnSkeletonJoint>(joint));
        }
    }
    RaiseStateChanged(jointConfigurationHandlers_);
    return XN_STATUS_OK;
}

XnStatus TrackerUserNode::SetJointActive(XnSkeletonJoint joint, XnBool active) {
    if (!IsJointAvailable(joint)) {
        return XN_STATUS_BAD_PARAM;
    }
    {
        std::lock_guard lock(mutex_);
        activeJoints_[static_cast<int>(joint)] = active != FALSE;
    }
    RaiseStateChanged(jointConfigurationHandlers_);
    return XN_STATUS_OK;
}

XnBool TrackerUserNode::IsJointActive(XnSkeletonJoint joint) {
    if (!IsJointAvailable(joint)) {
        return FALSE;
    }
    std::lock_guard lock(mutex_);
    return activeJoints_[static_cast<int>(joint)];
}

XnStatus TrackerUserNode::RegisterToJointConfigurationChange(XnModuleStateChangedHandler handler,
                                                             void* cookie,
                                                             XnCallbackHandle& handle) {
    return jointConfigurationHandlers_.Add(handler, cookie, handle);
}

void TrackerUserNode::UnregisterFromJointConfigurationChange(XnCallbackHandle handle) {
    jointConfigurationHandlers_.Remove(handle);
}

XnStatus TrackerUserNode::EnumerateActiveJoints(XnSkeletonJoint* joints, XnUInt16& count) {
    std::lock_guard lock(mutex_);
    XnUInt16 filled = 0;
    for (tracker::BodyJoint joint : tracker::kBodyJoints) {
        if (!activeJoints_[static_cast<int>(joint)]) {
            continue;
        }
        if (filled == count) {
            return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
        }
        joints[filled++] = static_cast<XnSkeletonJoint>(joint);
    }
    count = filled;
    return XN_STATUS_OK;
}

XnStatus TrackerUserNode::GetSkeletonJoint(XnUserID user, XnSkeletonJoint joint,
                                           XnSkeletonJointTransformation& transformation) {
    const XnStatus status = GetSkeletonJointPosition(user, joint, transformation.position);
    if (status != XN_STATUS_OK) {
        return status;
    }
    return GetSkeletonJointOrientation(user, joint, transformation.orientation);
}

XnStatus TrackerUserNode::GetSkeletonJointPosition(XnUserID user, XnSkeletonJoint joint,
                                                   XnSkeletonJointPosition& position) {
    position = XnSkeletonJointPosition{};
    std::lock_guard lock(mutex_);
    if (user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    const auto estimate = tracker_.Joint(static_cast<uint16_t>(user), static_cast<int>(joint));
    if (!estimate) {
        return XN_STATUS_NO_SUCH_USER;
    }
    position.position = XnPoint3D{estimate->position.x, estimate->position.y, estimate->position.z};
    const bool active =
        tracker::IsBodyJoint(static_cast<int>(joint)) && activeJoints_[static_cast<int>(joint)];
    position.fConfidence = active ? estimate->confidence : 0.0f;
    return XN_STATUS_OK;
}

XnStatus TrackerUserNode::GetSkeletonJointOrientation(XnUserID user, XnSkeletonJoint,
                                                      XnSkeletonJointOrientation& orientation) {
    orientation = XnSkeletonJointOrientation{};
    for (int i = 0; i < 3; ++i) {
        orientation.orientation.elements[i * 4] = 1.0f;  // identity, not measured
    }
    std::lock_guard lock(mutex_);
    return user <= 0xffff && tracker_.CentreOfMass(static_cast<uint16_t>(user))
               ? XnStatus{XN_STATUS_OK}
               : XnStatus{XN_STATUS_NO_SUCH_USER};
}

XnBool TrackerUserNode::IsTracking(XnUserID user) {
    std::lock_guard lock(mutex_);
    return user <= 0xffff && tracker_.IsTracking(static_cast<uint16_t>(user));
}

XnBool TrackerUserNode::IsCalibrated(XnUserID user) {
    std::lock_guard lock(mutex_);
    return user <= 0xffff && tracker_.IsCalibrated(static_cast<uint16_t>(user));
}

XnBool TrackerUserNode::IsCalibrating(XnUserID user) {
    std::lock_guard lock(mutex_);
    return user <= 0xffff && tracker_.IsCalibrating(static_cast<uint16_t>(user));
}

XnStatus TrackerUserNode::RequestCalibration(XnUserID user, XnBool) {
    std::lock_guard lock(mutex_);
    if (user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    return StatusOf(tracker_.RequestCalibration(static_cast<uint16_t>(user)));
}

XnStatus TrackerUserNode::AbortCalibration(XnUserID user) {
    std::lock_guard lock(mutex_);
    if (user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    return StatusOf(tracker_.AbortCalibration(static_cast<uint16_t>(user)));
}

// Calibration takes a third of a second and needs no pose: nothing worth keeping.
XnStatus TrackerUserNode::SaveCalibrationDataToFile(XnUserID, const XnChar*) {
    return XN_STATUS_NOT_IMPLEMENTED;
}
XnStatus TrackerUserNode::LoadCalibrationDataFromFile(XnUserID, const XnChar*) {
    return XN_STATUS_NOT_IMPLEMENTED;
}
XnStatus TrackerUserNode::SaveCalibrationData(XnUserID, XnUInt32) {
    return XN_STATUS_NOT_IMPLEMENTED;
}
XnStatus TrackerUserNode::LoadCalibrationData(XnUserID, XnUInt32) {
    return XN_STATUS_NOT_IMPLEMENTED;
}
XnStatus TrackerUserNode::ClearCalibrationData(XnUInt32) {
    return XN_STATUS_OK;
}
XnBool TrackerUserNode::IsCalibrationData(XnUInt32) {
    return FALSE;
}

XnStatus TrackerUserNode::StartTracking(XnUserID user) {
    std::lock_guard lock(mutex_);
    if (user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    return StatusOf(tracker_.StartTracking(static_cast<uint16_t>(user)));
}

XnStatus TrackerUserNode::StopTracking(XnUserID user) {
    std::lock_guard lock(mutex_);
    if (user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    return StatusOf(tracker_.StopTracking(static_cast<uint16_t>(user)));
}

XnStatus TrackerUserNode::Reset(XnUserID user) {
    std::lock_guard lock(mutex_);
    if (user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    return StatusOf(tracker_.ResetUser(static_cast<uint16_t>(user)));
}

XnStatus TrackerUserNode::GetCalibrationPose(XnChar* pose) {
    if (pose == nullptr) {
        return XN_STATUS_NULL_OUTPUT_PTR;
    }
    pose[0] = '\0';  // none is needed
    return XN_STATUS_OK;
}

XnStatus TrackerUserNode::SetSmoothing(XnFloat factor) {
    if (factor < 0.0f || factor > 1.0f) {
        return XN_STATUS_BAD_PARAM;
    }
    std::lock_guard lock(mutex_);
    smoothing_ = factor;
    return XN_STATUS_OK;
}

XnStatus TrackerUserNode::RegisterCalibrationCallbacks(XnModuleCalibrationStart start,
                                                       XnModuleCalibrationEnd end, void* cookie,
                                                       XnCallbackHandle& handle) {
    return calibrationHandlers_.Add({start, end}, cookie, handle);
}

void TrackerUserNode::UnregisterCalibrationCallbacks(XnCallbackHandle handle) {
    calibrationHandlers_.Remove(handle);
}

XnStatus TrackerUserNode::RegisterToCalibrationInProgress(XnModuleCalibrationInProgress handler,
                                                          void* cookie, XnCallbackHandle& handle) {
    return calibrationProgressHandlers_.Add(handler, cookie, handle);
}

void TrackerUserNode::UnregisterFromCalibrationInProgress(XnCallbackHandle handle) {
    calibrationProgressHandlers_.Remove(handle);
}

XnStatus TrackerUserNode::RegisterToCalibrationComplete(XnModuleCalibrationComplete handler,
                                                        void* cookie, XnCallbackHandle& handle) {
    return calibrationCompleteHandlers_.Add(handler, cookie, handle);
}

void TrackerUserNode::UnregisterFromCalibrationComplete(XnCallbackHandle handle) {
    calibrationCompleteHandlers_.Remove(handle);
}

XnStatus TrackerUserNode::RegisterToCalibrationStart(XnModuleCalibrationStart handler, void* cookie,
                                                     XnCallbackHandle& handle) {
    return calibrationStartHandlers_.Add(handler, cookie, handle);
}

void TrackerUserNode::UnregisterFromCalibrationStart(XnCallbackHandle handle) {
    calibrationStartHandlers_.Remove(handle);
}

}  // namespace tracker_module
