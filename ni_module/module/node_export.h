#pragma once
// How the nodes of our modules present themselves to OpenNI: vendor "Saltiro", the module's
// product name ("SceneSensor", "DepthTracker") and the program's version, so that a
// configuration asks for them with <Query><Vendor>Saltiro</Vendor><Name>...</Name></Query>;
// and the exported node type each module registers, one per node type it offers.

#include <XnModuleCppInterface.h>

namespace ni_module {

inline constexpr const char* kVendor = "Saltiro";

// Vendor, `productName` (cut to OpenNI's name length) and version of a node of type `type`.
XnProductionNodeDescription NodeDescription(XnProductionNodeType type, const char* productName);

// Whether `node` (may be null) is a node of type `type` of the module named `productName`.
bool IsNodeOf(XnNodeHandle node, XnProductionNodeType type, const char* productName);

// What a module says of one node type it exports: how the type is offered (adding the trees it
// is offered in, with `description`, to `trees`) and how a node is built over the trees OpenNI
// chose (`neededTrees`, may be null), leaving nothing built on failure.
struct NodeKind {
    XnProductionNodeType type;
    const char* productName;
    XnStatus (*offer)(XnProductionNodeDescription& description, xn::Context& context,
                      xn::NodeInfoList& trees, xn::EnumerationErrors* errors);
    XnStatus (*build)(XnProductionNodeType type, xn::NodeInfoList* neededTrees,
                      xn::ModuleProductionNode** instance);
};

// One node type a module exports, as OpenNI's export macros want it. OpenNI's arguments that no
// module of ours reads (instance names, creation info, configuration folders) stop here.
class NodeExport : public xn::ModuleExportedProductionNode {
public:
    explicit NodeExport(const NodeKind& kind) : kind_(kind) {}

    void GetDescription(XnProductionNodeDescription* description) final;
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                      xn::EnumerationErrors* errors) final;
    XnStatus Create(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                    xn::NodeInfoList* neededTrees, const XnChar* configurationDir,
                    xn::ModuleProductionNode** instance) final;
    void Destroy(xn::ModuleProductionNode* instance) final;

private:
    NodeKind kind_;
};

}  // namespace ni_module
