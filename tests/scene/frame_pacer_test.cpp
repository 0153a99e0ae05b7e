/*
 * Checks when the next frame falls due, using made-up time points instead of a real clock, so no
 * test waits. A test starts a pacer, reports frames as taken and reads the schedule that follows.
 */
#include "scene/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

using Clock = scene::FramePacer::Clock;
using std::chrono::milliseconds;

TEST(FramePacer, KeepsTheFrameRateForAConsumerThatKeepsUp) {
    scene::FramePacer pacer(50);  // 20 ms
    const Clock::time_point start{};
    pacer.Start(start);
    EXPECT_EQ(pacer.NextDue(), start + milliseconds(20));
    // Taken a little late each time: the schedule does not drift.
    pacer.FrameTaken(start + milliseconds(23));
    // The next due time counts from the last due time, 20 + 20, not from the late pick-up at 23.
    EXPECT_EQ(pacer.NextDue(), start + milliseconds(40));
    pacer.FrameTaken(start + milliseconds(41));
    EXPECT_EQ(pacer.NextDue(), start + milliseconds(60));
}

TEST(FramePacer, ASlowConsumerGetsTheNextFrameAtOnceButNoBurst) {
    scene::FramePacer pacer(50);
    const Clock::time_point start{};
    pacer.Start(start);
    pacer.FrameTaken(start + milliseconds(200));  // nine frames late
    // One period on from 20 would be 40, long past, so the schedule moves up to the present and
    // drops the backlog.
    EXPECT_EQ(pacer.NextDue(), start + milliseconds(200));
    pacer.FrameTaken(start + milliseconds(200));
    EXPECT_EQ(pacer.NextDue(), start + milliseconds(220));
}

TEST(FramePacer, StartingAgainStartsAFreshSchedule) {
    scene::FramePacer pacer(25);
    pacer.Start(Clock::time_point{});
    pacer.FrameTaken(Clock::time_point{} + milliseconds(40));
    const Clock::time_point restart = Clock::time_point{} + milliseconds(5000);
    pacer.Start(restart);
    // The old schedule would have given 80; the restart gives 5000 + 40.
    EXPECT_EQ(pacer.NextDue(), restart + milliseconds(40));
}

}  // namespace

TEST(FramePacer, CountsTheFramesThatCameDueWhileTheConsumerWasAway) {
    scene::FramePacer pacer(50);  // 20 ms
    const Clock::time_point start{};
    pacer.Start(start);
    EXPECT_EQ(pacer.FramesDueBy(start + milliseconds(19)), 1);  // not even due yet
    EXPECT_EQ(pacer.FramesDueBy(start + milliseconds(20)), 1);
    EXPECT_EQ(pacer.FramesDueBy(start + milliseconds(39)), 1);
    EXPECT_EQ(pacer.FramesDueBy(start + milliseconds(40)), 2);
    const int frames = pacer.FramesDueBy(start + milliseconds(85));
    EXPECT_EQ(frames, 4);  // due at 20, 40, 60 and 80
    pacer.FrameTaken(start + milliseconds(85), frames);
    // Four frames taken move the schedule four periods on, 20 + 4 * 20.
    EXPECT_EQ(pacer.NextDue(), start + milliseconds(100));
}
