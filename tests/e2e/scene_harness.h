#pragma once
// Running the panel on the scene sensor: a folder holding the program's own SamplesConfig.xml
// (or a test's), the scene to play, and waiting for frames.

#include <string>

#include "tests/app/panel_harness.h"
#include "viewer/kinect_obj.h"

namespace saltiro_test {

// How much longer than the plain build the sanitizer builds take to run a scene: waits for
// what a scene does are scaled by it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSlowdown = 4;
#else
inline constexpr int kSlowdown = 1;
#endif

// The fixture scene `name` of tests/e2e/scenes.
std::string ScenePath(const std::string& name);

// The program's SamplesConfig.xml as the build places it beside the program.
std::string ProductConfig();

// The program's configuration at a quarter of the pixels (320 x 240): what does not depend on
// the size runs faster, most of all under the sanitizers.
std::string QuarterSizeConfig();

// A configuration folder with `config` as its SamplesConfig.xml, and `scene` played by the
// scene sensor, for the object's lifetime.
class SceneRun {
public:
    SceneRun(const std::string& scene, const std::string& config = ProductConfig());

private:
    TempFolder m_folder;
    SensorConfigFolderScope m_configScope;
    EnvironmentScope m_sceneScope;
};

// Handles events until the running viewer has handled `nFrames` frames since its Start; false
// when that takes longer than `timeout_ms` or no viewer runs.
bool WaitForFrames(const CSaltiroDlg& dlg, int nFrames, int timeout_ms = 10000 * kSlowdown);

}  // namespace saltiro_test
