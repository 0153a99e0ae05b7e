#pragma once
// The three production nodes the module offers OpenNI. The image and user nodes are built on
// one of this module's depth nodes (preferring one that exists) and share its scene.

#include "ni_module/module/node_export.h"

namespace scene_module {

struct SceneDepthExport : ni_module::NodeExport {
    SceneDepthExport();
};
struct SceneImageExport : ni_module::NodeExport {
    SceneImageExport();
};
struct SceneUserExport : ni_module::NodeExport {
    SceneUserExport();
};

}  // namespace scene_module
