/*
 * Builds the description that the module's nodes carry and recognises such nodes by it; type,
 * vendor and name must match, while the version is not compared.
 */
#include "scene/module/scene_node_identity.h"

#include <XnOpenNI.h>

#include <cstring>

namespace scene_module {

XnProductionNodeDescription SceneNodeDescription(XnProductionNodeType type) {
    // Zeroed first, because strncpy adds no terminator when it reaches its limit; the last byte of
    // each name then stays zero.
    XnProductionNodeDescription description{};
    description.Type = type;
    std::strncpy(description.strVendor, kVendor, XN_MAX_NAME_LENGTH - 1);
    std::strncpy(description.strName, kProductName, XN_MAX_NAME_LENGTH - 1);
    description.Version = XnVersion{SALTIRO_VERSION_MAJOR, SALTIRO_VERSION_MINOR,
                                    SALTIRO_VERSION_MAINTENANCE, SALTIRO_VERSION_BUILD};
    return description;
}

bool IsSceneSensorNode(XnNodeHandle node, XnProductionNodeType type) {
    // A null handle is answered here, so a caller need not test for it.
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
           std::strcmp(description->strName, kProductName) == 0;
}

}  // namespace scene_module
