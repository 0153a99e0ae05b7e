#include "ni_module/module/skeleton_capability.h"

#include "ni_module/module/skeleton_profile.h"

namespace ni_module {

// The joint table speaks OpenNI's numbers: a module hands its joints on without a table.
static_assert(static_cast<int>(BodyJoint::Head) == XN_SKEL_HEAD &&
              static_cast<int>(BodyJoint::Neck) == XN_SKEL_NECK &&
              static_cast<int>(BodyJoint::Torso) == XN_SKEL_TORSO &&
              static_cast<int>(BodyJoint::LeftShoulder) == XN_SKEL_LEFT_SHOULDER &&
              static_cast<int>(BodyJoint::LeftElbow) == XN_SKEL_LEFT_ELBOW &&
              static_cast<int>(BodyJoint::LeftHand) == XN_SKEL_LEFT_HAND &&
              static_cast<int>(BodyJoint::RightShoulder) == XN_SKEL_RIGHT_SHOULDER &&
              static_cast<int>(BodyJoint::RightElbow) == XN_SKEL_RIGHT_ELBOW &&
              static_cast<int>(BodyJoint::RightHand) == XN_SKEL_RIGHT_HAND &&
              static_cast<int>(BodyJoint::LeftHip) == XN_SKEL_LEFT_HIP &&
              static_cast<int>(BodyJoint::LeftKnee) == XN_SKEL_LEFT_KNEE &&
              static_cast<int>(BodyJoint::LeftFoot) == XN_SKEL_LEFT_FOOT &&
              static_cast<int>(BodyJoint::RightHip) == XN_SKEL_RIGHT_HIP &&
              static_cast<int>(BodyJoint::RightKnee) == XN_SKEL_RIGHT_KNEE &&
              static_cast<int>(BodyJoint::RightFoot) == XN_SKEL_RIGHT_FOOT &&
              kJointNumberLimit == XN_SKEL_RIGHT_FOOT + 1);

SkeletonCapability::SkeletonCapability() {
    for (BodyJoint joint : kBodyJoints) {
        activeJoints_[static_cast<int>(joint)] = true;
    }
}

XnBool SkeletonCapability::IsJointAvailable(XnSkeletonJoint joint) {
    return IsBodyJoint(static_cast<int>(joint));
}

XnBool SkeletonCapability::IsProfileAvailable(XnSkeletonProfile profile) {
    return IsSkeletonProfile(profile);
}

XnStatus SkeletonCapability::SetSkeletonProfile(XnSkeletonProfile profile) {
    if (!IsProfileAvailable(profile)) {
        return XN_STATUS_BAD_PARAM;
    }
    {
        std::lock_guard lock(mutex_);
        activeJoints_.fill(false);
        for (BodyJoint joint : kBodyJoints) {
            activeJoints_[static_cast<int>(joint)] =
                JointInProfile(profile, static_cast<XnSkeletonJoint>(joint));
        }
    }
    RaiseStateChanged(jointConfigurationHandlers_);
    return XN_STATUS_OK;
}

XnStatus SkeletonCapability::SetJointActive(XnSkeletonJoint joint, XnBool active) {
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

XnBool SkeletonCapability::IsJointActive(XnSkeletonJoint joint) {
    if (!IsJointAvailable(joint)) {
        return FALSE;
    }
    std::lock_guard lock(mutex_);
    return activeJoints_[static_cast<int>(joint)];
}

XnStatus SkeletonCapability::RegisterToJointConfigurationChange(XnModuleStateChangedHandler handler,
                                                                void* cookie,
                                                                XnCallbackHandle& handle) {
    return jointConfigurationHandlers_.Add(handler, cookie, handle);
}

void SkeletonCapability::UnregisterFromJointConfigurationChange(XnCallbackHandle handle) {
    jointConfigurationHandlers_.Remove(handle);
}

XnStatus SkeletonCapability::EnumerateActiveJoints(XnSkeletonJoint* joints, XnUInt16& count) {
    std::lock_guard lock(mutex_);
    XnUInt16 filled = 0;
    for (BodyJoint joint : kBodyJoints) {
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

XnStatus SkeletonCapability::GetSkeletonJoint(XnUserID user, XnSkeletonJoint joint,
                                              XnSkeletonJointTransformation& transformation) {
    const XnStatus status = GetSkeletonJointPosition(user, joint, transformation.position);
    if (status != XN_STATUS_OK) {
        return status;
    }
    return GetSkeletonJointOrientation(user, joint, transformation.orientation);
}

XnStatus SkeletonCapability::GetSkeletonJointOrientation(XnUserID user, XnSkeletonJoint,
                                                         XnSkeletonJointOrientation& orientation) {
    orientation = XnSkeletonJointOrientation{};
    for (int i = 0; i < 3; ++i) {
        orientation.orientation.elements[i * 4] = 1.0f;
    }
    return KnowsUser(user) ? XnStatus{XN_STATUS_OK} : XnStatus{XN_STATUS_NO_SUCH_USER};
}

XnBool SkeletonCapability::IsTracking(XnUserID user) {
    return UserIs(user, UserState::Tracking);
}
XnBool SkeletonCapability::IsCalibrated(XnUserID user) {
    return UserIs(user, UserState::Calibrated);
}
XnBool SkeletonCapability::IsCalibrating(XnUserID user) {
    return UserIs(user, UserState::Calibrating);
}
XnStatus SkeletonCapability::RequestCalibration(XnUserID user, XnBool force) {
    return Change(user, UserChange::RequestCalibration, force != FALSE);
}
XnStatus SkeletonCapability::AbortCalibration(XnUserID user) {
    return Change(user, UserChange::AbortCalibration, false);
}
XnStatus SkeletonCapability::StartTracking(XnUserID user) {
    return Change(user, UserChange::StartTracking, false);
}
XnStatus SkeletonCapability::StopTracking(XnUserID user) {
    return Change(user, UserChange::StopTracking, false);
}
XnStatus SkeletonCapability::Reset(XnUserID user) {
    return Change(user, UserChange::Reset, false);
}

XnStatus SkeletonCapability::SaveCalibrationDataToFile(XnUserID, const XnChar*) {
    return XN_STATUS_NOT_IMPLEMENTED;
}
XnStatus SkeletonCapability::LoadCalibrationDataFromFile(XnUserID, const XnChar*) {
    return XN_STATUS_NOT_IMPLEMENTED;
}
XnStatus SkeletonCapability::SaveCalibrationData(XnUserID, XnUInt32) {
    return XN_STATUS_NOT_IMPLEMENTED;
}
XnStatus SkeletonCapability::LoadCalibrationData(XnUserID, XnUInt32) {
    return XN_STATUS_NOT_IMPLEMENTED;
}
XnStatus SkeletonCapability::ClearCalibrationData(XnUInt32) {
    return XN_STATUS_OK;
}
XnBool SkeletonCapability::IsCalibrationData(XnUInt32) {
    return FALSE;
}

XnStatus SkeletonCapability::SetSmoothing(XnFloat factor) {
    if (factor < 0.0f || factor > 1.0f) {
        return XN_STATUS_BAD_PARAM;
    }
    std::lock_guard lock(mutex_);
    smoothing_ = factor;
    return XN_STATUS_OK;
}

XnStatus SkeletonCapability::RegisterCalibrationCallbacks(XnModuleCalibrationStart start,
                                                          XnModuleCalibrationEnd end, void* cookie,
                                                          XnCallbackHandle& handle) {
    return calibrationHandlers_.Add({start, end}, cookie, handle);
}

void SkeletonCapability::UnregisterCalibrationCallbacks(XnCallbackHandle handle) {
    calibrationHandlers_.Remove(handle);
}

XnStatus SkeletonCapability::RegisterToCalibrationInProgress(XnModuleCalibrationInProgress handler,
                                                             void* cookie,
                                                             XnCallbackHandle& handle) {
    return calibrationProgressHandlers_.Add(handler, cookie, handle);
}

void SkeletonCapability::UnregisterFromCalibrationInProgress(XnCallbackHandle handle) {
    calibrationProgressHandlers_.Remove(handle);
}

XnStatus SkeletonCapability::RegisterToCalibrationComplete(XnModuleCalibrationComplete handler,
                                                           void* cookie, XnCallbackHandle& handle) {
    return calibrationCompleteHandlers_.Add(handler, cookie, handle);
}

void SkeletonCapability::UnregisterFromCalibrationComplete(XnCallbackHandle handle) {
    calibrationCompleteHandlers_.Remove(handle);
}

XnStatus SkeletonCapability::RegisterToCalibrationStart(XnModuleCalibrationStart handler,
                                                        void* cookie, XnCallbackHandle& handle) {
    return calibrationStartHandlers_.Add(handler, cookie, handle);
}

void SkeletonCapability::UnregisterFromCalibrationStart(XnCallbackHandle handle) {
    calibrationStartHandlers_.Remove(handle);
}

void SkeletonCapability::RaiseCalibrationStart(XnUserID user) {
    calibrationHandlers_.Raise([&](const auto& h, void* c) { h.first(user, c); });
    calibrationStartHandlers_.Raise([&](auto h, void* c) { h(user, c); });
}

void SkeletonCapability::RaiseCalibrationEnd(XnUserID user, XnCalibrationStatus status) {
    const XnBool success = status == XN_CALIBRATION_STATUS_OK ? TRUE : FALSE;
    calibrationHandlers_.Raise([&](const auto& h, void* c) { h.second(user, success, c); });
    calibrationCompleteHandlers_.Raise([&](auto h, void* c) { h(user, status, c); });
}

}  // namespace ni_module
