// Start and Stop again and again with frames flowing, players coming and going and the
// settings changing while it runs, and again with two players playing both games under the
// skeleton overlay: nothing may be left behind. Threads and open descriptors
// come back to what they were. The resident memory and the heap in use of each cycle are
// reported with the slope of a straight line through them, not asserted: in the plain build the
// heap in use grows by about 33 KB a cycle, not yet told apart from what OpenNI keeps of each
// context, and under the sanitizers the C heap's figures are not the allocator's.
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "games/player.h"
#include "games/reveal_game.h"
#include "platform/testing/test_hooks.h"
#include "res/resource.h"
#include "sensor/sensor_globals.h"
#include "sensor/sensor_setup.h"
#include "tests/e2e/scene_harness.h"

namespace {

using saltiro_test::Click;
using saltiro_test::ControlOf;
using saltiro_test::RunPanel;
using saltiro_test::SceneRun;
using saltiro_test::WaitForFrames;

// Bounded by time: a cycle takes about a second in the plain build.
constexpr int kCycles = saltiro_test::kSlowdown > 1 ? 8 : 30;
constexpr int kGamesCycles = saltiro_test::kSlowdown > 1 ? 6 : 20;
// Before the counting starts: OpenNI loads its modules and the layer makes its caches once.
constexpr int kWarmUpCycles = 2;
// Frames of each half of a cycle: the scene's players come and go within 12.
constexpr int kFramesPerHalf = 7;
constexpr int kEffectCount = 3;

// The framework's global thread pool keeps up to one thread per core, each with one event
// descriptor, for half a minute after its last use (the drawing converts pictures on it). They
// are the framework's, and counted out.
constexpr const char* kPoolThreadName = "Thread (pooled)";

std::vector<std::string> ThreadNames() {
    std::vector<std::string> names;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

int PoolThreadCount() {
    int nCount = 0;
    for (const std::string& name : ThreadNames()) {
        nCount += name == kPoolThreadName;
    }
    return nCount;
}

int ThreadCount() {
    return static_cast<int>(ThreadNames().size()) - PoolThreadCount();
}

int DescriptorCount() {
    int nCount = -1;  // the one opendir holds
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) {
            nCount += entry->d_name[0] != '.';
        }
        closedir(dir);
    }
    return nCount - PoolThreadCount();
}

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long nPages = 0, nResident = 0;
    statm >> nPages >> nResident;
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The C heap's bytes in use, in kilobytes: steadier than the resident memory, which also
// follows the allocator's and the framework's caches.
long HeapInUseKb() {
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

// Least squares: kilobytes per cycle.
double Slope(const std::vector<long>& values) {
    const double n = static_cast<double>(values.size());
    double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = static_cast<double>(i), y = static_cast<double>(values[i]);
        sumX += x;
        sumY += y;
        sumXY += x * y;
        sumXX += x * x;
    }
    return (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
}

// Threads of the module and the capture thread may take a moment to be gone after Stop.
bool SettlesTo(int (*count)(), int expected) {
    platform::PumpMessagesUntil([&] { return count() == expected; }, 5000);
    return count() == expected;
}

// One Start, frames with a change of every kind of setting in between, and Stop.
void Cycle(CSaltiroDlg& dlg, int nCycle) {
    Click(dlg, IDOK);
    ASSERT_NE(dlg.m_pViewer, nullptr) << "cycle " << nCycle << ": set-up stopped at "
                                      << static_cast<int>(LastSensorSetupOutcome());
    ASSERT_TRUE(WaitForFrames(dlg, kFramesPerHalf)) << "cycle " << nCycle;
    Click(dlg, nCycle % 2 == 0 ? IDC_DEPTH : IDC_IMAGE);
    platform::ChooseComboItem(ControlOf(dlg, IDC_EFFECT), nCycle % kEffectCount);
    platform::DragTrackbarTo(ControlOf(dlg, IDC_TRANSPARENCY), 255 - 20 * (nCycle % 8));
    Click(dlg, nCycle % 3 == 0 ? IDC_LABELING : IDC_SKELETON);
    platform::TypeText(ControlOf(dlg, IDC_DEPTH_VALUE), nCycle % 2 == 0 ? u"120" : u"40");
    ASSERT_TRUE(WaitForFrames(dlg, 2 * kFramesPerHalf)) << "cycle " << nCycle;
    Click(dlg, IDOK);
    ASSERT_EQ(dlg.m_pViewer, nullptr) << "cycle " << nCycle;
    ASSERT_EQ(g_sensorContext, nullptr) << "cycle " << nCycle;
}

template <typename Done>
bool WaitUnderLock(Done done, int timeout_ms) {
    return platform::PumpMessagesUntil(
        [&] {
            std::lock_guard lock(g_sensorLock);
            return done();
        },
        timeout_ms);
}

// One Start with the skeleton overlay and both games on, played until the first player's face
// picture is on show and the second's hand sign is; the games and the overlay are switched off
// and on again while frames flow; then Stop.
void GamesCycle(CSaltiroDlg& dlg, int nCycle) {
    ASSERT_TRUE(dlg.IsDlgButtonChecked(IDC_SKELETON) == BST_CHECKED &&
                dlg.IsDlgButtonChecked(IDC_REVEAL) == BST_CHECKED &&
                dlg.IsDlgButtonChecked(IDC_ROCK_PAPER_SCISSORS) == BST_CHECKED)
        << "cycle " << nCycle;
    Click(dlg, IDOK);
    ASSERT_NE(dlg.m_pViewer, nullptr) << "cycle " << nCycle << ": set-up stopped at "
                                      << static_cast<int>(LastSensorSetupOutcome());
    const int nGameTimeout_ms = 10000 * saltiro_test::kSlowdown;
    ASSERT_TRUE(
        WaitUnderLock([] { return g_aPlayers[1].m_fRevealState == REVEAL_SHOWN; }, nGameTimeout_ms))
        << "cycle " << nCycle << ": no reveal";
    ASSERT_TRUE(WaitUnderLock([] { return g_aPlayers[2].m_nHandSign != 0; }, nGameTimeout_ms))
        << "cycle " << nCycle << ": no hand sign";
    platform::DragTrackbarTo(ControlOf(dlg, IDC_TRANSPARENCY), 255 - 30 * (nCycle % 4));
    const int nSwitched = nCycle % 3 == 0   ? IDC_SKELETON
                          : nCycle % 3 == 1 ? IDC_REVEAL
                                            : IDC_ROCK_PAPER_SCISSORS;
    Click(dlg, nSwitched);
    ASSERT_TRUE(WaitForFrames(dlg, dlg.m_pViewer->m_nFrameCount + 3)) << "cycle " << nCycle;
    Click(dlg, nSwitched);
    ASSERT_TRUE(WaitForFrames(dlg, dlg.m_pViewer->m_nFrameCount + 3)) << "cycle " << nCycle;
    Click(dlg, IDOK);
    ASSERT_EQ(dlg.m_pViewer, nullptr) << "cycle " << nCycle;
    ASSERT_EQ(g_sensorContext, nullptr) << "cycle " << nCycle;
}

// Warm-up cycles, then `nCycles` counted ones: threads and descriptors must come back to their
// count after each, and the resident memory and heap per cycle are printed with their slopes.
template <typename CycleFn>
void Soak(const char* szWhat, CSaltiroDlg& dlg, int nCycles, CycleFn cycle) {
    for (int n = 0; n < kWarmUpCycles; ++n) {
        cycle(dlg, n);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    const int nThreads = ThreadCount();
    const int nDescriptors = DescriptorCount();
    std::vector<long> residentKb, heapKb;
    for (int n = 0; n < nCycles; ++n) {
        cycle(dlg, kWarmUpCycles + n);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        EXPECT_TRUE(SettlesTo(ThreadCount, nThreads)) << "cycle " << n << ": " << ThreadCount();
        EXPECT_TRUE(SettlesTo(DescriptorCount, nDescriptors))
            << "cycle " << n << ": " << DescriptorCount();
        residentKb.push_back(ResidentKb());
        heapKb.push_back(HeapInUseKb());
    }
    const double slope = Slope(residentKb);
    const double heapSlope = Slope(heapKb);
    std::printf(
        "soak (%s): %d cycles, resident memory %ld KB after the first, %ld KB after the "
        "last, slope %.1f KB per cycle; heap in use %ld KB to %ld KB, slope %.1f KB "
        "per cycle\n",
        szWhat, nCycles, residentKb.front(), residentKb.back(), slope, heapKb.front(),
        heapKb.back(), heapSlope);
    ::testing::Test::RecordProperty("cycles", nCycles);
    ::testing::Test::RecordProperty("resident_kb_first", std::to_string(residentKb.front()));
    ::testing::Test::RecordProperty("resident_kb_last", std::to_string(residentKb.back()));
    ::testing::Test::RecordProperty("resident_kb_per_cycle", std::to_string(slope));
    ::testing::Test::RecordProperty("heap_kb_per_cycle", std::to_string(heapSlope));
}

TEST(Soak, StartStopCyclesLeaveNoThreadOrDescriptor) {
    SceneRun run("players_coming_and_going.json", saltiro_test::QuarterSizeConfig());
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] { Soak("settings", dlg, kCycles, Cycle); });
}

TEST(Soak, GamesThroughStartStopCyclesLeaveNoThreadOrDescriptor) {
    SceneRun run("two_players_playing.json", saltiro_test::QuarterSizeConfig());
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        // The skeleton overlay and hide-and-reveal are on from the start.
        Click(dlg, IDC_ROCK_PAPER_SCISSORS);
        Soak("games", dlg, kGamesCycles, GamesCycle);
    });
}

}  // namespace
