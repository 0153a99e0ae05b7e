// One frame's overlay work for two tracked players (limbs, hand circles, a revealed face and a
// thrown sign, drawn into the 640 x 480 off-screen picture), timed beside the composition of
// the same frame (the pixel work and the stretch into the off-screen picture) in the same
// iterations. Counters: compose_us, the composition's time per frame, and overlay_share,
// overlay time / composition time (the goal: under 0.25).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_frames.h"
#include "common/display_mode.h"
#include "games/face_pictures.h"
#include "games/player.h"
#include "games/reveal_game.h"
#include "games/skeleton_overlay.h"
#include "res/resource.h"
#include "tests/games/fixture_joint_source.h"
#include "viewer/frame_composition.h"
#include "viewer/prepare_frame_buffers.h"

namespace {

using Clock = std::chrono::steady_clock;
using games_test::FixtureJointSource;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A standing body whose head is at (x, 100), 2400 mm away.
void PlaceBody(FixtureJointSource& sensor, UserId nUser, float x) {
    struct Placed {
        SkeletonJoint eJoint;
        float dx;
        float y;
    };
    static constexpr Placed kBody[] = {
        {JOINT_HEAD, 0, 100},
        {JOINT_NECK, 0, 140},
        {JOINT_TORSO, 0, 220},
        {JOINT_LEFT_SHOULDER, 40, 140},
        {JOINT_LEFT_ELBOW, 70, 190},
        {JOINT_LEFT_HAND, 80, 240},
        {JOINT_RIGHT_SHOULDER, -40, 140},
        {JOINT_RIGHT_ELBOW, -70, 190},
        {JOINT_RIGHT_HAND, -80, 240},
        {JOINT_LEFT_HIP, 25, 280},
        {JOINT_LEFT_KNEE, 30, 350},
        {JOINT_LEFT_FOOT, 30, 420},
        {JOINT_RIGHT_HIP, -25, 280},
        {JOINT_RIGHT_KNEE, -30, 350},
        {JOINT_RIGHT_FOOT, -30, 420},
    };
    for (const Placed& joint : kBody) {
        sensor.Place(nUser, joint.eJoint, x + joint.dx, joint.y, 2400.0f);
    }
}

void BM_OverlayBesideComposition(benchmark::State& state) {
    std::string source;
    const std::vector<BenchFrame> frames = LoadBenchFrames(640, 480, source);
    if (frames.empty()) {
        state.SkipWithError(("no demo scene frames: " + source).c_str());
        return;
    }
    FacePictures faces = LoadFacePictures();
    if (faces.m_nFaceCount < 1 || faces.m_phFaces[0] == nullptr) {
        state.SkipWithError("no face pictures beside the program");
        return;
    }

    HDC hMemDC = CreateCompatibleDC(nullptr);
    HBITMAP hPicture = CreateCompatibleBitmap(hMemDC, 640, 480);
    HGDIOBJ hOldPicture = SelectObject(hMemDC, hPicture);
    FrameBuffer pFrame;
    FrameBuffer pPrevFrame;
    PrepareFrameBuffers(pFrame, pPrevFrame, 640, 480);

    GameView view;
    view.m_bSkeleton = TRUE;
    view.m_bRockPaperScissors = TRUE;
    view.m_bReveal = TRUE;
    view.m_nFrameWidth = 640;
    view.m_nFrameHeight = 480;
    const int kSignIds[HAND_BITMAP_COUNT] = {IDB_SCISSORS_RIGHT, IDB_PAPER_RIGHT, IDB_ROCK_RIGHT,
                                             IDB_SCISSORS_LEFT,  IDB_PAPER_LEFT,  IDB_ROCK_LEFT};
    for (int i = 0; i < HAND_BITMAP_COUNT; ++i) {
        view.m_hHandBitmaps[i] = LoadBitmapW(nullptr, MAKEINTRESOURCEW(kSignIds[i]));
    }
    GetObjectW(view.m_hHandBitmaps[0], sizeof(view.m_bmHand), &view.m_bmHand);
    view.m_phFaces = faces.m_phFaces;
    view.m_nFaceCount = faces.m_nFaceCount;

    // Player 1: limbs, both circles (one hand forward, one back) and a face on show. Player 2:
    // limbs and a sign on the right hand.
    FixtureJointSource sensor;
    PlaceBody(sensor, 1, 200);
    sensor.Place(1, JOINT_RIGHT_HAND, 120, 240, 2100.0f);
    sensor.Place(1, JOINT_LEFT_HAND, 280, 240, 2500.0f);
    PlaceBody(sensor, 2, 450);
    sensor.Place(2, JOINT_RIGHT_HAND, 370, 200, 1800.0f);
    ResetPlayer(1);
    ResetPlayer(2);
    const CompositionSettings settings{DISPLAY_IMAGE_DEPTH, TRUE, 20, 200};

    double dComposeSeconds = 0;
    double dOverlaySeconds = 0;
    size_t nFrame = 0;
    for (auto _ : state) {
        const BenchFrame& frame = frames[nFrame++ % frames.size()];
        Clock::time_point start = Clock::now();
        ComposeFramePixels(frame.Maps(), settings, 0, g_afDepthHistogram, pFrame.get());
        StretchDIBits(hMemDC, 0, 0, 640, 480, 0, 0, pFrame->biWidth, pFrame->biHeight,
                      FramePixels(pFrame.get()), reinterpret_cast<const BITMAPINFO*>(pFrame.get()),
                      DIB_RGB_COLORS, SRCCOPY);
        dComposeSeconds += SecondsSince(start);

        // The face stays on show whatever the detector made of the last frame.
        g_aPlayers[1].m_fRevealState = REVEAL_SHOWN;
        start = Clock::now();
        for (const UserId nUser : {UserId{1}, UserId{2}}) {
            DrawUserOverlay(view, nUser, CDC::FromHandle(hMemDC), sensor);
            DrawRevealedFace(view, nUser, hMemDC, sensor);
        }
        const double dOverlay = SecondsSince(start);
        state.SetIterationTime(dOverlay);
        dOverlaySeconds += dOverlay;
    }
    if (g_aPlayers[2].m_nHandSign == 0) {
        state.SkipWithError("player 2 threw no sign");
    }
    state.counters["compose_us"] =
        benchmark::Counter(dComposeSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["overlay_share"] = dComposeSeconds > 0 ? dOverlaySeconds / dComposeSeconds : 0;

    for (HBITMAP hSign : view.m_hHandBitmaps) {
        DeleteObject(hSign);
    }
    ReleaseFacePictures(faces);
    SelectObject(hMemDC, hOldPicture);
    DeleteDC(hMemDC);
    DeleteObject(hPicture);
}

BENCHMARK(BM_OverlayBesideComposition)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });

}  // namespace

BENCHMARK_MAIN();
