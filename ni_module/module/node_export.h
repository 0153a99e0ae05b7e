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

// One node type a module exports. OpenNI's arguments that no module of ours reads (instance
// names, creation info, configuration folders) stop here; a module says how it offers the type
// and how it builds a node.
class NodeExport : public xn::ModuleExportedProductionNode {
public:
    NodeExport(XnProductionNodeType type, const char* productName)
        : type_(type), productName_(productName) {}

    void GetDescription(XnProductionNodeDescription* description) final;
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                      xn::EnumerationErrors* errors) final;
    XnStatus Create(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                    xn::NodeInfoList* neededTrees, const XnChar* configurationDir,
                    xn::ModuleProductionNode** instance) final;
    void Destroy(xn::ModuleProductionNode* instance) final;

protected:
    XnProductionNodeType type() const { return type_; }
    const char* productName() const { return productName_; }
    XnProductionNodeDescription Description() const { return NodeDescription(type_, productName_); }

    // Adds the production trees the type is offered in to `trees`.
    virtual XnStatus Offer(xn::Context& context, xn::NodeInfoList& trees,
                           xn::EnumerationErrors* errors) = 0;
    // Builds a node over the trees OpenNI chose (`neededTrees`, may be null) into `instance`;
    // on failure leaves nothing built.
    virtual XnStatus Build(xn::NodeInfoList* neededTrees, xn::ModuleProductionNode** instance) = 0;

private:
    XnProductionNodeType type_;
    const char* productName_;
};

}  // namespace ni_module
