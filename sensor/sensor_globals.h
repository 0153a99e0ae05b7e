#pragma once
// The sensor context and everything that belongs to it: one set for the whole program, filled
// by every Start (SetupSensor) and emptied by the viewer's teardown.
//
// Threads. The user-interface thread sets the context up, composes every frame and tears the
// context down; the capture thread only waits for updates. g_sensorLock separates the two: the
// capture thread holds it around xnWaitAnyUpdateAll, which refreshes the node buffers and runs
// the user callbacks (player resets, g_nSkeletonState), and the user-interface thread holds it
// while a frame reads node data and player records. A lock rather than a hand-over of copied
// maps, because the frame reads the nodes' buffers in place and the callbacks reset player
// records from inside the wait: one lock covers both, costs no copy, and is normally free when
// a frame starts (the capture thread posts the frame and then sleeps 66 ms before it waits
// again).

#include "sensor/openni.h"

#include <atomic>
#include <mutex>

#include "sensor/map_metadata.h"

extern XnContext* g_sensorContext;  // null while no context is open
extern XnNodeHandle g_depthNode;
extern XnNodeHandle g_imageNode;
extern XnNodeHandle g_userNode;
extern DepthMetaData g_depthMeta;
extern ImageMetaData g_imageMeta;
extern SceneMetaData g_sceneMeta;

// Calibration of a new user needs the pose g_szCalibrationPose first.
extern BOOL g_bPoseRequired;
inline constexpr int CALIBRATION_POSE_BUFFER_SIZE = 20;
// Heap buffer of CALIBRATION_POSE_BUFFER_SIZE bytes holding a terminated pose name; null until a
// set-up needs it.
extern char* g_szCalibrationPose;

// Results of the callback registrations; never unregistered, they end with the context.
extern XnCallbackHandle g_hUserCallbacks;
extern XnCallbackHandle g_hCalibrationCallbacks;
extern XnCallbackHandle g_hPoseCallbacks;

// The capture loop runs while this is set (written by the user-interface thread only).
extern std::atomic<bool> g_bCapturing;

inline constexpr int SKELETON_STATE_NONE = 0;
inline constexpr int SKELETON_STATE_CALIBRATING = 1;
inline constexpr int SKELETON_STATE_TRACKED = 2;
// Whether some user is being calibrated or tracked; written by the calibration callbacks and by
// every frame that sees users.
extern std::atomic<int> g_nSkeletonState;

// See the threads note above.
extern std::mutex g_sensorLock;
