/*
 * Declares a node that keeps the results of the last processed depth frame and answers OpenNI's
 * queries from them. UpdateData is the one method that replaces the frame's data; the skeleton
 * requests change the tracker between updates. Both sides meet at mutex_, while the handler lists
 * stay outside it so that handlers can call back into the node. The order of use is constructor,
 * Init, registration of handlers and StartGenerating, then updates.
 */
#pragma once
// The user generator over a depth node: it reads the depth node's map at each update that
// brings a new depth frame, runs the tracker on it and raises the frame's events (new and
// lost users, calibration start and end) from inside the update, on the thread that waits.
// It offers the skeleton capability (the fifteen joints; calibration needs no pose) and no
// pose detection. Queries may come from any thread.

#include <XnModuleCppInterface.h>

#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "scene/module/callback_list.h"
#include "tracker/depth_tracker.h"

namespace tracker_module {

using scene_module::CallbackList;
using StateHandlers = CallbackList<XnModuleStateChangedHandler>;

// One object is both the generator and its skeleton capability, so the two share the tracker and
// the lock without further wiring.
class TrackerUserNode : public virtual xn::ModuleUserGenerator,
                        public virtual xn::ModuleSkeletonInterface {
public:
    // `depth` is the node OpenNI built this one on; it outlives this node.
    explicit TrackerUserNode(XnNodeHandle depth);
    // Ends the registration made by Init, so the depth node has to be alive still.
    ~TrackerUserNode() override;
    // Registers with the depth node; call once before handing the node to OpenNI.
    XnStatus Init();

    XnBool IsCapabilitySupported(const XnChar* name) override;

    // Generator.
    XnStatus StartGenerating() override;
    XnBool IsGenerating() override { return generating_; }
    void StopGenerating() override;
    XnStatus RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler, void* cookie,
                                               XnCallbackHandle& handle) override;
    void UnregisterFromGenerationRunningChange(XnCallbackHandle handle) override;
    XnStatus RegisterToNewDataAvailable(XnModuleStateChangedHandler handler, void* cookie,
                                        XnCallbackHandle& handle) override;
    void UnregisterFromNewDataAvailable(XnCallbackHandle handle) override;
    // Sets `timestamp` whether or not there is new data.
    XnBool IsNewDataAvailable(XnUInt64& timestamp) override;
    // Runs the user and calibration handlers before it returns, so a slow handler delays the whole
    // update.
    XnStatus UpdateData() override;
    // No data is offered through the generic generator interface; labels are fetched with
    // GetUserPixels.
    XnUInt32 GetDataSize() override { return 0; }
    XnUInt64 GetTimestamp() override;
    XnUInt32 GetFrameID() override;

    // User generator.
    XnUInt16 GetNumberOfUsers() override;
    XnStatus GetUsers(XnUserID* users, XnUInt16& count) override;
    XnStatus GetCoM(XnUserID user, XnPoint3D& com) override;
    // User 0 stands for all users. The pointer put into `scene` belongs to this node, so copy the
    // pixels to keep them past the next update.
    XnStatus GetUserPixels(XnUserID user, XnSceneMetaData* scene) override;
    XnStatus RegisterUserCallbacks(XnModuleUserHandler newUser, XnModuleUserHandler lostUser,
                                   void* cookie, XnCallbackHandle& handle) override;
    void UnregisterUserCallbacks(XnCallbackHandle handle) override;
    // Returns this same object, so the caller must not delete it and must not use it after the
    // node is gone.
    xn::ModuleSkeletonInterface* GetSkeletonInterface() override { return this; }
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
    // `count` goes in as the room in `joints` and comes out as the number filled.
    XnStatus EnumerateActiveJoints(XnSkeletonJoint* joints, XnUInt16& count) override;
    XnStatus GetSkeletonJoint(XnUserID user, XnSkeletonJoint joint,
                              XnSkeletonJointTransformation& transformation) override;
    XnStatus GetSkeletonJointPosition(XnUserID user, XnSkeletonJoint joint,
                                      XnSkeletonJointPosition& position) override;
    // Gives the identity with confidence 0 for every joint, and fails only for an unknown user.
    XnStatus GetSkeletonJointOrientation(XnUserID user, XnSkeletonJoint joint,
                                         XnSkeletonJointOrientation& orientation) override;
    XnBool IsTracking(XnUserID user) override;
    XnBool IsCalibrated(XnUserID user) override;
    XnBool IsCalibrating(XnUserID user) override;
    XnStatus RequestCalibration(XnUserID user, XnBool force) override;
    // As with the other calls that take a user, an id above 0xffff gives XN_STATUS_NO_SUCH_USER
    // without reaching the tracker.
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
    // Lets a client request calibration as soon as a user appears, with no pose detection in
    // between.
    XnBool NeedPoseForCalibration() override { return FALSE; }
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

private:
    // Two handlers registered in one call share a cookie and a handle, so they are stored and
    // removed as one entry.
    template <typename First, typename Second>
    struct HandlerPair {
        First first;
        Second second;
    };

    // Static because OpenNI takes a plain function pointer; `self` is the node that Init passed as
    // the cookie.
    static void XN_CALLBACK_TYPE OnDepthNewData(XnNodeHandle, void* self);
    // Call without mutex_ held, as the handlers may query the node.
    void RaiseEvent(const tracker::TrackerEvent& event);

    XnNodeHandle depth_;
    // Null until Init registers; the destructor goes by this to know whether there is something to
    // undo.
    XnCallbackHandle depthNewData_ = nullptr;
    bool generating_ = false;

    mutable std::mutex mutex_;  // the tracker, the delivered frame and the joint configuration
    tracker::DepthTracker tracker_;
    // The node's own copy of the tracker's labels, one for each pixel, 0 where there is no user.
    // Kept apart from the tracker so that pointers handed out do not depend on its buffers.
    std::vector<XnLabel> labels_;
    // Holds maps of the current frame only; each new frame empties it.
    std::map<XnUserID, std::vector<XnLabel>> singleUserLabels_;  // built on request
    // The depth mode at the time of the stored frame, which gives labels_ its width and height
    // even if the depth node changes mode later.
    XnMapOutputMode mode_{};
    XnUInt32 frameId_ = 0;  // the depth frame the data shows; 0 before the first
    XnUInt64 timestamp_ = 0;
    // True only when the latest update took a new frame.
    bool newFrame_ = false;
    // Indexed by joint number. It governs the confidence reported and the joints listed, and is
    // not passed to the tracker.
    std::array<bool, tracker::kJointNumberLimit> activeJoints_{};
    float smoothing_ = 0;

    // newData_ is raised by the depth node's signal, the other two by calls that change this
    // node's state.
    StateHandlers newData_, generationChanged_, jointConfigurationHandlers_;
    CallbackList<HandlerPair<XnModuleUserHandler, XnModuleUserHandler>> userHandlers_;
    CallbackList<XnModuleUserHandler> exitHandlers_, reEnterHandlers_;
    CallbackList<HandlerPair<XnModuleCalibrationStart, XnModuleCalibrationEnd>>
        calibrationHandlers_;
    CallbackList<XnModuleCalibrationStart> calibrationStartHandlers_;
    CallbackList<XnModuleCalibrationInProgress> calibrationProgressHandlers_;
    CallbackList<XnModuleCalibrationComplete> calibrationCompleteHandlers_;
};

}  // namespace tracker_module
