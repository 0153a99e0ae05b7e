/*
 * Moves a user forward by letting one event issue the request that leads to the next: a new user
 * leads to a pose or calibration, and a good calibration to tracking. A failed calibration goes
 * back through RequestCalibration, so the user stays in the cycle.
 */
#include "sensor/user_callbacks.h"

#include "sensor/sensor_globals.h"

void (*g_pfnResetPlayer)(UserId nUserId) = nullptr;

namespace {

void ResetPlayerOf(XnUserID nUserId) {
    if (g_pfnResetPlayer != nullptr) {
        g_pfnResetPlayer(nUserId);
    }
}

// Calibration again after a failure, or first for a new user: after the pose where one is
// needed, else at once.
void RequestCalibration(XnUserID nUserId) {
    if (g_bPoseRequired) {
        xnStartPoseDetection(g_userNode, g_szCalibrationPose, nUserId);
    } else {
        xnRequestSkeletonCalibration(g_userNode, nUserId, TRUE);
    }
}

}  // namespace

void XN_CALLBACK_TYPE OnNewUser(XnNodeHandle, XnUserID nUserId, void*) {
    ResetPlayerOf(nUserId);
    RequestCalibration(nUserId);
}

void XN_CALLBACK_TYPE OnLostUser(XnNodeHandle, XnUserID nUserId, void*) {
    ResetPlayerOf(nUserId);
}

void XN_CALLBACK_TYPE OnCalibrationStart(XnNodeHandle, XnUserID, void*) {
    g_nSkeletonState = SKELETON_STATE_CALIBRATING;
}

void XN_CALLBACK_TYPE OnCalibrationEnd(XnNodeHandle, XnUserID nUserId, XnBool bSuccess, void*) {
    // Leaves the calibrating state whatever the result; the tracked state is not set here, even on
    // success.
    g_nSkeletonState = SKELETON_STATE_NONE;
    if (bSuccess) {
        xnStartSkeletonTracking(g_userNode, nUserId);
    } else {
        RequestCalibration(nUserId);
    }
}

void XN_CALLBACK_TYPE OnPoseDetected(XnNodeHandle, const XnChar*, XnUserID nUserId, void*) {
    // Detection stops first, so that a pose still held raises no further events during
    // calibration.
    xnStopPoseDetection(g_userNode, nUserId);
    xnRequestSkeletonCalibration(g_userNode, nUserId, TRUE);
}

void XN_CALLBACK_TYPE OnPoseEnd(XnNodeHandle, const XnChar*, XnUserID, void*) {}
