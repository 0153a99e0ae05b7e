#include "tracker/module/tracker_user_node.h"

#include <XnOpenNI.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tracker_module {
namespace {

using ni_module::RaiseStateChanged;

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

TrackerUserNode::TrackerUserNode(XnNodeHandle depth) : depth_(depth) {}

TrackerUserNode::~TrackerUserNode() {
    // The handle is null when Init was never called. Otherwise the registration has to go before
    // the object does, since the depth node holds `this` as the callback's cookie.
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

// Only passes the signal on: no depth is read and no lock taken here. The frame is processed when
// UpdateData is called.
void XN_CALLBACK_TYPE TrackerUserNode::OnDepthNewData(XnNodeHandle, void* self) {
    // A new depth frame is new data for this node too.
    RaiseStateChanged(static_cast<TrackerUserNode*>(self)->newData_);
}

// Compares the name's text, not its pointer, so the name must not be null. Every capability but
// the skeleton is answered with false.
XnBool TrackerUserNode::IsCapabilitySupported(const XnChar* name) {
    return std::strcmp(name, XN_CAPABILITY_SKELETON) == 0;
}

// Generator.

XnStatus TrackerUserNode::StartGenerating() {
    // Starting twice is accepted, but listeners hear of the change only once.
    if (!generating_) {
        generating_ = true;
        RaiseStateChanged(generationChanged_);
    }
    return XN_STATUS_OK;
}

// Stopping keeps the last frame's labels, users and timestamp in place; UpdateData just takes no
// further frames.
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

// There is new data when the depth node has a frame waiting, or when it has already moved on to a
// frame this node has not processed. For example, with the depth node at frame 8 and frameId_ at
// 7, the answer is true even if the depth node itself has nothing newer, and the timestamp is that
// of frame 8.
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
        std::copy(labels.begin(), labels.end(), labels_.Renew(labels.size()));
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
            RaiseNewUser(id);
            break;
        case Kind::LostUser:
            RaiseLostUser(id);
            break;
        case Kind::CalibrationStart:
            RaiseCalibrationStart(id);
            break;
        case Kind::CalibrationEnd:
            RaiseCalibrationEnd(
                id, event.success ? XN_CALIBRATION_STATUS_OK : ni_module::kFailedCalibration);
            break;
    }
}

// The time of the depth frame last processed, which can be older than the depth node's current
// one; 0 before the first.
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
    return ni_module::CopyUserIds(
        tracker_.Users(), [](uint16_t id) { return XnUserID{id}; }, users, count);
}

XnStatus TrackerUserNode::GetCoM(XnUserID user, XnPoint3D& com) {
    std::lock_guard lock(mutex_);
    const auto centre = tracker_.CentreOfMass(static_cast<uint16_t>(user));
    // The tracker was asked with the id cut to 16 bits, so 0x10001 would find user 1. The range
    // test throws such a match away before `com` is written.
    if (!centre || user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    com = XnPoint3D{centre->x, centre->y, centre->z};
    return XN_STATUS_OK;
}

XnStatus TrackerUserNode::GetUserPixels(XnUserID user, XnSceneMetaData* metaData) {
    std::lock_guard lock(mutex_);
    const ni_module::LabelFrame frame{mode_.nXRes, mode_.nYRes, mode_.nFPS,
                                      timestamp_,  frameId_,    newFrame_};
    const bool known = user <= 0xffff && tracker_.CentreOfMass(static_cast<uint16_t>(user));
    return labels_.Deliver(user, known, frame, metaData);
}

// Skeleton.

bool TrackerUserNode::KnowsUser(XnUserID user) {
    std::lock_guard lock(mutex_);
    return user <= 0xffff && tracker_.CentreOfMass(static_cast<uint16_t>(user));
}

XnStatus TrackerUserNode::GetSkeletonJointPosition(XnUserID user, XnSkeletonJoint joint,
                                                   XnSkeletonJointPosition& position) {
    position = XnSkeletonJointPosition{};
    const bool active = IsJointActive(joint);
    std::lock_guard lock(mutex_);
    if (user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    const auto estimate = tracker_.Joint(static_cast<uint16_t>(user), static_cast<int>(joint));
    if (!estimate) {
        return XN_STATUS_NO_SUCH_USER;
    }
    position.position = XnPoint3D{estimate->position.x, estimate->position.y, estimate->position.z};
    position.fConfidence = active ? estimate->confidence : 0.0f;
    return XN_STATUS_OK;
}

bool TrackerUserNode::UserIs(XnUserID user, ni_module::UserState state) {
    std::lock_guard lock(mutex_);
    return user <= 0xffff && ni_module::UserIn(tracker_, static_cast<uint16_t>(user), state);
}

XnStatus TrackerUserNode::Change(XnUserID user, ni_module::UserChange change, bool force) {
    std::lock_guard lock(mutex_);
    if (user > 0xffff) {
        return XN_STATUS_NO_SUCH_USER;
    }
    return ni_module::ChangeUserOf(tracker_, static_cast<uint16_t>(user), change, force);
}

XnStatus TrackerUserNode::GetCalibrationPose(XnChar* pose) {
    if (pose == nullptr) {
        return XN_STATUS_NULL_OUTPUT_PTR;
    }
    // An empty name agrees with NeedPoseForCalibration, which answers FALSE. One character is
    // written, so a buffer of any size will do.
    pose[0] = '\0';  // none is needed
    return XN_STATUS_OK;
}

}  // namespace tracker_module
