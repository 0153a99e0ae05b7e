#include "ni_module/module/node_export.h"

#include <XnOpenNI.h>

#include <cstring>

namespace ni_module {

XnProductionNodeDescription NodeDescription(XnProductionNodeType type, const char* productName) {
    XnProductionNodeDescription description{};
    description.Type = type;
    std::strncpy(description.strVendor, kVendor, XN_MAX_NAME_LENGTH - 1);
    std::strncpy(description.strName, productName, XN_MAX_NAME_LENGTH - 1);
    description.Version = XnVersion{SALTIRO_VERSION_MAJOR, SALTIRO_VERSION_MINOR,
                                    SALTIRO_VERSION_MAINTENANCE, SALTIRO_VERSION_BUILD};
    return description;
}

bool IsNodeOf(XnNodeHandle node, XnProductionNodeType type, const char* productName) {
    if (node == nullptr) {
        return false;
    }
    XnNodeInfo* info = xnGetNodeInfo(node);
    if (info == nullptr) {
        return false;
    }
    const XnProductionNodeDescription* description = xnNodeInfoGetDescription(info);
    return description != nullptr && description->Type == type &&
           std::strcmp(description->strVendor, kVendor) == 0 &&
           std::strcmp(description->strName, productName) == 0;
}

void NodeExport::GetDescription(XnProductionNodeDescription* description) {
    *description = NodeDescription(kind_.type, kind_.productName);
}

XnStatus NodeExport::EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                              xn::EnumerationErrors* errors) {
    XnProductionNodeDescription description = NodeDescription(kind_.type, kind_.productName);
    return kind_.offer(description, context, trees, errors);
}

XnStatus NodeExport::Create(xn::Context&, const XnChar*, const XnChar*,
                            xn::NodeInfoList* neededTrees, const XnChar*,
                            xn::ModuleProductionNode** instance) {
    return kind_.build(kind_.type, neededTrees, instance);
}

void NodeExport::Destroy(xn::ModuleProductionNode* instance) {
    delete instance;
}

}  // namespace ni_module
