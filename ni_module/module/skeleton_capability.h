#pragma once
// The part of OpenNI's skeleton capability that every user node of ours answers alike: the
// fifteen joints (ni_module/body_joint.h) and the profiles that choose among them, which joints
// are active, the joint-configuration and calibration handlers, smoothing, and calibration data
// (none kept); the users' skeleton states and requests through two calls a node answers. A user
// node derives from it and answers those, the positions and the pose. Safe from any thread
// where the node's answers are; handlers of the
// joint configuration are called on the thread that changes it, outside the class's lock.

#include <XnModuleCppInterface.h>

#include <array>
#include <mutex>

#include "ni_module/body_joint.h"
#include "ni_module/module/callback_list.h"
#include "ni_module/module/user_requests.h"

namespace ni_module {

// A calibration that did not succeed because the user was not seen whole.
inline constexpr XnCalibrationStatus kFailedCalibration = XN_CALIBRATION_STATUS_TORSO;

class SkeletonCapability : public virtual xn::ModuleSkeletonInterface {
public:
    SkeletonCapability();  // every joint active

    XnBool IsJointAvailable(XnSkeletonJoint joint) override;
    XnBool IsProfileAvailable(XnSkeletonProfile profile) override;
    XnStatus SetSkeletonProfile(XnSkeletonProfile profile) override;
    XnStatus SetJointActive(XnSkeletonJoint joint, XnBool active) override;
    XnBool IsJointActive(XnSkeletonJoint joint) override;
    XnStatus RegisterToJointConfigurationChange(XnModuleStateChangedHandler handler, void* cookie,
                                                XnCallbackHandle& handle) override;
    void UnregisterFromJointConfigurationChange(XnCallbackHandle handle) override;
    XnStatus EnumerateActiveJoints(XnSkeletonJoint* joints, XnUInt16& count) override;
    // The position, then the orientation, each as the node answers it.
    XnStatus GetSkeletonJoint(XnUserID user, XnSkeletonJoint joint,
                              XnSkeletonJointTransformation& transformation) override;
    // Orientations are not measured: the identity, for every user the node knows.
    XnStatus GetSkeletonJointOrientation(XnUserID user, XnSkeletonJoint joint,
                                         XnSkeletonJointOrientation& orientation) override;

    // Through UserIs and Change.
    XnBool IsTracking(XnUserID user) override;
    XnBool IsCalibrated(XnUserID user) override;
    XnBool IsCalibrating(XnUserID user) override;
    XnStatus RequestCalibration(XnUserID user, XnBool force) override;
    XnStatus AbortCalibration(XnUserID user) override;
    XnStatus StartTracking(XnUserID user) override;
    XnStatus StopTracking(XnUserID user) override;
    XnStatus Reset(XnUserID user) override;

    // No calibration data is kept, so none can be saved or loaded; clearing succeeds.
    XnStatus SaveCalibrationDataToFile(XnUserID user, const XnChar* fileName) override;
    XnStatus LoadCalibrationDataFromFile(XnUserID user, const XnChar* fileName) override;
    XnStatus SaveCalibrationData(XnUserID user, XnUInt32 slot) override;
    XnStatus LoadCalibrationData(XnUserID user, XnUInt32 slot) override;
    XnStatus ClearCalibrationData(XnUInt32 slot) override;
    XnBool IsCalibrationData(XnUInt32 slot) override;

    // Kept and checked (0 to 1); joints are delivered as they are made.
    XnStatus SetSmoothing(XnFloat factor) override;

    XnStatus RegisterCalibrationCallbacks(XnModuleCalibrationStart start,
                                          XnModuleCalibrationEnd end, void* cookie,
                                          XnCallbackHandle& handle) override;
    void UnregisterCalibrationCallbacks(XnCallbackHandle handle) override;
    // Progress handlers are accepted but never called: calibration reports start and end only.
    XnStatus RegisterToCalibrationInProgress(XnModuleCalibrationInProgress handler, void* cookie,
                                             XnCallbackHandle& handle) override;
    void UnregisterFromCalibrationInProgress(XnCallbackHandle handle) override;
    XnStatus RegisterToCalibrationComplete(XnModuleCalibrationComplete handler, void* cookie,
                                           XnCallbackHandle& handle) override;
    void UnregisterFromCalibrationComplete(XnCallbackHandle handle) override;
    XnStatus RegisterToCalibrationStart(XnModuleCalibrationStart handler, void* cookie,
                                        XnCallbackHandle& handle) override;
    void UnregisterFromCalibrationStart(XnCallbackHandle handle) override;

protected:
    // Whether the node delivers `user` now.
    virtual bool KnowsUser(XnUserID user) = 0;
    // Whether `user`'s skeleton is in `state`; false for a user the node does not know.
    virtual bool UserIs(XnUserID user, UserState state) = 0;
    // Makes the change (`force`: a calibration asked for at once, where the node can).
    virtual XnStatus Change(XnUserID user, UserChange change, bool force) = 0;

    // Calls the handlers of a calibration's start, and of its end: the end's status
    // XN_CALIBRATION_STATUS_OK for a success.
    void RaiseCalibrationStart(XnUserID user);
    void RaiseCalibrationEnd(XnUserID user, XnCalibrationStatus status);

private:
    template <typename First, typename Second>
    struct HandlerPair {
        First first;
        Second second;
    };

    std::mutex mutex_;  // the joint configuration and the smoothing
    std::array<bool, kJointNumberLimit> activeJoints_{};
    float smoothing_ = 0;

    StateHandlers jointConfigurationHandlers_;
    CallbackList<HandlerPair<XnModuleCalibrationStart, XnModuleCalibrationEnd>>
        calibrationHandlers_;
    CallbackList<XnModuleCalibrationStart> calibrationStartHandlers_;
    CallbackList<XnModuleCalibrationInProgress> calibrationProgressHandlers_;
    CallbackList<XnModuleCalibrationComplete> calibrationCompleteHandlers_;
};

}  // namespace ni_module
