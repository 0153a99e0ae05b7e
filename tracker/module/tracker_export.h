#pragma once
// The user generator the module offers OpenNI: vendor "Saltiro", name "DepthTracker". It
// needs one depth generator, of any module (a sensor's, OpenNI's recording player, the scene
// sensor's), and offers one production tree for each the context can give, existing depth
// nodes first, so that a configuration's or xnCreateUserGenerator's user node builds on the
// depth node already there.

#include <XnModuleCppInterface.h>

namespace tracker_module {

inline constexpr const char* kVendor = "Saltiro";
inline constexpr const char* kProductName = "DepthTracker";

class TrackerUserExport : public xn::ModuleExportedProductionNode {
public:
    void GetDescription(XnProductionNodeDescription* description) override;
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                      xn::EnumerationErrors* errors) override;
    XnStatus Create(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                    xn::NodeInfoList* neededTrees, const XnChar* configurationDir,
                    xn::ModuleProductionNode** instance) override;
    void Destroy(xn::ModuleProductionNode* instance) override;
};

}  // namespace tracker_module
