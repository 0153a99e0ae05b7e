#pragma once
// The three production nodes the module offers OpenNI. The image and user nodes are built on
// one of this module's depth nodes (preferring one that exists) and share its scene.

#include <XnModuleCppInterface.h>

namespace scene_module {

class SceneDepthExport : public xn::ModuleExportedProductionNode {
public:
    void GetDescription(XnProductionNodeDescription* description) override;
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                      xn::EnumerationErrors* errors) override;
    XnStatus Create(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                    xn::NodeInfoList* neededTrees, const XnChar* configurationDir,
                    xn::ModuleProductionNode** instance) override;
    void Destroy(xn::ModuleProductionNode* instance) override;
};

// A node type built on the scene of a depth node.
class SceneDependentExport : public xn::ModuleExportedProductionNode {
public:
    explicit SceneDependentExport(XnProductionNodeType type) : type_(type) {}
    void GetDescription(XnProductionNodeDescription* description) override;
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                      xn::EnumerationErrors* errors) override;
    XnStatus Create(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                    xn::NodeInfoList* neededTrees, const XnChar* configurationDir,
                    xn::ModuleProductionNode** instance) override;
    void Destroy(xn::ModuleProductionNode* instance) override;

private:
    XnProductionNodeType type_;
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
