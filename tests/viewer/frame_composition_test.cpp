#include "viewer/frame_composition.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/display_mode.h"
#include "tests/support/cpu_tiers.h"
#include "tests/viewer/composition_fixture.h"

namespace {

// The tables' cases print as they are named.
template <typename Case>
requires requires(const Case& c) {
    c.name;
} || requires(const Case& c) {
    CaseName(c);
}
void PrintTo(const Case& c, std::ostream* out) {
    if constexpr (requires { c.name; }) {
        *out << c.name;
    } else {
        *out << CaseName(c);
    }
}

// A suite of plain cases, on every tier.
#define TIER_SUITE(Suite)             \
    class Suite : public TierTest {}; \
    INSTANTIATE_TEST_SUITE_P(Tiers, Suite, testing::ValuesIn(cpu::TiersToTest()), TierTestName)

CompositionSettings Settings(int nMode, BOOL bLabeling, int nDepthThreshold = 20,
                             int nImageThreshold = 200) {
    return {nMode, bLabeling, nDepthThreshold, nImageThreshold};
}

// ---- The depth histogram

struct HistogramCase {
    const char* name;
    std::vector<uint16_t> depths;
    std::vector<std::pair<int, float>> entries;  // depth, expected nearness
};

class DepthHistogramTest : public TierTable<HistogramCase> {};

TEST_P(DepthHistogramTest, HoldsTheNearnessOfEveryDepth) {
    const HistogramCase& c = Param();
    TestFrame frame(static_cast<int>(c.depths.size()), 1, c.depths);
    std::fill(std::begin(g_afDepthHistogram), std::end(g_afDepthHistogram), 99.0f);
    Compose(frame, Settings(DISPLAY_NONE, FALSE));
    for (auto [nDepth, fExpected] : c.entries) {
        EXPECT_EQ(g_afDepthHistogram[nDepth], fExpected) << "depth " << nDepth;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DepthHistogramTest,
    OnEveryTier<HistogramCase>(testing::Values(
        // Four counted pixels; 0 and 9000 take no part.
        HistogramCase{"Quarters",
                      {1000, 0, 1000, 2000, 9000, 3000},
                      {{0, 0.f},
                       {1, 256.f},
                       {999, 256.f},
                       {1000, 128.f},
                       {1999, 128.f},
                       {2000, 64.f},
                       {3000, 0.f},
                       {7999, 0.f}}},
        // Thirds are truncated, not rounded.
        HistogramCase{"Thirds", {10, 20, 30}, {{10, 170.f}, {20, 85.f}, {30, 0.f}}},
        HistogramCase{"RangeEdges", {1, 7999}, {{1, 128.f}, {7998, 128.f}, {7999, 0.f}}},
        // Nothing between 1 and 7999: every entry stays 0.
        HistogramCase{
            "NoDepth", {0, 8000, 65535}, {{0, 0.f}, {1, 0.f}, {4000, 0.f}, {7999, 0.f}}})),
    TierCaseName<HistogramCase>);

// ---- Each display mode on one small frame, 3 x 2 (a width that needs row padding)
//
//   pixel  depth  label  nearness
//   0      0      0      -          no depth
//   1      500    1      192
//   2      1000   0      128
//   3      2000   2      64
//   4      4000   0      0 -> 1     the farthest
//   5      9000   0      -          beyond the histogram
TestFrame ModeFixture() {
    return TestFrame(3, 2, {0, 500, 1000, 2000, 4000, 9000}, {0, 1, 0, 2, 0, 0});
}

constexpr Bgr kBlack{0, 0, 0};
Bgr Grey(int v) {
    return {uint8_t(v), uint8_t(v), uint8_t(v)};
}
Bgr Red(int v) {
    return {0, 0, uint8_t(v)};
}
const Bgr kCam0 = CameraColour(0), kCam1 = CameraColour(1), kCam2 = CameraColour(2),
          kCam3 = CameraColour(3);

struct ModeCase {
    const char* name;
    int nMode;
    BOOL bLabeling;
    int nSkeletonState;
    std::vector<Bgr> expected;
};

class DisplayModeTest : public TierTable<ModeCase> {};

TEST_P(DisplayModeTest, PaintsThePicture) {
    const ModeCase& c = Param();
    // Image threshold 100: the camera shows nearness 192 and 128, not 64.
    FramePtr pFrame =
        Compose(ModeFixture(), Settings(c.nMode, c.bLabeling, 20, 100), c.nSkeletonState);
    EXPECT_EQ(AllPixels(pFrame.get()), c.expected);
}

const Bgr kUser1 = Red(192);  // label 1: red
const Bgr kUser2{0, 64, 0};   // label 2: green

INSTANTIATE_TEST_SUITE_P(
    Modes, DisplayModeTest,
    OnEveryTier<ModeCase>(testing::Values(
        ModeCase{"None", DISPLAY_NONE, FALSE, 0, std::vector<Bgr>(6, kBlack)},
        ModeCase{"NoneLabeling",
                 DISPLAY_NONE,
                 TRUE,
                 0,
                 {kBlack, kUser1, kBlack, kUser2, kBlack, kBlack}},
        ModeCase{"ImageDepth",
                 DISPLAY_IMAGE_DEPTH,
                 FALSE,
                 0,
                 {kCam0, Grey(63), Grey(127), Grey(191), kBlack, kBlack}},
        // Users in colour over the camera; a pixel without a user keeps its camera colour.
        ModeCase{"ImageDepthLabeling",
                 DISPLAY_IMAGE_DEPTH,
                 TRUE,
                 0,
                 {kCam0, kUser1, kCam2, kUser2, kBlack, kBlack}},
        ModeCase{"Depth",
                 DISPLAY_DEPTH,
                 FALSE,
                 0,
                 {kBlack, Grey(63), Grey(127), Grey(191), kBlack, kBlack}},
        ModeCase{"DepthLabeling",
                 DISPLAY_DEPTH,
                 TRUE,
                 0,
                 {kBlack, kUser1, kBlack, kUser2, kBlack, kBlack}},
        ModeCase{"Image", DISPLAY_IMAGE, FALSE, 0, {kCam0, kCam1, kCam2, kBlack, kBlack, kBlack}},
        ModeCase{"ImageLabeling",
                 DISPLAY_IMAGE,
                 TRUE,
                 0,
                 {kBlack, kCam1, kBlack, kCam3, kBlack, kBlack}},
        ModeCase{"Diff",
                 DISPLAY_DIFF,
                 FALSE,
                 0,
                 {kBlack, Grey(192), Grey(128), Grey(64), Grey(1), kBlack}},
        ModeCase{"LaplacianLabeling",
                 DISPLAY_LAPLACIAN,
                 TRUE,
                 0,
                 {kBlack, Grey(192), Grey(128), Grey(64), Grey(1), kBlack}},
        // A tracked user changes nothing.
        ModeCase{"DepthTracked",
                 DISPLAY_DEPTH,
                 FALSE,
                 2,
                 {kBlack, Grey(63), Grey(127), Grey(191), kBlack, kBlack}},
        ModeCase{"NoneTracked", DISPLAY_NONE, FALSE, 2, std::vector<Bgr>(6, kBlack)},
        // A calibration turns every pixel with depth red, over the camera, in every mode.
        ModeCase{"NoneCalibrating",
                 DISPLAY_NONE,
                 FALSE,
                 1,
                 {kBlack, Red(192), Red(128), Red(64), Red(1), kBlack}},
        ModeCase{"ImageCalibrating",
                 DISPLAY_IMAGE,
                 FALSE,
                 1,
                 {kCam0, Red(192), Red(128), Red(64), Red(1), kBlack}},
        ModeCase{"ImageDepthLabelingCalibrating",
                 DISPLAY_IMAGE_DEPTH,
                 TRUE,
                 1,
                 {kCam0, Red(192), Red(128), Red(64), Red(1), kBlack}},
        ModeCase{"DiffCalibrating",
                 DISPLAY_DIFF,
                 TRUE,
                 1,
                 {kBlack, Red(192), Red(128), Red(64), Red(1), kBlack}})),
    TierCaseName<ModeCase>);

TIER_SUITE(ImageDepth);

TEST_P(ImageDepth, KeepsTheCameraWhereTheDepthViewLeavesPixelsOut) {
    // Image threshold 0: every pixel shows the camera, 9000 mm (nearness 0) included; only
    // nearness 192 reaches the depth threshold of 150 and is drawn over it.
    FramePtr pFrame = Compose(ModeFixture(), Settings(DISPLAY_IMAGE_DEPTH, FALSE, 150, 0));
    EXPECT_EQ(AllPixels(pFrame.get()),
              (std::vector<Bgr>{kCam0, Grey(63), kCam2, kCam3, CameraColour(4), CameraColour(5)}));
}

// ---- The nearest and the farthest pixels
//
// 256 pixels: one at 500 mm (nearness 255), 127 at 1000 (128), 128 at 2000 (the farthest, 0).
TestFrame NearFarFixture() {
    std::vector<uint16_t> depths(256, 2000);
    depths[0] = 500;
    std::fill(depths.begin() + 1, depths.begin() + 128, 1000);
    return TestFrame(16, 16, depths, std::vector<uint16_t>(256, 3));
}

TIER_SUITE(NearestAndFarthest);

TEST_P(NearestAndFarthest, InvertedViewMakesTheNearestTransparentAndLeavesOutTheFarthest) {
    FramePtr pFrame = Compose(NearFarFixture(), Settings(DISPLAY_DEPTH, FALSE));
    EXPECT_EQ(PixelAt(pFrame.get(), 0, 0), kBlack);     // 255 - 255
    EXPECT_EQ(PixelAt(pFrame.get(), 1, 0), Grey(127));  // 255 - 128
    EXPECT_EQ(PixelAt(pFrame.get(), 0, 8), kBlack);     // nearness 1 is below the threshold 20
}

TEST_P(NearestAndFarthest, DepthThresholdIsInclusive) {
    FramePtr pAt = Compose(NearFarFixture(), Settings(DISPLAY_DEPTH, FALSE, 128));
    FramePtr pAbove = Compose(NearFarFixture(), Settings(DISPLAY_DEPTH, FALSE, 129));
    EXPECT_EQ(PixelAt(pAt.get(), 1, 0), Grey(127));
    EXPECT_EQ(PixelAt(pAbove.get(), 1, 0), kBlack);
    FramePtr pAll = Compose(NearFarFixture(), Settings(DISPLAY_DEPTH, FALSE, -5));
    EXPECT_EQ(PixelAt(pAll.get(), 0, 8), Grey(254));  // the farthest, drawn as nearness 1
}

TEST_P(NearestAndFarthest, FarthestIsDrawnWithNearnessOne) {
    FramePtr pGrey = Compose(NearFarFixture(), Settings(DISPLAY_LAPLACIAN, FALSE));
    EXPECT_EQ(PixelAt(pGrey.get(), 0, 0), Grey(255));
    EXPECT_EQ(PixelAt(pGrey.get(), 0, 8), Grey(1));
    FramePtr pRed = Compose(NearFarFixture(), Settings(DISPLAY_NONE, FALSE), 1);
    EXPECT_EQ(PixelAt(pRed.get(), 0, 8), Red(1));
    FramePtr pUser = Compose(NearFarFixture(), Settings(DISPLAY_DEPTH, TRUE));
    EXPECT_EQ(PixelAt(pUser.get(), 0, 8), (Bgr{1, 1, 0}));  // label 3, cyan
}

// ---- The user colour table, labels 0 to 11 at nearness 170, 85 and 1

TIER_SUITE(UserColours);

TEST_P(UserColours, FollowTheLabelModuloTenWithTruncatedFactors) {
    constexpr int kLabels = 12;
    const int kNearness[3] = {170, 85, 1};
    std::vector<uint16_t> depths, labels;
    for (uint16_t depth : {1000, 2000, 3000}) {
        for (uint16_t label = 0; label < kLabels; ++label) {
            depths.push_back(depth);
            labels.push_back(label);
        }
    }
    TestFrame frame(kLabels, 3, depths, labels);
    FramePtr pFrame = Compose(frame, Settings(DISPLAY_DEPTH, TRUE));

    // Twice the blue, green and red factor of each colour row.
    const int kDoubledFactors[10][3] = {{0, 2, 2}, {0, 0, 2}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0},
                                        {2, 1, 0}, {1, 2, 0}, {0, 1, 2}, {1, 0, 2}, {2, 2, 1}};
    for (int y = 0; y < 3; ++y) {
        for (int label = 0; label < kLabels; ++label) {
            Bgr expected = kBlack;  // label 0: no user, nothing drawn
            if (label != 0) {
                const int* f = kDoubledFactors[label % 10];
                const int v = kNearness[y];
                expected = {uint8_t(v * f[0] / 2), uint8_t(v * f[1] / 2), uint8_t(v * f[2] / 2)};
            }
            EXPECT_EQ(PixelAt(pFrame.get(), label, y), expected)
                << "label " << label << ", nearness " << kNearness[y];
        }
    }
}

// ---- Depths outside the histogram in the image pass
//
// 0 is "no depth" and always shows the camera; 8000 and beyond count as nearness 0, so they
// show only when the image threshold lets a nearness of 0 through. One pixel at 7999 mm is the
// only counted one (nearness 0).
struct RangeCase {
    uint16_t nDepth;
    int nImageThreshold;
    bool bCameraShown;
};

std::string CaseName(const RangeCase& c) {
    const std::string threshold = c.nImageThreshold < 0
                                      ? "minus" + std::to_string(-c.nImageThreshold)
                                      : std::to_string(c.nImageThreshold);
    return "depth" + std::to_string(c.nDepth) + "_threshold" + threshold;
}

class ImagePassRangeTest : public TierTable<RangeCase> {};

TEST_P(ImagePassRangeTest, ShowsTheCameraByNearness) {
    const RangeCase& c = Param();
    TestFrame frame(2, 1, {c.nDepth, 7999});
    FramePtr pFrame = Compose(frame, Settings(DISPLAY_IMAGE, FALSE, 20, c.nImageThreshold));
    EXPECT_EQ(PixelAt(pFrame.get(), 0, 0), c.bCameraShown ? CameraColour(0) : kBlack);
}

INSTANTIATE_TEST_SUITE_P(Depths, ImagePassRangeTest,
                         OnEveryTier<RangeCase>(testing::Values(
                             RangeCase{0, 200, true}, RangeCase{0, 100000, true},
                             RangeCase{7999, 0, true}, RangeCase{7999, 1, false},
                             RangeCase{8000, 0, true}, RangeCase{8000, 1, false},
                             RangeCase{65535, -7, true}, RangeCase{65535, 200, false})),
                         TierCaseName<RangeCase>);

TIER_SUITE(DepthPass);

TEST_P(DepthPass, NeverTouchesPixelsWithoutDepthOrBeyondTheHistogram) {
    TestFrame frame(4, 1, {0, 8000, 65535, 1500}, {1, 1, 1, 1});
    for (int nMode = DISPLAY_NONE; nMode <= DISPLAY_LAPLACIAN; ++nMode) {
        for (int nState : {0, 1}) {
            FramePtr pFrame = Compose(frame, Settings(nMode, TRUE, -100, 100000), nState);
            for (int x = 0; x < 3; ++x) {
                // Whatever the image pass left: black or the camera.
                const Bgr p = PixelAt(pFrame.get(), x, 0);
                EXPECT_TRUE(p == kBlack || p == CameraColour(x))
                    << "mode " << nMode << ", state " << nState << ", x " << x;
            }
            EXPECT_NE(PixelAt(pFrame.get(), 3, 0), kBlack) << "mode " << nMode;
        }
    }
}

TIER_SUITE(NoDepthAnywhere);

TEST_P(NoDepthAnywhere, ShowsOnlyTheCameraOfPixelsWithoutDepth) {
    TestFrame frame(3, 1, {0, 8000, 0}, {1, 1, 1});
    FramePtr pFrame = Compose(frame, Settings(DISPLAY_IMAGE_DEPTH, TRUE, -100), 1);
    EXPECT_EQ(AllPixels(pFrame.get()),
              (std::vector<Bgr>{CameraColour(0), kBlack, CameraColour(2)}));
}

// ---- Missing label data counts as label 0 everywhere

TIER_SUITE(MissingLabels);

TEST_P(MissingLabels, ComposeAsIfEveryLabelWereZero) {
    TestFrame frame = ModeFixture();
    std::fill(frame.labels.begin(), frame.labels.end(), 0);
    for (int nMode = DISPLAY_NONE; nMode <= DISPLAY_LAPLACIAN; ++nMode) {
        for (BOOL bLabeling : {FALSE, TRUE}) {
            for (int nState : {0, 1, 2}) {
                const CompositionSettings settings = Settings(nMode, bLabeling, 20, 100);
                FramePtr pNull = Compose(frame, settings, nState, false);
                FramePtr pZero = Compose(frame, settings, nState, true);
                EXPECT_EQ(AllPixels(pNull.get()), AllPixels(pZero.get()))
                    << "mode " << nMode << ", labeling " << bLabeling << ", state " << nState;
            }
        }
    }
}

// ---- Frame layout: bottom-up rows padded to whole 32-bit words

struct FrameSize {
    int nWidth, nHeight;
};

std::string CaseName(const FrameSize& size) {
    return std::to_string(size.nWidth) + "x" + std::to_string(size.nHeight);
}

class FrameLayoutTest : public TierTable<FrameSize> {};

TEST_P(FrameLayoutTest, StoresRowsBottomUpWithZeroPadding) {
    const auto [nWidth, nHeight] = Param();
    TestFrame frame(nWidth, nHeight, {});  // no depth anywhere: the camera shows in full
    FramePtr pFrame(AllocateFrame(nWidth, nHeight));
    // A header left halved by the effects of the previous frame, and garbage pixels.
    pFrame->biWidth = nWidth / 2;
    pFrame->biHeight = nHeight / 2;
    pFrame->biSizeImage /= 4;
    std::memset(FramePixels(pFrame.get()), 0xA5, FramePixelBytes(nWidth, nHeight));
    ASSERT_TRUE(ComposeFramePixels(frame.Maps(), Settings(DISPLAY_IMAGE, FALSE), 0,
                                   g_afDepthHistogram, pFrame.get()));

    const int nStride = (3 * nWidth + 3) / 4 * 4;
    EXPECT_EQ(pFrame->biSize, 40u);
    EXPECT_EQ(pFrame->biWidth, nWidth);
    EXPECT_EQ(pFrame->biHeight, nHeight);
    EXPECT_EQ(pFrame->biPlanes, 1);
    EXPECT_EQ(pFrame->biBitCount, 24);
    EXPECT_EQ(pFrame->biCompression, BI_RGB);
    EXPECT_EQ(pFrame->biSizeImage, static_cast<DWORD>(nStride * nHeight));

    const uint8_t* pPixels = FramePixels(pFrame.get());
    for (int nStored = 0; nStored < nHeight; ++nStored) {
        const uint8_t* pRow = pPixels + nStored * nStride;
        const int y = nHeight - 1 - nStored;  // the bottom map row is stored first
        for (int x = 0; x < nWidth; ++x) {
            const Bgr c = CameraColour(y * nWidth + x);
            EXPECT_EQ((Bgr{pRow[3 * x], pRow[3 * x + 1], pRow[3 * x + 2]}), c)
                << "x " << x << ", y " << y;
        }
        for (int nPad = 3 * nWidth; nPad < nStride; ++nPad) {
            EXPECT_EQ(pRow[nPad], 0) << "padding byte " << nPad << " of stored row " << nStored;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameLayoutTest,
                         OnEveryTier<FrameSize>(testing::Values(FrameSize{2, 2}, FrameSize{5, 3},
                                                                FrameSize{4, 2}, FrameSize{1, 1})),
                         TierCaseName<FrameSize>);

// ---- Inputs that cannot be composed

TIER_SUITE(MissingMaps);

TEST_P(MissingMaps, LeaveTheFrameAndHistogramUntouched) {
    TestFrame frame = ModeFixture();
    FrameMaps noDepth = frame.Maps();
    noDepth.depth_mm = nullptr;
    FrameMaps noImage = frame.Maps();
    noImage.rgb = nullptr;
    FrameMaps empty = frame.Maps();
    empty.height = 0;
    for (const FrameMaps& maps : {noDepth, noImage, empty}) {
        FramePtr pFrame(AllocateFrame(3, 2));
        std::memset(FramePixels(pFrame.get()), 7, pFrame->biSizeImage);
        g_afDepthHistogram[500] = 42.0f;
        EXPECT_FALSE(ComposeFramePixels(maps, Settings(DISPLAY_IMAGE_DEPTH, TRUE), 0,
                                        g_afDepthHistogram, pFrame.get()));
        EXPECT_EQ(AllPixels(pFrame.get()), std::vector<Bgr>(6, (Bgr{7, 7, 7})));
        EXPECT_EQ(g_afDepthHistogram[500], 42.0f);
    }
}

TIER_SUITE(SmallerImage);

TEST_P(SmallerImage, CoversOnlyTheCommonArea) {
    TestFrame frame(4, 3, {});
    TestFrame image(2, 2, {});
    FrameMaps maps = frame.Maps();
    maps.rgb = image.rgb.data();
    maps.imageWidth = image.width;
    maps.imageHeight = image.height;
    FramePtr pFrame(AllocateFrame(4, 3));
    ASSERT_TRUE(ComposeFramePixels(maps, Settings(DISPLAY_IMAGE, FALSE), 0, g_afDepthHistogram,
                                   pFrame.get()));
    EXPECT_EQ(AllPixels(pFrame.get()),
              (std::vector<Bgr>{CameraColour(0), CameraColour(1), kBlack, kBlack,  //
                                CameraColour(2), CameraColour(3), kBlack, kBlack,  //
                                kBlack, kBlack, kBlack, kBlack}));
}

// ---- Against a pixel-by-pixel model of the rules, on random frames

Bgr ModelPixel(const TestFrame& frame, int n, const CompositionSettings& s, int nState,
               const std::vector<int>& counts, int nCounted) {
    const int d = frame.depth_mm[n];
    const int label = frame.labels[n];
    const bool bCounted = d >= 1 && d <= 7999;
    // Nearness from whole counts: pixels with a depth from 1 to d.
    int nUpTo = 0;
    for (int e = 1; e <= d && e <= 7999; ++e) {
        nUpTo += counts[e];
    }
    const int h = bCounted ? static_cast<int>(256.0 * (1.0 - double(nUpTo) / nCounted)) : 0;
    const int mode = s.nDisplayMode;
    Bgr p = kBlack;
    if (mode == DISPLAY_IMAGE_DEPTH || mode == DISPLAY_IMAGE) {
        const bool bCopy = (s.bLabeling && mode == DISPLAY_IMAGE)
                               ? label != 0
                               : (d == 0 || h >= s.nImageThreshold);
        if (bCopy) {
            p = CameraColour(n);
        }
    }
    const bool bPass = s.bLabeling || mode == DISPLAY_IMAGE_DEPTH || mode == DISPLAY_DEPTH ||
                       mode == DISPLAY_DIFF || mode == DISPLAY_LAPLACIAN || nState == 1;
    if (!bPass || !bCounted) {
        return p;
    }
    const int v = h == 0 ? 1 : h;
    if (nState == 1) {
        return Red(v);
    }
    if (mode == DISPLAY_DIFF || mode == DISPLAY_LAPLACIAN) {
        return Grey(v);
    }
    if (s.bLabeling && mode != DISPLAY_IMAGE) {
        if (label != 0) {
            const float* f = g_aUserColors[label % 10];
            p = {uint8_t(int(float(v) * f[0])), uint8_t(int(float(v) * f[1])),
                 uint8_t(int(float(v) * f[2]))};
        }
        return p;
    }
    if ((mode == DISPLAY_IMAGE_DEPTH || mode == DISPLAY_DEPTH) && v >= s.nDepthThreshold) {
        return Grey(255 - v);
    }
    return p;
}

// A random w x h frame. With `bRuns`, many pixels repeat the depth of the one before, so that
// whole blocks of one depth occur, as on walls and floors. With `bRunsByRow`, each row decides
// that for itself, so that a frame holds both kinds, as a camera's depth map with its flat walls
// and noisy people does.
TestFrame RandomFrame(std::mt19937& random, int w, int h, bool bRuns, bool bRunsByRow = false) {
    std::vector<uint16_t> depths, labels;
    for (int i = 0; i < w * h; ++i) {
        if (bRunsByRow && i % w == 0) {
            bRuns = random() % 2 == 0;
        }
        if (bRuns && i > 0 && random() % 8 != 0) {
            depths.push_back(depths.back());
            labels.push_back(random() % 16 == 0 ? uint16_t(random() % 23) : labels.back());
            continue;
        }
        const int kind = int(random() % 8);
        depths.push_back(kind == 0   ? 0
                         : kind == 1 ? uint16_t(8000 + random() % 57536)
                                     : uint16_t(1 + random() % 40 * 200));
        labels.push_back(random() % 3 == 0 ? 0 : uint16_t(random() % 23));
    }
    return TestFrame(w, h, depths, labels);
}

// `frame` composed with `s` and held against the model pixel by pixel.
void ExpectFrameMatchesModel(const TestFrame& frame, const CompositionSettings& s, int nState,
                             int nTrial) {
    std::vector<int> counts(8000, 0);
    int nCounted = 0;
    for (uint16_t d : frame.depth_mm) {
        if (d >= 1 && d <= 7999) {
            ++counts[d];
            ++nCounted;
        }
    }
    FramePtr pFrame = Compose(frame, s, nState);
    const int w = frame.width, h = frame.height;
    for (int n = 0; n < w * h; ++n) {
        ASSERT_EQ(PixelAt(pFrame.get(), n % w, n / w),
                  ModelPixel(frame, n, s, nState, counts, nCounted))
            << "trial " << nTrial << ", pixel " << n << " of " << w << " x " << h << ", mode "
            << s.nDisplayMode << ", labeling " << s.bLabeling << ", state " << nState;
    }
}

// One random frame and settings, composed and held against the model pixel by pixel.
void ExpectRandomFrameMatchesModel(std::mt19937& random, int nTrial, int nMaxWidth, int nMaxHeight,
                                   bool bRuns, bool bRunsByRow = false) {
    const int w = 1 + int(random() % nMaxWidth), h = 1 + int(random() % nMaxHeight);
    const TestFrame frame = RandomFrame(random, w, h, bRuns, bRunsByRow);
    const CompositionSettings s = Settings(int(random() % 6), BOOL(random() % 2),
                                           int(random() % 300) - 20, int(random() % 300) - 20);
    const int nState = int(random() % 3);
    ExpectFrameMatchesModel(frame, s, nState, nTrial);
}

TIER_SUITE(RandomFrames);

TEST_P(RandomFrames, MatchThePixelModel) {
    std::mt19937 random(20240601);
    for (int nTrial = 0; nTrial < 400; ++nTrial) {
        ExpectRandomFrameMatchesModel(random, nTrial, 9, 7, false);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Rows wide enough for the vector steps and their last pixels.
TIER_SUITE(WideRandomFrameTest);

TEST_P(WideRandomFrameTest, MatchesThePixelModel) {
    std::mt19937 random(20261218);
    for (int nTrial = 0; nTrial < 300; ++nTrial) {
        ExpectRandomFrameMatchesModel(random, nTrial, 90, 4, nTrial % 2 == 0);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Rows of a camera's width, some mostly blocks of one depth and some not, in turn within a
// frame, so that the ways the composition takes for either kind follow each other.
TEST_P(WideRandomFrameTest, WithRowsOfBothKindsMatchThePixelModel) {
    std::mt19937 random(20261219);
    for (int nTrial = 0; nTrial < 12; ++nTrial) {
        ExpectRandomFrameMatchesModel(random, nTrial, 700, 6, false, true);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// More pixels than the histogram counts in 16-bit lanes at once: every block of eight holds
// three depths in the same places, so that each place's count of its depth would overflow if
// the counts were not added up in time.
TEST_P(WideRandomFrameTest, HistogramCountsFramesOfMoreThanAMillionPixels) {
    constexpr int kWidth = 1100, kHeight = 1000;
    std::vector<uint16_t> depths(size_t{kWidth} * kHeight);
    for (size_t i = 0; i < depths.size(); ++i) {
        depths[i] = static_cast<uint16_t>(1000 * (1 + i % 8 / 3));  // 3/8, 3/8 and 2/8
    }
    TestFrame frame(kWidth, kHeight, depths);
    Compose(frame, Settings(DISPLAY_NONE, FALSE));
    EXPECT_EQ(g_afDepthHistogram[999], 256.0f);
    EXPECT_EQ(g_afDepthHistogram[1000], 160.0f);
    EXPECT_EQ(g_afDepthHistogram[1999], 160.0f);
    EXPECT_EQ(g_afDepthHistogram[2000], 64.0f);
    EXPECT_EQ(g_afDepthHistogram[3000], 0.0f);
}

// Long runs of one depth, beyond the histogram's among them, over more pixels than the lanes
// count at once: the count of a run goes on from stretch to stretch and chunk to chunk.
TEST_P(WideRandomFrameTest, HistogramCountsLongRunsOfOneDepth) {
    constexpr int kWidth = 1100, kHeight = 1000;
    constexpr size_t kPixels = size_t{kWidth} * kHeight;
    std::vector<uint16_t> depths(kPixels);
    for (size_t i = 0; i < kPixels; ++i) {
        depths[i] = i < kPixels * 4 / 10 ? 1000 : i < kPixels / 2 ? 9000 : 2000;
    }
    depths[kPixels / 2 + 7] = 9001;  // a block of the same slot, another depth
    TestFrame frame(kWidth, kHeight, depths);
    Compose(frame, Settings(DISPLAY_NONE, FALSE));
    // 440000 of 990000 pixels with an entry at 1000: 256 x 5/9, truncated.
    EXPECT_EQ(g_afDepthHistogram[999], 256.0f);
    EXPECT_EQ(g_afDepthHistogram[1000], 142.0f);
    EXPECT_EQ(g_afDepthHistogram[1999], 142.0f);
    EXPECT_EQ(g_afDepthHistogram[2000], 0.0f);
}

// Every width from one pixel to a few vector steps, in every mode with Labeling off and on:
// the steps' last one over each row's last eight pixels, and the one before it where the steps
// stop more than eight short, meet every place a row can end.
TEST_P(WideRandomFrameTest, RowsOfEveryWidthAroundTheVectorStepsMatchThePixelModel) {
    std::mt19937 random(20261220);
    for (int w = 1; w <= 42; ++w) {
        for (int nMode = 0; nMode <= 5; ++nMode) {
            for (BOOL bLabeling : {FALSE, TRUE}) {
                const TestFrame frame = RandomFrame(random, w, 3, w % 2 == 0);
                const CompositionSettings s =
                    Settings(nMode, bLabeling, int(random() % 300) - 20, int(random() % 300) - 20);
                ExpectFrameMatchesModel(frame, s, 0, w);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// The histogram keeps nothing of the frame before: a frame that starts with a long run of no
// depth, then bands of the nearest and the largest depth with an entry and of depths beyond,
// with users everywhere; then a frame of other depths, whose histogram and pixels must be
// those it has when composed alone.
TEST_P(WideRandomFrameTest, KeepsNothingOfTheFrameBefore) {
    constexpr int kWidth = 320, kHeight = 21;
    std::vector<uint16_t> depths, labels;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const int nBand = i / (kWidth * 3);  // 0, then 1, 7999, beyond, 1, 7999, beyond
        depths.push_back(nBand == 0             ? 0
                         : (nBand - 1) % 3 == 0 ? 1
                         : (nBand - 1) % 3 == 1 ? 7999
                                                : uint16_t(8000 + i % 3));
        labels.push_back(uint16_t(1 + i % 40));
    }
    const TestFrame before(kWidth, kHeight, depths, labels);
    std::mt19937 random(20261221);
    const TestFrame frame = RandomFrame(random, kWidth, kHeight, true);
    for (int nMode = 0; nMode <= 5; ++nMode) {
        const CompositionSettings s = Settings(nMode, TRUE);
        Compose(frame, s);
        const std::vector<float> alone(std::begin(g_afDepthHistogram),
                                       std::end(g_afDepthHistogram));
        Compose(before, s);
        EXPECT_EQ(g_afDepthHistogram[1], 128.0f);
        EXPECT_EQ(g_afDepthHistogram[7999], 0.0f);
        ExpectFrameMatchesModel(frame, s, 0, nMode);
        EXPECT_EQ(std::vector<float>(std::begin(g_afDepthHistogram), std::end(g_afDepthHistogram)),
                  alone)
            << "mode " << nMode;
    }
}

}  // namespace
