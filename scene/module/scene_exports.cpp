#include "scene/module/scene_exports.h"

#include <optional>
#include <string>

#include "ni_module/module/depth_tree_offers.h"
#include "scene/module/problem_log.h"
#include "scene/module/scene_depth_node.h"
#include "scene/module/scene_file_location.h"
#include "scene/module/scene_image_node.h"
#include "scene/module/scene_node_identity.h"
#include "scene/module/scene_user_node.h"
#include "scene/module/shared_scene.h"
#include "scene/scene_parser.h"

namespace scene_module {

XnStatus SceneDepthExport::Offer(xn::Context&, xn::NodeInfoList& trees, xn::EnumerationErrors*) {
    XnProductionNodeDescription description = Description();
    return trees.Add(description, nullptr, nullptr);
}

XnStatus SceneDepthExport::Build(xn::NodeInfoList*, xn::ModuleProductionNode** instance) {
    XnStatus status = XN_STATUS_OK;
    std::shared_ptr<SharedScene> world = SharedScene::Open(status);
    if (!world) {
        return status;
    }
    *instance = new SceneDepthNode(std::move(world));
    return XN_STATUS_OK;
}

namespace {

// Whether the scene of the depth node `depth` (null: of a depth node yet to be made, which
// plays the scene the environment or the default names) lets the module offer a user node.
bool OffersUserNode(xn::ProductionNode* depth) {
    if (depth != nullptr) {
        SharedScene* shared = nullptr;
        if (xnGetGeneralProperty(depth->GetHandle(), kWorldProperty, sizeof shared, &shared) ==
                XN_STATUS_OK &&
            shared != nullptr) {
            return shared->WithPlayback([](const scene::ScenePlayback& playback) {
                return playback.scene().sensor.user_node;
            });
        }
        return true;
    }
    const std::optional<std::string> chosen = SceneFromEnvironment();
    scene::SceneDescription description;
    // A scene that does not load fails the depth node's creation, with its own message.
    return !scene::LoadSceneFile(chosen ? *chosen : DefaultScenePath(), description).ok() ||
           description.sensor.user_node;
}

}  // namespace

XnStatus SceneDependentExport::Offer(xn::Context& context, xn::NodeInfoList& trees,
                                     xn::EnumerationErrors* errors) {
    xn::Query query;
    query.SetVendor(kVendor);
    query.SetName(kProductName);
    XnProductionNodeDescription description = Description();
    return ni_module::OfferOverDepthTrees(
        context, &query, description, trees, errors, [this](xn::ProductionNode* existing) {
            return type() != XN_NODE_TYPE_USER || OffersUserNode(existing);
        });
}

XnStatus SceneDependentExport::Build(xn::NodeInfoList* neededTrees,
                                     xn::ModuleProductionNode** instance) {
    std::shared_ptr<SharedScene> world;
    ni_module::UseNeededDepthNode(neededTrees, [&](xn::ProductionNode& node) {
        SharedScene* shared = nullptr;
        if (IsSceneSensorNode(node.GetHandle(), XN_NODE_TYPE_DEPTH) &&
            xnGetGeneralProperty(node.GetHandle(), kWorldProperty, sizeof shared, &shared) ==
                XN_STATUS_OK &&
            shared != nullptr) {
            world = shared->shared_from_this();
        }
        return world != nullptr;
    });
    if (!world) {
        LogSceneProblem("a scene node needs a scene sensor depth node to build on");
        return XN_STATUS_NO_NODE_PRESENT;
    }
    if (type() == XN_NODE_TYPE_IMAGE) {
        *instance = new SceneImageNode(std::move(world));
    } else {
        *instance = new SceneUserNode(std::move(world));
    }
    return XN_STATUS_OK;
}

}  // namespace scene_module
