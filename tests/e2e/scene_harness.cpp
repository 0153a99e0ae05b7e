/*
 * Supplies a scene run with its scene path and configuration text, which SceneRun writes to a
 * folder and announces through scopes that last as long as it does. WaitForFrames then pumps
 * messages until the viewer's own count is high enough.
 */
#include "tests/e2e/scene_harness.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace saltiro_test {

std::string ScenePath(const std::string& name) {
    return (std::filesystem::path(SALTIRO_E2E_SCENES) / name).string();
}

std::string ProductConfig() {
    // A file that cannot be opened gives an empty string here, not an error.
    std::ifstream file(SALTIRO_PRODUCT_CONFIG);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string QuarterSizeConfig() {
    std::string config = ProductConfig();
    for (size_t at = config.find("xRes=\"640\" yRes=\"480\""); at != std::string::npos;
         at = config.find("xRes=\"640\" yRes=\"480\"", at)) {
        config.replace(at, 22, "xRes=\"320\" yRes=\"240\"");
    }
    return config;
}

// The comma operator writes the file before the folder's path reaches m_configScope. m_folder is
// declared first, so it exists by then and is destroyed last.
SceneRun::SceneRun(const std::string& scene, const std::string& config)
    : m_configScope((m_folder.Write("SamplesConfig.xml", config), m_folder.Path())),
      m_sceneScope("SALTIRO_SCENE", ScenePath(scene).c_str()) {}

bool WaitForFrames(const CSaltiroDlg& dlg, int nFrames, int timeout_ms) {
    return platform::PumpMessagesUntil(
        [&] { return dlg.m_pViewer != nullptr && dlg.m_pViewer->m_nFrameCount >= nFrames; },
        timeout_ms);
}

}  // namespace saltiro_test
