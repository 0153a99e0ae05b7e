#pragma once
// How a node of ours that builds on a depth node is offered to OpenNI: once over each depth
// tree the enumeration found, the trees whose depth node exists first, so that a new node joins
// the depth node already running rather than opening a second one. Shared by the scene
// sensor's image and user nodes and by the depth tracker's user node.

#include <XnCppWrapper.h>

namespace scene_module {

// `accepts(instance)` is asked of each tree, with its depth node when it exists (else null),
// and may turn the tree down.
template <typename Accepts>
XnStatus OfferOverDepthTrees(xn::NodeInfoList& depthTrees, XnProductionNodeDescription& description,
                             xn::NodeInfoList& trees, Accepts accepts) {
    for (const bool existing : {true, false}) {
        for (xn::NodeInfoList::Iterator it = depthTrees.Begin(); it != depthTrees.End(); ++it) {
            xn::NodeInfo depth = *it;
            xn::ProductionNode instance;
            const bool exists = depth.GetInstance(instance) == XN_STATUS_OK && instance.IsValid();
            if (exists != existing || !accepts(exists ? &instance : nullptr)) {
                continue;
            }
            xn::NodeInfoList needed;
            XnStatus status = needed.AddNode(depth);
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

}  // namespace scene_module
