#pragma once
// How a node of ours that builds on a depth node is offered to OpenNI and built: offered once
// over each depth tree the enumeration finds, the trees whose depth node exists first, so that a
// new node joins the depth node already running rather than opening a second one; built on the
// depth node of the tree OpenNI chose. Shared by the scene sensor's image and user nodes and by
// the depth tracker's user node.

#include <XnCppWrapper.h>

#include <initializer_list>

namespace ni_module {

// Offers `description` over the depth trees the context enumerates for `query` (null: any
// depth node). `accepts(instance)` is asked of each tree, with its depth node when it exists
// (else null), and may turn the tree down. XN_STATUS_NO_NODE_PRESENT when no tree is offered.
template <typename Accepts>
XnStatus OfferOverDepthTrees(xn::Context& context, xn::Query* query,
                             XnProductionNodeDescription& description, xn::NodeInfoList& trees,
                             xn::EnumerationErrors* errors, Accepts accepts) {
    xn::NodeInfoList depthTrees;
    XnStatus status =
        context.EnumerateProductionTrees(XN_NODE_TYPE_DEPTH, query, depthTrees, errors);
    if (status != XN_STATUS_OK) {
        return status;
    }
    for (const bool existing : {true, false}) {
        for (xn::NodeInfoList::Iterator it = depthTrees.Begin(); it != depthTrees.End(); ++it) {
            xn::NodeInfo depth = *it;
            xn::ProductionNode instance;
            const bool exists = depth.GetInstance(instance) == XN_STATUS_OK && instance.IsValid();
            if (exists != existing || !accepts(exists ? &instance : nullptr)) {
                continue;
            }
            xn::NodeInfoList needed;
            status = needed.AddNode(depth);
            if (status == XN_STATUS_OK) {
                status = trees.Add(description, nullptr, &needed);
            }
            if (status != XN_STATUS_OK) {
                return status;
            }
        }
    }
    return trees.IsEmpty() ? XnStatus{XN_STATUS_NO_NODE_PRESENT} : XnStatus{XN_STATUS_OK};
}

// Hands each existing depth node among `neededTrees` (may be null) to `use(node)` until one
// returns true; whether one did.
template <typename Use>
bool UseNeededDepthNode(xn::NodeInfoList* neededTrees, Use use) {
    if (neededTrees == nullptr) {
        return false;
    }
    for (xn::NodeInfoList::Iterator it = neededTrees->Begin(); it != neededTrees->End(); ++it) {
        xn::NodeInfo info = *it;
        xn::ProductionNode node;
        if (info.GetDescription().Type == XN_NODE_TYPE_DEPTH &&
            info.GetInstance(node) == XN_STATUS_OK && node.IsValid() && use(node)) {
            return true;
        }
    }
    return false;
}

}  // namespace ni_module
