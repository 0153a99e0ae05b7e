// A process that exits (exit() from anywhere, as the windowing system does when the display
// connection breaks) while a worker thread loops on a flag: the registered stop request ends
// the loop before the thread is joined, so the process ends instead of hanging.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/framework.h"

namespace {

std::atomic<bool> g_bLooping{false};

void ClearLooping() {
    g_bLooping = false;
}

UINT LoopUntilCleared(LPVOID) {
    while (g_bLooping) {
        Sleep(5);
    }
    return 0;
}

void ExitWhileLooping(bool withStopRequest) {
    alarm(2);  // a hang ends as a failure, not as a stuck test
    g_bLooping = true;
    platform::SetThreadStopRequestAtExit(withStopRequest ? &ClearLooping : nullptr);
    if (AfxBeginThread(LoopUntilCleared, nullptr) == nullptr) {
        std::_Exit(2);
    }
    std::exit(0);
}

TEST(ThreadExitDeathTest, TheStopRequestEndsALoopingThreadAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileLooping(true), testing::ExitedWithCode(0), "");
    // Without it the join at exit waits for good: the alarm ends the process.
    EXPECT_EXIT(ExitWhileLooping(false), testing::KilledBySignal(SIGALRM), "");
}

}  // namespace
