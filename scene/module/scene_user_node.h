/*
 * Serves users, skeletons and poses from one object that keeps its own copy of the last delivered
 * frame. ReadFrame takes that copy out of the playback, AfterNewFrame is the step that follows a
 * new frame, and queries between updates are answered from the copy. One mutex guards the copy
 * together with the joint configuration, so a query cannot see half of one frame and half of the
 * next. Handlers are held in lists beside that state, and registering one yields the handle that
 * later removes it.
 */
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

#include "scene/camera_projection.h"
#include "scene/module/scene_generator.h"
#include "scene/skeleton_joint.h"

namespace scene_module {

class SceneUserNode : public SceneGenerator<xn::ModuleUserGenerator>,
                      public virtual xn::ModuleSkeletonInterface,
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
    XnStatus RegisterUserCallbacks(XnModuleUserHandler newUser, XnModuleUserHandler lostUser,
                                   void* cookie, XnCallbackHandle& handle) override;
    void UnregisterUserCallbacks(XnCallbackHandle handle) override;
    // The interface is this same object, offered without any condition on the scene. The pointer
    // has no lifetime of its own: it dangles once the node is destroyed, and the caller must not
    // delete it.
    xn::ModuleSkeletonInterface* GetSkeletonInterface() override { return this; }
    xn::ModulePoseDetectionInteface* GetPoseDetectionInteface() override;
    XnStatus RegisterToUserExit(XnModuleUserHandler handler, void* cookie,
                                XnCallbackHandle& handle) override;
    void UnregisterFromUserExit(XnCallbackHandle handle) override;
    XnStatus RegisterToUserReEnter(XnModuleUserHandler handler, void* cookie,
                                   XnCallbackHandle& handle) override;
    void UnregisterFromUserReEnter(XnCallbackHandle handle) override;

    // Skeleton.
    XnBool IsJointAvailable(XnSkeletonJoint joint) override;
    XnBool IsProfileAvailable(XnSkeletonProfile profile) override;
    XnStatus SetSkeletonProfile(XnSkeletonProfile profile) override;
    XnStatus SetJointActive(XnSkeletonJoint joint, XnBool active) override;
    XnBool IsJointActive(XnSkeletonJoint joint) override;
    XnStatus RegisterToJointConfigurationChange(XnModuleStateChangedHandler handler, void* cookie,
                                                XnCallbackHandle& handle) override;
    void UnregisterFromJointConfigurationChange(XnCallbackHandle handle) override;
    XnStatus EnumerateActiveJoints(XnSkeletonJoint* joints, XnUInt16& count) override;
    XnStatus GetSkeletonJoint(XnUserID user, XnSkeletonJoint joint,
                              XnSkeletonJointTransformation& transformation) override;
    XnStatus GetSkeletonJointPosition(XnUserID user, XnSkeletonJoint joint,
                                      XnSkeletonJointPosition& position) override;
    XnStatus GetSkeletonJointOrientation(XnUserID user, XnSkeletonJoint joint,
                                         XnSkeletonJointOrientation& orientation) override;
    XnBool IsTracking(XnUserID user) override;
    XnBool IsCalibrated(XnUserID user) override;
    XnBool IsCalibrating(XnUserID user) override;
    XnStatus RequestCalibration(XnUserID user, XnBool force) override;
    XnStatus AbortCalibration(XnUserID user) override;
    XnStatus SaveCalibrationDataToFile(XnUserID user, const XnChar* fileName) override;
    XnStatus LoadCalibrationDataFromFile(XnUserID user, const XnChar* fileName) override;
    XnStatus SaveCalibrationData(XnUserID user, XnUInt32 slot) override;
    XnStatus LoadCalibrationData(XnUserID user, XnUInt32 slot) override;
    XnStatus ClearCalibrationData(XnUInt32 slot) override;
    XnBool IsCalibrationData(XnUInt32 slot) override;
    XnStatus StartTracking(XnUserID user) override;
    XnStatus StopTracking(XnUserID user) override;
    XnStatus Reset(XnUserID user) override;
    XnBool NeedPoseForCalibration() override;
    XnStatus GetCalibrationPose(XnChar* pose) override;
    XnStatus SetSmoothing(XnFloat factor) override;
    XnStatus RegisterCalibrationCallbacks(XnModuleCalibrationStart start,
                                          XnModuleCalibrationEnd end, void* cookie,
                                          XnCallbackHandle& handle) override;
    void UnregisterCalibrationCallbacks(XnCallbackHandle handle) override;
    XnStatus RegisterToCalibrationInProgress(XnModuleCalibrationInProgress handler, void* cookie,
                                             XnCallbackHandle& handle) override;
    void UnregisterFromCalibrationInProgress(XnCallbackHandle handle) override;
    XnStatus RegisterToCalibrationComplete(XnModuleCalibrationComplete handler, void* cookie,
                                           XnCallbackHandle& handle) override;
    void UnregisterFromCalibrationComplete(XnCallbackHandle handle) override;
    XnStatus RegisterToCalibrationStart(XnModuleCalibrationStart handler, void* cookie,
                                        XnCallbackHandle& handle) override;
    void UnregisterFromCalibrationStart(XnCallbackHandle handle) override;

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

