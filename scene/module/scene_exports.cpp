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

namespace {

XnStatus OfferDepth(XnProductionNodeDescription& description, xn::Context&, xn::NodeInfoList& trees,
                    xn::EnumerationErrors*) {
    return trees.Add(description, nullptr, nullptr);
}

XnStatus BuildDepth(XnProductionNodeType, xn::NodeInfoList*, xn::ModuleProductionNode** instance) {
    XnStatus status = XN_STATUS_OK;
    std::shared_ptr<SharedScene> world = SharedScene::Open(status);
    if (!world) {
        return status;
    }
    *instance = new SceneDepthNode(std::move(world));
    return XN_STATUS_OK;
}

// Whether the scene of the depth node `depth` (null: of a depth node yet to be made, which
// plays the scene the environment or the default names) lets the module offer a user node.
bool OffersUserNode(xn::ProductionNode* depth) {
    // An existing depth node is asked for the scene it plays now, which its scene file property
    // may have switched, so the environment and the default do not count here.
    if (depth != nullptr) {
        SharedScene* shared = nullptr;
        // The property's value is the pointer itself, hence the size of a pointer and not of a
        // SharedScene.
        if (xnGetGeneralProperty(depth->GetHandle(), kWorldProperty, sizeof shared, &shared) ==
                XN_STATUS_OK &&
            shared != nullptr) {
            return shared->WithPlayback([](const scene::ScenePlayback& playback) {
                return playback.scene().sensor.user_node;
            });
        }
        // A depth node that does not hand over its scene does not stop the offer; Create repeats
        // the lookup and refuses if no needed depth node yields a scene.
        return true;
    }
    const std::optional<std::string> chosen = SceneFromEnvironment();
    scene::SceneDescription description;
    // A scene that does not load fails the depth node's creation, with its own message.
    return !scene::LoadSceneFile(chosen ? *chosen : DefaultScenePath(), description).ok() ||
           description.sensor.user_node;
}

// The image and user nodes: offered over the module's depth trees (a user node only where the
// scene has users), built on the scene of the depth node chosen.
XnStatus OfferOnScene(XnProductionNodeDescription& description, xn::Context& context,
                      xn::NodeInfoList& trees, xn::EnumerationErrors* errors) {
    xn::Query query;
    query.SetVendor(kVendor);
    query.SetName(kProductName);
    return ni_module::OfferOverDepthTrees(
        context, &query, description, trees, errors, [&](xn::ProductionNode* existing) {
            return description.Type != XN_NODE_TYPE_USER || OffersUserNode(existing);
        });
}

XnStatus BuildOnScene(XnProductionNodeType type, xn::NodeInfoList* neededTrees,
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
    if (type == XN_NODE_TYPE_IMAGE) {
        *instance = new SceneImageNode(std::move(world));
    } else {
        *instance = new SceneUserNode(std::move(world));
    }
    return XN_STATUS_OK;
}

}  // namespace

SceneDepthExport::SceneDepthExport()
    : NodeExport({XN_NODE_TYPE_DEPTH, kProductName, OfferDepth, BuildDepth}) {}
SceneImageExport::SceneImageExport()
    : NodeExport({XN_NODE_TYPE_IMAGE, kProductName, OfferOnScene, BuildOnScene}) {}
SceneUserExport::SceneUserExport()
    : NodeExport({XN_NODE_TYPE_USER, kProductName, OfferOnScene, BuildOnScene}) {}

}  // namespace scene_module
