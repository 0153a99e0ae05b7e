// One user interface for the whole test program, on Qt's offscreen platform unless the caller
// chose another.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/runtime/win_app.h"
#include "res/register_resources.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    res::RegisterResources();
    platform::UserInterface ui(argc, argv);
    return RUN_ALL_TESTS();
}