    // The playback reference is good only during the call. SharedScene may advance the playback or
    // replace it with another scene afterwards, so whatever later queries need has to be copied
    // here.
    void ReadFrame(const scene::ScenePlayback& session) override;
    // Receives no playback, so it has to work from what ReadFrame kept and from the event queue of
    // the shared scene.
    void AfterNewFrame() override;
    // Mirroring comes in as a value because SharedScene::SetMirrored can flip the flag at any
    // moment without waiting for an update. Reading the flag once per frame and passing it on
    // keeps centres, joints and labels on the same side.
    void ComputeCentres(const scene::SceneFrame& frame, const scene::CameraProjection& projection,
                        bool mirror);  // under stateMutex_
    // Handlers may call back into the node, and stateMutex_ is not recursive, so it must not be
    // held while they run: a query that locks it on the same thread would never return.
    void RaiseEvent(const scene::UserEvent& event, const std::string& poseName);
    // The result points into users_, so the caller needs the lock for as long as it uses the
    // pointer and not just for the call. The next frame may refill or reallocate the vector.
    const DeliveredUser* FindDelivered(XnUserID user) const;  // under stateMutex_
    bool PoseDetectionOffered() const;

    // Mutable so that const methods can lock it too.
    mutable std::mutex stateMutex_;  // the delivered frame and the joint configuration
    std::vector<DeliveredUser> users_;
    std::vector<XnLabel> labels_;
    // These describe the layout of labels_ and must change in the same locked step as the vector,
    // or an index computed from the new width would address the old map. All three are zero until
    // a frame has been read.
    int labelsWidth_ = 0, labelsHeight_ = 0, labelsFps_ = 0;
    // Derived from labels_, so an entry is stale as soon as the labels change. A std::map does not
    // move its elements on insertion, so building the map of one user leaves the buffer of another
    // where it was.
    std::map<XnUserID, std::vector<XnLabel>> singleUserLabels_;  // built on request
    // Sized by a different constant than the arrays in DeliveredUser, so a joint number has to be
    // checked against the bound of the array it is used with. No joint is active until one is
    // switched on.
    std::array<bool, scene::kJointNumberLimit> activeJoints_{};
    float smoothing_ = 0;

    // First is the handler for new users and second the one for lost users. Both have the same
    // type, so swapping them would compile without complaint.
    CallbackList<HandlerPair<XnModuleUserHandler, XnModuleUserHandler>> userHandlers_;
    CallbackList<XnModuleUserHandler> exitHandlers_, reEnterHandlers_;
    StateHandlers jointConfigurationHandlers_;
    // A start handler can live here as half of a pair or alone in calibrationStartHandlers_,
    // depending on how it was registered. A handle belongs to the list that issued it and has to
    // go back through the matching unregister method.
    CallbackList<HandlerPair<XnModuleCalibrationStart, XnModuleCalibrationEnd>>
        calibrationHandlers_;
    CallbackList<XnModuleCalibrationStart> calibrationStartHandlers_;
    CallbackList<XnModuleCalibrationInProgress> calibrationProgressHandlers_;
    CallbackList<XnModuleCalibrationComplete> calibrationCompleteHandlers_;
    // Start of pose comes first and end of pose second, again with one type for both. Handlers
    // registered singly are kept apart in poseDetectedHandlers_ and outOfPoseHandlers_.
    CallbackList<HandlerPair<XnModulePoseDetectionCallback, XnModulePoseDetectionCallback>>
        poseHandlers_;
    CallbackList<XnModulePoseDetectionInProgressCallback> poseProgressHandlers_;
    CallbackList<XnModulePoseDetectionCallback> poseDetectedHandlers_, outOfPoseHandlers_;
};

}  // namespace scene_module
