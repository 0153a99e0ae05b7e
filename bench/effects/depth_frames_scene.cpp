/*
 * Renders consecutive frames of the demo scene and hands on their depth as maps. If one frame
 * fails, the maps already made are dropped and source carries the error, so a caller never gets a
 * partial set.
 */
#include "scene/scene_file_frame.h"

#include "depth_frames.h"

std::vector<DepthMap> LoadDepthMaps(int width, int height, int count, std::string& source) {
    std::vector<DepthMap> maps;
    // From the middle of the scene, where the players stand in view.
    constexpr int kFirstFrame = 60;
    for (int k = 0; k < count; ++k) {
        scene::SceneFrame frame;
        std::string error;
        if (!scene::RenderSceneFrame(SALTIRO_DEMO_SCENE, kFirstFrame + k, width, height, frame,
                                     error)) {
            source = "demo scene, failed: " + error;
            return {};
        }
        maps.push_back(DepthMap{frame.width, frame.height, std::move(frame.depth_mm)});
    }
    source = "demo scene";
    return maps;
}
