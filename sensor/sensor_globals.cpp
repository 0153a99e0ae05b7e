#include "sensor/sensor_globals.h"

XnContext* g_sensorContext = nullptr;
XnNodeHandle g_depthNode = nullptr;
XnNodeHandle g_imageNode = nullptr;
XnNodeHandle g_userNode = nullptr;
DepthMetaData g_depthMeta;
ImageMetaData g_imageMeta;
bool g_bMirrorMaps = false;
SceneMetaData g_sceneMeta;

BOOL g_bPoseRequired = FALSE;
char* g_szCalibrationPose = nullptr;

XnCallbackHandle g_hUserCallbacks = nullptr;
XnCallbackHandle g_hCalibrationCallbacks = nullptr;
XnCallbackHandle g_hPoseCallbacks = nullptr;

std::atomic<bool> g_bCapturing{false};
std::atomic<int> g_nSkeletonState{SKELETON_STATE_NONE};

std::mutex g_sensorLock;
