#pragma once
// The sensor's state that the code above it shares, free of OpenNI: whether capture runs, the
// skeleton state, and the lock that separates the capture thread's waits from a frame's reads.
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

#include <atomic>
#include <mutex>

#include "common/skeleton_state.h"
#include "platform/runtime/win_types.h"

// The capture loop runs while this is set (written by the user-interface thread only).
extern std::atomic<bool> g_bCapturing;

// SKELETON_STATE_NONE, _CALIBRATING or _TRACKED: whether some user is being calibrated or
// tracked; written by the calibration callbacks and by every frame that sees users.
extern std::atomic<int> g_nSkeletonState;

// Calibration of a new user needs the pose g_szCalibrationPose first; cleared by every new
// viewer, set by the set-up.
extern BOOL g_bPoseRequired;

// See the threads note above.
extern std::mutex g_sensorLock;
