// The About tests run the program's own classes under Qt's offscreen platform, with one
// application object as the program has, and answer every message box themselves.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/saltiro_app.h"
#include "res/register_resources.h"
#include "tests/about/about_test_support.h"

namespace {

CSaltiroApp g_testApp;

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        unsetenv(name);
    }
    setenv("LANG", "C", 1);
    res::RegisterResources();
    platform::UserInterface ui(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& request) {
        about_test::MessageBoxes().push_back(request);
        return IDOK;
    });
    const int result = RUN_ALL_TESTS();
    platform::SetMessageBoxHandler({});
    return result;
}
