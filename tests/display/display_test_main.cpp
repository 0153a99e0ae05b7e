// One user interface for the whole test program, on the X server the caller names (DISPLAY).

#include <gtest/gtest.h>

#include "platform/runtime/win_app.h"
#include "res/register_resources.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    res::RegisterResources();
    platform::UserInterface ui(argc, argv);
    return RUN_ALL_TESTS();
}
