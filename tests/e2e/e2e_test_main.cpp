// End-to-end tests: the program's own classes on the scene sensor, through the platform layer
// on Qt's offscreen platform. SALTIRO_E2E_OPENNI_ROOT (the build tree's registry holding the
// scene sensor) comes from the build.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/saltiro_app.h"
#include "tests/app/panel_harness.h"

namespace {

CSaltiroApp g_testApp;

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        unsetenv(name);
    }
    setenv("LANG", "C", 1);
    setenv("OPEN_NI_INSTALL_PATH", SALTIRO_E2E_OPENNI_ROOT, 1);
    platform::UserInterface ui(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new saltiro_test::MessageBoxEnvironment);
    return RUN_ALL_TESTS();
}
