#include "tracker/module/tracker_export.h"

#include <cstdio>

#include "ni_module/module/depth_tree_offers.h"
#include "tracker/module/tracker_user_node.h"

namespace tracker_module {

namespace {

XnStatus Offer(XnProductionNodeDescription& description, xn::Context& context,
               xn::NodeInfoList& trees, xn::EnumerationErrors* errors) {
    return ni_module::OfferOverDepthTrees(context, nullptr, description, trees, errors,
                                          [](xn::ProductionNode*) { return true; });
}

XnStatus Build(XnProductionNodeType, xn::NodeInfoList* neededTrees,
               xn::ModuleProductionNode** instance) {
    XnStatus status = XN_STATUS_NO_NODE_PRESENT;
    const bool built = ni_module::UseNeededDepthNode(neededTrees, [&](xn::ProductionNode& node) {
        auto* created = new TrackerUserNode(node.GetHandle());
        status = created->Init();
        if (status != XN_STATUS_OK) {
            delete created;
        } else {
            *instance = created;
        }
        return true;  // the first depth node decides
    });
    if (!built) {
        std::fprintf(stderr, "SaltiroTracker: the user node needs a depth node to build on\n");
    }
    return status;
}

}  // namespace

TrackerUserExport::TrackerUserExport()
    : NodeExport({XN_NODE_TYPE_USER, kProductName, Offer, Build}) {}

}  // namespace tracker_module
