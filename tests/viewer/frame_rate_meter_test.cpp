/*
 * Checks how times between frames turn into a frames-per-second read-out, first as a plain
 * conversion and then over windows of counted frames. Meter keeps the four counters that
 * CountFrame reads and updates, so each call continues from the state the last one left. The tests
 * feed it made-up millisecond times and need no real clock.
 */
#include "viewer/frame_rate_meter.h"

#include <gtest/gtest.h>

namespace {

struct Meter {
    int nFpsStart = 0;
    int nFpsElapsed = 0;
    int nFpsFrames = 0;
    int nFps = 0;
    bool Count(int nNow) { return CountFrame({nFpsStart, nFpsElapsed, nFpsFrames, nFps}, nNow); }
};

TEST(FrameRateMeter, RateFromMillisecondsPerFrame) {
    // The division drops the fraction: 1000 / 34 is 29.4 and gives 29. Zero and negative times
    // give 0 instead of dividing.
    const std::pair<int, int> cases[] = {{66, 15}, {33, 30}, {34, 29}, {1, 1000}, {0, 0}, {-3, 0}};
    for (const auto& [nMilliseconds, nExpected] : cases) {
        EXPECT_EQ(FramesPerSecond(nMilliseconds), nExpected) << nMilliseconds << " ms";
    }
}

TEST(FrameRateMeter, FirstFrameStartsAWindowAndShowsZero) {
    Meter meter;
    EXPECT_TRUE(meter.Count(5000));
    EXPECT_EQ(meter.nFps, 0);
    EXPECT_EQ(meter.nFpsStart, 5000);
    EXPECT_EQ(meter.nFpsFrames, 1);
}

TEST(FrameRateMeter, ReadOutChangesOnlyAtTheNextWindowsFirstFrame) {
    for (const auto& [nSpacing, nExpected] :
         {std::pair{66, 15}, std::pair{33, 30}, std::pair{34, 29}, std::pair{0, 0}}) {
        Meter meter;
        int nNow = 1000;
        EXPECT_TRUE(meter.Count(nNow));
        // Starts at 2 because the call above already counted frame 1.
        for (int nFrame = 2; nFrame <= FPS_WINDOW_FRAMES; ++nFrame) {
            nNow += nSpacing;
            EXPECT_FALSE(meter.Count(nNow)) << "frame " << nFrame;
        }
        EXPECT_EQ(meter.nFps, nExpected) << nSpacing << " ms apart";
        nNow += nSpacing;
        // One frame past FPS_WINDOW_FRAMES opens a new window: the start moves to this frame's
        // time and the count returns to 1, while the old rate stays on show.
        EXPECT_TRUE(meter.Count(nNow)) << nSpacing << " ms apart";
        EXPECT_EQ(meter.nFps, nExpected);
        EXPECT_EQ(meter.nFpsStart, nNow);
        EXPECT_EQ(meter.nFpsFrames, 1);
    }
}

TEST(FrameRateMeter, EachFrameUsesTheTimeSinceTheWindowStart) {
    Meter meter;
    meter.Count(0);
    meter.Count(50);  // 50 / 1
    EXPECT_EQ(meter.nFps, 20);
    meter.Count(250);  // 250 / 2 = 125 ms per frame
    EXPECT_EQ(meter.nFps, 8);
    EXPECT_EQ(meter.nFpsElapsed, 250);
}

}  // namespace
