#pragma once
// The user node: the scene's users with their label map, centres of mass, skeletons (the
// fifteen joints of every profile OpenNI names) and, where the scene asks for a calibration
// pose, pose detection. Events are raised from inside UpdateData, on the thread that waits.
//
// Labels, joints and centres of mass follow the depth node's mirroring. Joint orientations
// are not modelled (confidence 0). Handlers for calibration or pose progress, user exit and
// re-entry are accepted but never called: scene users are in view from entry to exit.

#include <XnModuleCppInterface.h>

#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "ni_module/module/skeleton_capability.h"
#include "ni_module/module/user_node_parts.h"
#include "scene/camera_projection.h"
#include "scene/module/scene_generator.h"
#include "scene/skeleton_joint.h"

namespace scene_module {

class SceneUserNode : public SceneGenerator<xn::ModuleUserGenerator>,
                      public ni_module::UserEvents,
                      public ni_module::SkeletonCapability,
                      public virtual xn::ModulePoseDetectionInteface {
public:
    // SharedScene queues user events only while its count of user nodes is above zero. A node that
    // wants events therefore depends on AddUserNode, and on a matching RemoveUserNode at the end
    // of its life so that the queue is dropped with the last such node.
    explicit SceneUserNode(std::shared_ptr<SharedScene> world);
    ~SceneUserNode() override;

    XnBool IsCapabilitySupported(const XnChar* name) override;

    // User generator.
    XnUInt32 GetDataSize() override { return 0; }
    XnUInt16 GetNumberOfUsers() override;
    XnStatus GetUsers(XnUserID* users, XnUInt16& count) override;
    XnStatus GetCoM(XnUserID user, XnPoint3D& com) override;
    XnStatus GetUserPixels(XnUserID user, XnSceneMetaData* scene) override;
    xn::ModuleSkeletonInterface* GetSkeletonInterface() override { return this; }
    xn::ModulePoseDetectionInteface* GetPoseDetectionInteface() override;

    // Skeleton.
    XnStatus GetSkeletonJointPosition(XnUserID user, XnSkeletonJoint joint,
                                      XnSkeletonJointPosition& position) override;
    XnBool NeedPoseForCalibration() override;
    XnStatus GetCalibrationPose(XnChar* pose) override;

    // Pose detection.
    XnUInt32 GetNumberOfPoses() override;
    XnStatus GetAvailablePoses(XnChar** poses, XnUInt32& count) override;
    XnStatus GetAllAvailablePoses(XnChar** poses, XnUInt32 nameLength, XnUInt32& count) override;
    XnStatus StartPoseDetection(const XnChar* pose, XnUserID user) override;
    XnStatus StopPoseDetection(XnUserID user) override;
    XnStatus StopSinglePoseDetection(XnUserID user, const XnChar* pose) override;
    XnStatus RegisterToPoseDetectionCallbacks(XnModulePoseDetectionCallback start,
                                              XnModulePoseDetectionCallback end, void* cookie,
                                              XnCallbackHandle& handle) override;
    void UnregisterFromPoseDetectionCallbacks(XnCallbackHandle handle) override;
    XnStatus RegisterToPoseDetectionInProgress(XnModulePoseDetectionInProgressCallback handler,
                                               void* cookie, XnCallbackHandle& handle) override;
    void UnregisterFromPoseDetectionInProgress(XnCallbackHandle handle) override;
    XnStatus RegisterToPoseDetected(XnModulePoseDetectionCallback handler, void* cookie,
                                    XnCallbackHandle& handle) override;
    XnStatus RegisterToOutOfPose(XnModulePoseDetectionCallback handler, void* cookie,
                                 XnCallbackHandle& handle) override;
    void UnregisterFromPoseDetected(XnCallbackHandle handle) override;
    void UnregisterFromOutOfPose(XnCallbackHandle handle) override;

private:
    // Holds two callbacks that were registered in one call under one cookie and one handle.
    // Keeping them in a single list entry means that unregistering the handle removes both
    // together and cannot leave half a pair behind.
    template <typename First, typename Second>
    struct HandlerPair {
        First first;
        Second second;
    };

    // A user as the node delivered it: joints already mirrored like the depth map.
    struct DeliveredUser {
        // The defaults matter: a fresh entry has every joint at the origin with confidence 0, so a
        // joint that was never filled in reads as unknown and not as a real position.
        XnUserID id = 0;
        // Shares its index with confidence below: entry i of both arrays describes the same joint,
        // so they have to be filled and read together.
        std::array<XnPoint3D, scene::kJointCount> joints{};
        std::array<float, scene::kJointCount> confidence{};
        XnPoint3D centre{0, 0, 0};
    };

    bool KnowsUser(XnUserID user) override;
    bool UserIs(XnUserID user, ni_module::UserState state) override;
    XnStatus Change(XnUserID user, ni_module::UserChange change, bool force) override;
    void ReadFrame(const scene::ScenePlayback& session) override;
    void AfterNewFrame() override;
    void ComputeCentres(const scene::SceneFrame& frame, const scene::CameraProjection& projection,
                        bool mirror);  // under stateMutex_
    void RaiseEvent(const scene::UserEvent& event, const std::string& poseName);
    const DeliveredUser* FindDelivered(XnUserID user) const;  // under stateMutex_
    bool PoseDetectionOffered() const;

    mutable std::mutex stateMutex_;  // the delivered frame
    std::vector<DeliveredUser> users_;
    ni_module::UserLabelMap labels_;
    int labelsWidth_ = 0, labelsHeight_ = 0, labelsFps_ = 0;

    // Start of pose comes first and end of pose second, again with one type for both. Handlers
    // registered singly are kept apart in poseDetectedHandlers_ and outOfPoseHandlers_.
    CallbackList<HandlerPair<XnModulePoseDetectionCallback, XnModulePoseDetectionCallback>>
        poseHandlers_;
    CallbackList<XnModulePoseDetectionInProgressCallback> poseProgressHandlers_;
    CallbackList<XnModulePoseDetectionCallback> poseDetectedHandlers_, outOfPoseHandlers_;
};

}  // namespace scene_module
