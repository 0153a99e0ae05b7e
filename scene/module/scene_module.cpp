// The module's entry points: what OpenNI loads from libSaltiroScene.so.

#include <XnModuleCppRegistratration.h>

#include "scene/module/scene_exports.h"

// The export macros paste the class name into function names, so it must be unqualified.
using scene_module::SceneDepthExport;
using scene_module::SceneImageExport;
using scene_module::SceneUserExport;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_DEPTH(SceneDepthExport)
XN_EXPORT_IMAGE(SceneImageExport)
XN_EXPORT_USER(SceneUserExport)
