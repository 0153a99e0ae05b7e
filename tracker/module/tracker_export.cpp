/*
 * Presents the tracker to OpenNI as a user node that is built on a depth node. Enumeration lists
 * the depth trees and passes them on with the tracker's description; Create then picks a live
 * depth node from the needed trees and builds the user node over it, which Destroy deletes.
 */
#include "tracker/module/tracker_export.h"

#include <cstdio>
#include <cstring>

#include "scene/module/depth_tree_offers.h"
#include "tracker/module/tracker_user_node.h"

namespace tracker_module {
namespace {

XnProductionNodeDescription Description() {
    XnProductionNodeDescription description{};
    description.Type = XN_NODE_TYPE_USER;
    // The structure starts zeroed and at most XN_MAX_NAME_LENGTH - 1 characters are copied, so the
    // last byte stays zero and a name too long is cut but still terminated.
    std::strncpy(description.strVendor, kVendor, XN_MAX_NAME_LENGTH - 1);
    std::strncpy(description.strName, kProductName, XN_MAX_NAME_LENGTH - 1);
    description.Version = XnVersion{SALTIRO_VERSION_MAJOR, SALTIRO_VERSION_MINOR,
                                    SALTIRO_VERSION_MAINTENANCE, SALTIRO_VERSION_BUILD};
    return description;
}

}  // namespace

void TrackerUserExport::GetDescription(XnProductionNodeDescription* description) {
    *description = Description();
}

XnStatus TrackerUserExport::EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                                     xn::EnumerationErrors* errors) {
    xn::NodeInfoList depthTrees;
    XnStatus status =
        context.EnumerateProductionTrees(XN_NODE_TYPE_DEPTH, nullptr, depthTrees, errors);
    // If depth enumeration fails, its status goes back unchanged and nothing is added to the
    // trees.
    if (status != XN_STATUS_OK) {
        return status;
    }
    XnProductionNodeDescription description = Description();
    return scene_module::OfferOverDepthTrees(depthTrees, description, trees,
                                             [](xn::ProductionNode*) { return true; });
}

XnStatus TrackerUserExport::Create(xn::Context&, const XnChar*, const XnChar*,
                                   xn::NodeInfoList* neededTrees, const XnChar*,
                                   xn::ModuleProductionNode** instance) {
    if (neededTrees != nullptr) {
        for (xn::NodeInfoList::Iterator it = neededTrees->Begin(); it != neededTrees->End(); ++it) {
            xn::NodeInfo info = *it;
            xn::ProductionNode node;
            // The type is checked first, so an instance is asked for only from depth entries. The
            // first entry with a valid node wins.
            if (info.GetDescription().Type != XN_NODE_TYPE_DEPTH ||
                info.GetInstance(node) != XN_STATUS_OK || !node.IsValid()) {
                continue;
            }
            auto* created = new TrackerUserNode(node.GetHandle());
            // Init reports failure by status; the node is then deleted here and the caller's
            // instance pointer stays unwritten.
            const XnStatus status = created->Init();
            if (status != XN_STATUS_OK) {
                delete created;
                return status;
            }
            *instance = created;
            return XN_STATUS_OK;
        }
    }
    // Reached when the list is null or holds no usable depth node.
    std::fprintf(stderr, "SaltiroTracker: the user node needs a depth node to build on\n");
    return XN_STATUS_NO_NODE_PRESENT;
}

// Counterpart of the new in Create.
void TrackerUserExport::Destroy(xn::ModuleProductionNode* instance) {
    delete instance;
}

}  // namespace tracker_module
