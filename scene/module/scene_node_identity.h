#pragma once
// How the module's nodes present themselves to OpenNI: vendor "Saltiro", name "SceneSensor",
// so that a configuration asks for them with
// <Query><Vendor>Saltiro</Vendor><Name>SceneSensor</Name></Query>.

#include <XnTypes.h>

#include "ni_module/module/node_export.h"

namespace scene_module {

using ni_module::kVendor;
inline constexpr const char* kProductName = "SceneSensor";

inline XnProductionNodeDescription SceneNodeDescription(XnProductionNodeType type) {
    return ni_module::NodeDescription(type, kProductName);
}

// Whether `node` is one of this module's nodes of type `type`.
inline bool IsSceneSensorNode(XnNodeHandle node, XnProductionNodeType type) {
    return ni_module::IsNodeOf(node, type, kProductName);
}

}  // namespace scene_module
