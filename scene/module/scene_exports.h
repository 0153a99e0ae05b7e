#pragma once
// The three production nodes the module offers OpenNI. The image and user nodes are built on
// one of this module's depth nodes (preferring one that exists) and share its scene.

#include "ni_module/module/node_export.h"
#include "scene/module/scene_node_identity.h"

namespace scene_module {

class SceneDepthExport : public ni_module::NodeExport {
public:
    SceneDepthExport() : NodeExport(XN_NODE_TYPE_DEPTH, kProductName) {}

protected:
    XnStatus Offer(xn::Context& context, xn::NodeInfoList& trees,
                   xn::EnumerationErrors* errors) override;
    XnStatus Build(xn::NodeInfoList* neededTrees, xn::ModuleProductionNode** instance) override;
};

// A node type built on the scene of a depth node.
class SceneDependentExport : public ni_module::NodeExport {
public:
    explicit SceneDependentExport(XnProductionNodeType type) : NodeExport(type, kProductName) {}

protected:
    XnStatus Offer(xn::Context& context, xn::NodeInfoList& trees,
                   xn::EnumerationErrors* errors) override;
    XnStatus Build(xn::NodeInfoList* neededTrees, xn::ModuleProductionNode** instance) override;
};

class SceneImageExport : public SceneDependentExport {
public:
    SceneImageExport() : SceneDependentExport(XN_NODE_TYPE_IMAGE) {}
};

class SceneUserExport : public SceneDependentExport {
public:
    SceneUserExport() : SceneDependentExport(XN_NODE_TYPE_USER) {}
};

}  // namespace scene_module
