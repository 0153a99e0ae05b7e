#pragma once
// How the module's nodes present themselves to OpenNI: vendor "Saltiro", name
// "SceneSensor", so that a configuration asks for them with
// <Query><Vendor>Saltiro</Vendor><Name>SceneSensor</Name></Query>.

#include <XnTypes.h>

namespace scene_module {

inline constexpr const char* kVendor = "Saltiro";
inline constexpr const char* kProductName = "SceneSensor";

XnProductionNodeDescription SceneNodeDescription(XnProductionNodeType type);

// Whether `node` is one of this module's nodes of type `type`.
bool IsSceneSensorNode(XnNodeHandle node, XnProductionNodeType type);

}  // namespace scene_module
