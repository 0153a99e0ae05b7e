#pragma once
// The sensor context and everything that belongs to it: one set for the whole program, filled
// by every Start (SetupSensor) and emptied by the viewer's teardown.
//
// The state shared with the code above the sensor (capture flag, skeleton state, lock) is in
// sensor_state.h.

#include "sensor/openni.h"

#include "sensor/map_metadata.h"
#include "sensor/sensor_state.h"

extern XnContext* g_sensorContext;  // null while no context is open
extern XnNodeHandle g_depthNode;
extern XnNodeHandle g_imageNode;
extern XnNodeHandle g_userNode;
extern DepthMetaData g_depthMeta;
extern ImageMetaData g_imageMeta;
extern SceneMetaData g_sceneMeta;

// The maps are turned left to right by the program itself: the mirror the configuration asks for,
// where the node (a recording's player) cannot mirror.
extern bool g_bMirrorMaps;

inline constexpr int CALIBRATION_POSE_BUFFER_SIZE = 20;
// Heap buffer of CALIBRATION_POSE_BUFFER_SIZE bytes holding a terminated pose name; null until a
// set-up needs it.
extern char* g_szCalibrationPose;

// Results of the callback registrations; null while not registered. ShutdownSensorContext
// unregisters them before the context ends (its shutdown would keep their allocations).
extern XnCallbackHandle g_hUserCallbacks;
extern XnCallbackHandle g_hCalibrationCallbacks;
extern XnCallbackHandle g_hPoseCallbacks;
