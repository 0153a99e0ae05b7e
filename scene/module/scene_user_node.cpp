#include "scene/module/scene_user_node.h"

#include <algorithm>
#include <cstring>

#include "scene/camera_projection.h"
#include "scene/module/map_copy.h"

namespace scene_module {

SceneUserNode::SceneUserNode(std::shared_ptr<SharedScene> world)
    : SceneGenerator(std::move(world)) {
    world_->AddUserNode();
    Attach({});
}

SceneUserNode::~SceneUserNode() {
    Detach();
    world_->RemoveUserNode();
}

// Asked of the playing scene on each call, so the answer follows a switch to another scene file.
bool SceneUserNode::PoseDetectionOffered() const {
    return world_->WithPlayback(
        [](const scene::ScenePlayback& session) { return session.scene().sensor.pose_detection; });
}

XnBool SceneUserNode::IsCapabilitySupported(const XnChar* name) {
    if (std::strcmp(name, XN_CAPABILITY_SKELETON) == 0) {
        return TRUE;
    }
    if (std::strcmp(name, XN_CAPABILITY_POSE_DETECTION) == 0) {
        return PoseDetectionOffered();
    }
    return FALSE;
}

xn::ModulePoseDetectionInteface* SceneUserNode::GetPoseDetectionInteface() {
    // Null whenever IsCapabilitySupported denies pose detection, so the two answers agree for the
    // same scene.
    return PoseDetectionOffered() ? this : nullptr;
}

void SceneUserNode::ReadFrame(const scene::ScenePlayback& session) {
    const scene::SceneFrame& frame = session.depthFrame();
    const bool mirror = world_->Mirrored(MapKind::Depth);
    const scene::CameraProjection projection =
        session.renderer().ProjectionFor(frame.width, frame.height);
    std::lock_guard lock(stateMutex_);
    CopyMap(frame.labels.data(), labels_.Renew(frame.labels.size()), frame.width, frame.height, 1,
            mirror);
    labelsWidth_ = frame.width;
    labelsHeight_ = frame.height;
    labelsFps_ = session.scene().sensor.fps;

    users_.clear();
    for (int id : session.tracking().PresentUsers()) {
        const scene::FrameUser* scripted = session.FindUser(id);
        DeliveredUser user;
        user.id = static_cast<XnUserID>(id);
        if (scripted) {
            for (int slot = 0; slot < scene::kJointCount; ++slot) {
                const scene::Vec3& p = scripted->pose[slot];
                user.joints[slot] = XnPoint3D{mirror ? -p.x : p.x, p.y, p.z};
                user.confidence[slot] = scripted->confidence[slot];
            }
        }
        users_.push_back(user);
    }
    ComputeCentres(frame, projection, mirror);
}

// The centre of mass of a user: the mean of the user's labelled points in real-world
// coordinates; the origin when no pixel shows the user.
void SceneUserNode::ComputeCentres(const scene::SceneFrame& frame,
                                   const scene::CameraProjection& projection, bool mirror) {
    struct Sum {
        double x = 0, y = 0, z = 0;
        size_t count = 0;
    };
    std::map<XnLabel, Sum> sums;
    // Gives each delivered user an empty sum up front. The scan below only looks labels up, so
    // pixels of anyone not in users_ are skipped instead of adding an entry.
    for (const DeliveredUser& user : users_) {
        sums[static_cast<XnLabel>(user.id)];
    }
    // Neighbouring pixels often share a label, so the last sum found is kept to save a map lookup.
    // The pointer stays valid because the elements of a std::map do not move. An unknown label
    // leaves the kept pair as it was.
    Sum* last = nullptr;
    XnLabel lastLabel = 0;
    for (int y = 0; y < frame.height; ++y) {
        const size_t row = static_cast<size_t>(y) * frame.width;
        for (int x = 0; x < frame.width; ++x) {
            const XnLabel label = frame.labels[row + x];
            if (label == 0) {
                continue;
            }
            if (label != lastLabel || last == nullptr) {
                auto found = sums.find(label);
                if (found == sums.end()) {
                    continue;
                }
                last = &found->second;
                lastLabel = label;
            }
            const double z = frame.depth_mm[row + x];
            // Reverses the camera projection through the middle of the pixel, hence the 0.5. With
            // centreX 320 and focalX 500, pixel 419 at a depth of 2000 gives (419.5 - 320) / 500 *
            // 2000 = 398. Rows count downwards but real-world y points up, so the y line subtracts
            // the other way round.
            last->x += (x + 0.5 - projection.centreX()) / projection.focalX() * z;
            last->y += (projection.centreY() - (y + 0.5)) / projection.focalY() * z;
            last->z += z;
            ++last->count;
        }
    }
    for (DeliveredUser& user : users_) {
        const Sum& sum = sums[static_cast<XnLabel>(user.id)];
        user.centre = XnPoint3D{0, 0, 0};
        if (sum.count > 0) {
            // The scan used the unmirrored frame, so mirroring is applied once to the mean,
            // matching the sign change of the joints in ReadFrame.
            const double x = sum.x / sum.count;
            user.centre = XnPoint3D{static_cast<XnFloat>(mirror ? -x : x),
                                    static_cast<XnFloat>(sum.y / sum.count),
                                    static_cast<XnFloat>(sum.z / sum.count)};
        }
    }
}

// Runs after ReadFrame has stored the new frame, so handlers that query the node see the data
// belonging to it. Neither the world's lock nor stateMutex_ is held here, which lets a handler
// call back, for example with RequestCalibration when a new user appears.
void SceneUserNode::AfterNewFrame() {
    const std::vector<scene::UserEvent> events = world_->TakeUserEvents();
    if (events.empty()) {
        return;
    }
    // One copy of the name serves all events of this frame. It has to outlive the loop, because
    // pose handlers receive a raw pointer to its characters.
    const std::string poseName = world_->WithPlayback(
        [](const scene::ScenePlayback& session) { return session.scene().sensor.pose_name; });
    for (const scene::UserEvent& event : events) {
        RaiseEvent(event, poseName);
    }
}

void SceneUserNode::RaiseEvent(const scene::UserEvent& event, const std::string& poseName) {
    const XnUserID id = static_cast<XnUserID>(event.user);
    const char* pose = poseName.c_str();
    switch (event.kind) {
        case scene::UserEventKind::NewUser:
            RaiseNewUser(id);
            break;
        case scene::UserEventKind::LostUser:
            RaiseLostUser(id);
            break;
        case scene::UserEventKind::PoseDetected:
            poseHandlers_.Raise([&](const auto& h, void* c) { h.first(pose, id, c); });
            poseDetectedHandlers_.Raise([&](auto h, void* c) { h(pose, id, c); });
            break;
        case scene::UserEventKind::OutOfPose:
            poseHandlers_.Raise([&](const auto& h, void* c) { h.second(pose, id, c); });
            outOfPoseHandlers_.Raise([&](auto h, void* c) { h(pose, id, c); });
            break;
        case scene::UserEventKind::CalibrationStart:
            RaiseCalibrationStart(id);
            break;
        case scene::UserEventKind::CalibrationEnd:
            RaiseCalibrationEnd(id, event.success   ? XN_CALIBRATION_STATUS_OK
                                    : event.aborted ? XN_CALIBRATION_STATUS_MANUAL_ABORT
                                                    : ni_module::kFailedCalibration);
            break;
    }
}

// The caller must hold stateMutex_ and keep it while using the result, since ReadFrame empties and
// refills users_. An id that is not in the delivered frame gives null.
const SceneUserNode::DeliveredUser* SceneUserNode::FindDelivered(XnUserID user) const {
    for (const DeliveredUser& delivered : users_) {
        if (delivered.id == user) {
            return &delivered;
        }
    }
    return nullptr;
}

XnUInt16 SceneUserNode::GetNumberOfUsers() {
    std::lock_guard lock(stateMutex_);
    // Capped because a bare cast would wrap: 65536 users would be reported as 0.
    return static_cast<XnUInt16>(std::min<size_t>(users_.size(), 0xffff));
}

XnStatus SceneUserNode::GetUsers(XnUserID* users, XnUInt16& count) {
    std::lock_guard lock(stateMutex_);
    // As many as fit; a scene may have more users than a caller has room for.
    return ni_module::CopyUserIds(
        users_, [](const DeliveredUser& user) { return user.id; }, users, count);
}

XnStatus SceneUserNode::GetCoM(XnUserID user, XnPoint3D& com) {
    std::lock_guard lock(stateMutex_);
    const DeliveredUser* delivered = FindDelivered(user);
    if (!delivered) {
        return XN_STATUS_NO_SUCH_USER;
    }
    // A delivered user without a labelled pixel also succeeds, with the origin as its centre.
    com = delivered->centre;
    return XN_STATUS_OK;
}

XnStatus SceneUserNode::GetUserPixels(XnUserID user, XnSceneMetaData* metaData) {
    ni_module::LabelFrame frame;
    frame.timestamp = static_cast<XnUInt64>(world_->TimestampOfTick(frameTick_));
    std::lock_guard lock(stateMutex_);
    frame.width = static_cast<XnUInt32>(labelsWidth_);
    frame.height = static_cast<XnUInt32>(labelsHeight_);
    frame.fps = static_cast<XnUInt32>(labelsFps_);
    frame.frameId = static_cast<XnUInt32>(frameTick_ + 1);
    frame.isNew = newFrame_;
    return labels_.Deliver(user, FindDelivered(user) != nullptr, frame, metaData);
}

// Skeleton.

bool SceneUserNode::KnowsUser(XnUserID user) {
    std::lock_guard lock(stateMutex_);
    return FindDelivered(user) != nullptr;
}

XnStatus SceneUserNode::GetSkeletonJointPosition(XnUserID user, XnSkeletonJoint joint,
                                                 XnSkeletonJointPosition& position) {
    position = XnSkeletonJointPosition{};
    const bool tracking = IsTracking(user);
    const bool active = IsJointActive(joint);
    std::lock_guard lock(stateMutex_);
    const DeliveredUser* delivered = FindDelivered(user);
    if (!delivered) {
        return XN_STATUS_NO_SUCH_USER;
    }
    const auto modelled = scene::JointFromNumber(static_cast<int>(joint));
    if (!modelled) {
        return XN_STATUS_OK;  // a joint the skeleton does not have: no confidence
    }
    const int slot = scene::JointSlot(*modelled);
    position.position = delivered->joints[slot];
    position.fConfidence = tracking && active ? delivered->confidence[slot] : 0.0f;
    return XN_STATUS_OK;
}

bool SceneUserNode::UserIs(XnUserID user, ni_module::UserState state) {
    return world_->WithPlayback([&](const scene::ScenePlayback& session) {
        return ni_module::UserIn(session.tracking(), static_cast<int>(user), state);
    });
}

XnStatus SceneUserNode::Change(XnUserID user, ni_module::UserChange change, bool force) {
    return world_->WithPlayback([&](scene::ScenePlayback& session) {
        return ni_module::ChangeUserOf(session.tracking(), static_cast<int>(user), change, force);
    });
}

// A client that gets TRUE is to detect the pose named by GetCalibrationPose before it asks for
// calibration.
XnBool SceneUserNode::NeedPoseForCalibration() {
    return world_->WithPlayback(
        [](const scene::ScenePlayback& session) { return session.scene().sensor.pose_required; });
}

XnStatus SceneUserNode::GetCalibrationPose(XnChar* pose) {
    if (pose == nullptr) {
        return XN_STATUS_NULL_OUTPUT_PTR;
    }
    // The name has at most 19 characters (the parser sees to it): callers' 20-byte buffers fit.
    const std::string name = world_->WithPlayback(
        [](const scene::ScenePlayback& session) { return session.scene().sensor.pose_name; });
    // The extra byte takes the terminator along.
    std::memcpy(pose, name.c_str(), name.size() + 1);
    return XN_STATUS_OK;
}

// Pose detection.

XnUInt32 SceneUserNode::GetNumberOfPoses() {
    // A scene names a single pose, so GetAllAvailablePoses fills only poses[0].
    return 1;
}

XnStatus SceneUserNode::GetAvailablePoses(XnChar** poses, XnUInt32& count) {
    // This form carries no buffer length, so the buffer is taken to hold XN_MAX_NAME_LENGTH bytes.
    return GetAllAvailablePoses(poses, XN_MAX_NAME_LENGTH, count);
}

XnStatus SceneUserNode::GetAllAvailablePoses(XnChar** poses, XnUInt32 nameLength, XnUInt32& count) {
    // On entry count is the number of buffers in poses. All checks come before the copy, so a
    // failing call writes neither a name nor count.
    if (count < 1) {
        return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
    }
    if (poses == nullptr || poses[0] == nullptr) {
        return XN_STATUS_NULL_OUTPUT_PTR;
    }
    const std::string name = world_->WithPlayback(
        [](const scene::ScenePlayback& session) { return session.scene().sensor.pose_name; });
    // The terminator needs room too: a name of three letters requires a nameLength of at least 4.
    if (name.size() + 1 > nameLength) {
        return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
    }
    std::memcpy(poses[0], name.c_str(), name.size() + 1);
    count = 1;
    return XN_STATUS_OK;
}

XnStatus SceneUserNode::StartPoseDetection(const XnChar* pose, XnUserID user) {
    return ni_module::StatusOfRequest(world_->WithPlayback([&](scene::ScenePlayback& session) {
        return session.tracking().StartPoseDetection(static_cast<int>(user), pose);
    }));
}

XnStatus SceneUserNode::StopPoseDetection(XnUserID user) {
    return ni_module::StatusOfRequest(world_->WithPlayback([&](scene::ScenePlayback& session) {
        return session.tracking().StopPoseDetection(static_cast<int>(user));
    }));
}

XnStatus SceneUserNode::StopSinglePoseDetection(XnUserID user, const XnChar* pose) {
    return ni_module::StatusOfRequest(world_->WithPlayback([&](scene::ScenePlayback& session) {
        if (pose == nullptr || session.scene().sensor.pose_name != pose) {
            return scene::TrackingStatus::WrongPose;
        }
        return session.tracking().StopPoseDetection(static_cast<int>(user));
    }));
}

XnStatus SceneUserNode::RegisterToPoseDetectionCallbacks(XnModulePoseDetectionCallback start,
                                                         XnModulePoseDetectionCallback end,
                                                         void* cookie, XnCallbackHandle& handle) {
    // As with calibration, the order is fixed by RaiseEvent: start is called for PoseDetected, end
    // for OutOfPose.
    return poseHandlers_.Add({start, end}, cookie, handle);
}

void SceneUserNode::UnregisterFromPoseDetectionCallbacks(XnCallbackHandle handle) {
    poseHandlers_.Remove(handle);
}

XnStatus SceneUserNode::RegisterToPoseDetectionInProgress(
    XnModulePoseDetectionInProgressCallback handler, void* cookie, XnCallbackHandle& handle) {
    return poseProgressHandlers_.Add(handler, cookie, handle);
}

void SceneUserNode::UnregisterFromPoseDetectionInProgress(XnCallbackHandle handle) {
    poseProgressHandlers_.Remove(handle);
}

XnStatus SceneUserNode::RegisterToPoseDetected(XnModulePoseDetectionCallback handler, void* cookie,
                                               XnCallbackHandle& handle) {
    return poseDetectedHandlers_.Add(handler, cookie, handle);
}

XnStatus SceneUserNode::RegisterToOutOfPose(XnModulePoseDetectionCallback handler, void* cookie,
                                            XnCallbackHandle& handle) {
    return outOfPoseHandlers_.Add(handler, cookie, handle);
}

// A handle belongs to the list that issued it, so one from RegisterToPoseDetected has to come back
// here and not to UnregisterFromOutOfPose or UnregisterFromPoseDetectionCallbacks.
void SceneUserNode::UnregisterFromPoseDetected(XnCallbackHandle handle) {
    poseDetectedHandlers_.Remove(handle);
}

void SceneUserNode::UnregisterFromOutOfPose(XnCallbackHandle handle) {
    outOfPoseHandlers_.Remove(handle);
}

}  // namespace scene_module
