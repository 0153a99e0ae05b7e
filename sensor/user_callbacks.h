#pragma once
// What the user node reports, and how every new user is led through pose detection (where the
// node needs a pose), calibration and tracking. The sensor framework calls these on the capture
// thread, inside its wait (g_sensorLock is held). Every request goes to g_userNode; the cookie
// is not used. Statuses of the requests are not examined: a request that fails is retried by
// the next event for that user.

#include "sensor/openni.h"
#include "sensor/sensor_source.h"

// The player reset that the new-user and lost-user callbacks call; set by SetupSensor before
// the capture thread starts, null for none.
extern void (*g_pfnResetPlayer)(UserId nUserId);

void XN_CALLBACK_TYPE OnNewUser(XnNodeHandle hNode, XnUserID nUserId, void* pCookie);
void XN_CALLBACK_TYPE OnLostUser(XnNodeHandle hNode, XnUserID nUserId, void* pCookie);
void XN_CALLBACK_TYPE OnCalibrationStart(XnNodeHandle hNode, XnUserID nUserId, void* pCookie);
void XN_CALLBACK_TYPE OnCalibrationEnd(XnNodeHandle hNode, XnUserID nUserId, XnBool bSuccess,
                                       void* pCookie);
void XN_CALLBACK_TYPE OnPoseDetected(XnNodeHandle hNode, const XnChar* szPose, XnUserID nUserId,
                                     void* pCookie);
void XN_CALLBACK_TYPE OnPoseEnd(XnNodeHandle hNode, const XnChar* szPose, XnUserID nUserId,
                                void* pCookie);
