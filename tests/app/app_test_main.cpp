// The panel, sensor and end-to-end tests run the program's own classes under Qt's offscreen
// platform, with one application object as the program has, and answer every message box
// themselves. SALTIRO_TEST_LOCALE and SALTIRO_TEST_OPENNI_ROOT (the private registry of the
// executable's sensor modules) come from the build.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/saltiro_app.h"
#include "res/register_resources.h"
#include "tests/app/panel_harness.h"

namespace {

CSaltiroApp g_testApp;

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The locale decides the user-interface language once, at its first use.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        unsetenv(name);
    }
    setenv("LANG", SALTIRO_TEST_LOCALE, 1);
    // The sensor framework finds only the modules of the tests' own registry.
    setenv("OPEN_NI_INSTALL_PATH", SALTIRO_TEST_OPENNI_ROOT, 1);
    res::RegisterResources();
    platform::UserInterface ui(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new saltiro_test::MessageBoxEnvironment);
    return RUN_ALL_TESTS();
}
