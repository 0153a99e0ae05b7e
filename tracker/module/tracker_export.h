#pragma once
// The user generator the module offers OpenNI: vendor "Saltiro", name "DepthTracker". It
// needs one depth generator, of any module (a sensor's, OpenNI's recording player, the scene
// sensor's), and offers one production tree for each the context can give, existing depth
// nodes first, so that a configuration's or xnCreateUserGenerator's user node builds on the
// depth node already there.

#include "ni_module/module/node_export.h"

namespace tracker_module {

inline constexpr const char* kProductName = "DepthTracker";

struct TrackerUserExport : ni_module::NodeExport {
    TrackerUserExport();
};

}  // namespace tracker_module
