// The skeleton overlay: which limbs are drawn in which colour, and the hand circles' size and
// place, pixel for pixel against the same shapes drawn straight through the layer.
#include <gtest/gtest.h>

#include "games/limb_tables.h"
#include "games/skeleton_overlay.h"
#include "tests/games/game_test_support.h"

namespace games_test {
namespace {

// The limbs whose both ends are confident, drawn as the overlay must draw them.
void ReferenceLimbs(const Picture& picture, FixtureJointSource& sensor, UserId nUserId,
                    COLORREF color) {
    for (const Limb& limb : LIMBS) {
        const SkeletonJointPosition a = sensor.GetSkeletonJointPosition(nUserId, limb.eFrom);
        const SkeletonJointPosition b = sensor.GetSkeletonJointPosition(nUserId, limb.eTo);
        if (a.fConfidence < 0.5f || b.fConfidence < 0.5f) {
            continue;
        }
        Point3D pa;
        Point3D pb;
        sensor.ConvertRealWorldToProjective(1, &a.position, &pa);
        sensor.ConvertRealWorldToProjective(1, &b.position, &pb);
        ReferenceLine(picture, 5, color, POINT{static_cast<int>(pa.X), static_cast<int>(pa.Y)},
                      POINT{static_cast<int>(pb.X), static_cast<int>(pb.Y)});
    }
}

class SkeletonOverlay : public PlayerTableTest {
protected:
    FixtureJointSource m_sensor;
};

TEST_F(SkeletonOverlay, ALimbNeedsBothJointsAtConfidenceOneHalf) {
    struct Case {
        float fHeadConfidence;
        bool bHeadLimbDrawn;
    };
    for (const Case c : {Case{0.49f, false}, Case{0.5f, true}}) {
        PlaceBody(m_sensor, 1);
        m_sensor.SetConfidence(1, JOINT_HEAD, c.fHeadConfidence);
        GameView view = ViewOf();
        view.m_bSkeleton = TRUE;
        Picture drawn(640, 480);
        for (const Limb& limb : LIMBS) {
            DrawLimb(limb.eFrom, limb.eTo, 1, view, drawn.Dc(), m_sensor);
        }
        Picture expected(640, 480);
        ReferenceLimbs(expected, m_sensor, 1, RGB(0, 120, 120));
        EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0) << c.fHeadConfidence;
        // The head-to-neck limb is the only one between y 100 and 140 at x 320.
        EXPECT_EQ(drawn.At(320, 120) == PixelOf(RGB(0, 120, 120)), c.bHeadLimbDrawn)
            << c.fHeadConfidence;
        EXPECT_EQ(drawn.At(300, 140), PixelOf(RGB(0, 120, 120))) << "the shoulders still";
    }
}

TEST_F(SkeletonOverlay, UsersTakeTheirColoursFromTheTable) {
    struct Case {
        UserId nUserId;
        COLORREF color;
    };
    for (const Case c :
         {Case{1, RGB(0, 120, 120)}, Case{2, RGB(0, 255, 0)}, Case{6, RGB(0, 255, 0)},
          Case{14, RGB(60, 60, 60)}, Case{15, RGB(0, 0, 255)}, Case{29, RGB(60, 60, 60)}}) {
        PlaceBody(m_sensor, c.nUserId);
        GameView view = ViewOf();
        view.m_bSkeleton = TRUE;
        Picture drawn(640, 480);
        DrawUserOverlay(view, c.nUserId, drawn.Dc(), m_sensor);
        Picture expected(640, 480);
        ReferenceLimbs(expected, m_sensor, c.nUserId, c.color);
        // The hands are level with the head in a fresh record: no circles.
        EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0) << c.nUserId;
    }
}

TEST_F(SkeletonOverlay, LimbsAreMappedOntoALargerPicture) {
    m_sensor.Place(1, JOINT_HEAD, 100, 50, kBodyDepth);
    m_sensor.Place(1, JOINT_NECK, 101, 90, kBodyDepth);
    GameView view = ViewOf(1000, 700);
    view.m_bSkeleton = TRUE;
    Picture drawn(1000, 700);
    DrawUserOverlay(view, 1, drawn.Dc(), m_sensor);
    // 1000 x 100 / 640 = 156.25, 700 x 50 / 480 = 72.9; 157.8 and 131.25: truncated.
    Picture expected(1000, 700);
    ReferenceLine(expected, 5, RGB(0, 120, 120), POINT{156, 72}, POINT{157, 131});
    EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0);
}

TEST_F(SkeletonOverlay, WithoutTheSkeletonBoxOnlyTheCirclesAreDrawn) {
    PlaceBody(m_sensor, 1);
    g_aPlayers[1].m_fMaxReach = 100.0f;  // hands level with the head: radius 24
    Picture drawn(640, 480);
    DrawUserOverlay(ViewOf(), 1, drawn.Dc(), m_sensor);
    Picture expected(640, 480);
    ReferenceCircle(expected, RECT{240 - 24, 240 - 24, 240 + 24, 240 + 24});
    ReferenceCircle(expected, RECT{400 - 24, 240 - 24, 400 + 24, 240 + 24});
    EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0);
    EXPECT_EQ(g_aPlayers[1].m_fHeadDepth, kBodyDepth);
}

TEST_F(SkeletonOverlay, AnUnsureHeadGivesLimbsButNoCirclesAndNoGameStep) {
    PlaceBody(m_sensor, 1);
    m_sensor.SetConfidence(1, JOINT_HEAD, 0.49f);
    // Both hands on the face: a confident head would hide it.
    m_sensor.Place(1, JOINT_RIGHT_HAND, 300, 100, kBodyDepth - 500);
    m_sensor.Place(1, JOINT_LEFT_HAND, 340, 100, kBodyDepth);
    g_aPlayers[1].m_fMaxReach = 100.0f;
    g_aPlayers[1].m_fHeadDepth = 1234.0f;
    g_aPlayers[1].m_nHandSign = 2;
    GameView view = ViewOf();
    view.m_bSkeleton = TRUE;
    view.m_bRockPaperScissors = TRUE;
    Picture drawn(640, 480);
    DrawUserOverlay(view, 1, drawn.Dc(), m_sensor);
    Picture expected(640, 480);
    ReferenceLimbs(expected, m_sensor, 1, RGB(0, 120, 120));
    EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0);
    EXPECT_EQ(g_aPlayers[1].m_fHeadDepth, 1234.0f);
    EXPECT_EQ(g_aPlayers[1].m_fRevealState, 0.0f);
    EXPECT_EQ(g_aPlayers[1].m_nHandSign, 2);
}

// A hand alone, 300 mm in front of (d > 0) or behind (d < 0) the head, in a fresh record.
TEST_F(SkeletonOverlay, TheFirstFrameAfterAResetTakesTheReachFromIt) {
    struct Case {
        float fInFront;
        float fMaxReach;
        int nRadius;  // -1: no circle
    };
    for (const Case c :
         {Case{0.0f, 0.0f, -1}, Case{300.0f, 300.0f, 48}, Case{-300.0f, 300.0f, 0}}) {
        ResetPlayer(1);
        PlaceBody(m_sensor, 1);
        m_sensor.SetConfidence(1, JOINT_LEFT_HAND, 0.0f);
        m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - c.fInFront);
        Picture drawn(640, 480);
        DrawUserOverlay(ViewOf(), 1, drawn.Dc(), m_sensor);
        EXPECT_EQ(g_aPlayers[1].m_fMaxReach, c.fMaxReach) << c.fInFront;
        Picture expected(640, 480);
        if (c.nRadius >= 0) {
            ReferenceCircle(
                expected, RECT{240 - c.nRadius, 240 - c.nRadius, 240 + c.nRadius, 240 + c.nRadius});
        }
        EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0) << c.fInFront;
    }
}

TEST_F(SkeletonOverlay, TheReachOnlyGrowsAndServesBothHands) {
    PlaceBody(m_sensor, 1);
    m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - 400);  // radius 48
    m_sensor.Place(1, JOINT_LEFT_HAND, 400, 240, kBodyDepth - 200);   // radius 24 x 1.5 = 36
    Picture drawn(640, 480);
    DrawUserOverlay(ViewOf(), 1, drawn.Dc(), m_sensor);
    EXPECT_EQ(g_aPlayers[1].m_fMaxReach, 400.0f);
    Picture expected(640, 480);
    ReferenceCircle(expected, RECT{192, 192, 288, 288});
    ReferenceCircle(expected, RECT{364, 204, 436, 276});
    EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0);

    // A nearer reach of 100 mm later leaves the scale at 400: radius 24 x 1.25 = 30.
    m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - 100);
    m_sensor.SetConfidence(1, JOINT_LEFT_HAND, 0.0f);
    Picture later(640, 480);
    DrawUserOverlay(ViewOf(), 1, later.Dc(), m_sensor);
    EXPECT_EQ(g_aPlayers[1].m_fMaxReach, 400.0f);
    Picture expectedLater(640, 480);
    ReferenceCircle(expectedLater, RECT{210, 210, 270, 270});
    EXPECT_EQ(Differences(later.Image(), expectedLater.Image()), 0);
}

// A circle of radius 24 around a right hand at (x, y): its box, in depth-map pixels, must keep
// 10 pixels from every edge of the picture.
TEST_F(SkeletonOverlay, ACircleNearTheEdgeIsLeftOut) {
    struct Case {
        float x;
        float y;
        bool bDrawn;
    };
    const Case cases[] = {
        {34, 240, true},  {33.9f, 240, false},  // left 10 / 9.9 (9)
        {240, 34, true},  {240, 33, false},     // top 10 / 9
        {605, 240, true}, {606, 240, false},    // right 629 + 10 < 640 / 630 + 10
        {240, 445, true}, {240, 446, false},    // bottom 469 + 10 < 480 / 470 + 10
    };
    for (const Case& c : cases) {
        ResetPlayer(1);
        g_aPlayers[1].m_fMaxReach = 100.0f;
        PlaceBody(m_sensor, 1);
        m_sensor.SetConfidence(1, JOINT_LEFT_HAND, 0.0f);
        m_sensor.Place(1, JOINT_RIGHT_HAND, c.x, c.y, kBodyDepth);
        Picture drawn(640, 480);
        DrawUserOverlay(ViewOf(), 1, drawn.Dc(), m_sensor);
        EXPECT_EQ(CountOf(drawn.Image(), PixelOf(kCircleRed)) > 0, c.bDrawn) << c.x << "," << c.y;
    }
}

TEST_F(SkeletonOverlay, TheMarginIsTestedUnscaledAndTheBoxScaledInIntegers) {
    // A 1000 x 700 picture over a 640 x 480 depth map. The box (16, 16)-(64, 64) keeps its
    // margin; scaled: 1000 x 16 / 640 = 25, 1000 x 64 / 640 = 100, 700 x 16 / 480 = 23,
    // 700 x 64 / 480 = 93.
    g_aPlayers[1].m_fMaxReach = 100.0f;
    PlaceBody(m_sensor, 1);
    m_sensor.SetConfidence(1, JOINT_LEFT_HAND, 0.0f);
    m_sensor.Place(1, JOINT_RIGHT_HAND, 40, 40, kBodyDepth);
    Picture drawn(1000, 700);
    DrawUserOverlay(ViewOf(1000, 700), 1, drawn.Dc(), m_sensor);
    Picture expected(1000, 700);
    ReferenceCircle(expected, RECT{25, 23, 100, 93});
    EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0);

    // A 320 x 240 picture over the same map: the box (300, 200)-(348, 248) lies inside the
    // map but not 10 pixels inside the picture's own size, so it is left out.
    m_sensor.Place(1, JOINT_RIGHT_HAND, 324, 224, kBodyDepth);
    Picture small(320, 240);
    DrawUserOverlay(ViewOf(320, 240), 1, small.Dc(), m_sensor);
    EXPECT_EQ(CountOf(small.Image(), PixelOf(kCircleRed)), 0);
}

TEST_F(SkeletonOverlay, ASignOnShowTakesTheCirclesAway) {
    // Both hands in front; the game is off but a sign was left in the record.
    PlaceBody(m_sensor, 1);
    m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - 300);
    m_sensor.Place(1, JOINT_LEFT_HAND, 400, 240, kBodyDepth - 300);
    g_aPlayers[1].m_nHandSign = 3;
    Picture off(640, 480);
    DrawUserOverlay(ViewOf(), 1, off.Dc(), m_sensor);
    EXPECT_GT(CountOf(off.Image(), PixelOf(kCircleRed)), 0) << "the game is off";
    EXPECT_EQ(g_aPlayers[1].m_nHandSign, 3);

    // With the game on, the right hand 500 mm forward throws a sign (no pictures to draw):
    // no circles at all.
    GameView view = ViewOf();
    view.m_bRockPaperScissors = TRUE;
    m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - 500);
    Picture on(640, 480);
    DrawUserOverlay(view, 1, on.Dc(), m_sensor);
    EXPECT_NE(g_aPlayers[1].m_nHandSign, 0);
    EXPECT_EQ(CountOf(on.Image(), PixelOf(kCircleRed)), 0);

    // Pulled back: the circles return.
    m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - 100);
    m_sensor.Place(1, JOINT_LEFT_HAND, 400, 240, kBodyDepth - 100);
    Picture back(640, 480);
    DrawUserOverlay(view, 1, back.Dc(), m_sensor);
    EXPECT_EQ(g_aPlayers[1].m_nHandSign, 0);
    EXPECT_GT(CountOf(back.Image(), PixelOf(kCircleRed)), 0);
}

TEST_F(SkeletonOverlay, TheSecondUserIsDrawnOverTheFirst) {
    PlaceBody(m_sensor, 1);
    PlaceBody(m_sensor, 2, 10.0f);
    GameView view = ViewOf();
    view.m_bSkeleton = TRUE;
    Picture drawn(640, 480);
    DrawUserOverlay(view, 1, drawn.Dc(), m_sensor);
    DrawUserOverlay(view, 2, drawn.Dc(), m_sensor);
    Picture expected(640, 480);
    ReferenceLimbs(expected, m_sensor, 1, RGB(0, 120, 120));
    ReferenceLimbs(expected, m_sensor, 2, RGB(0, 255, 0));
    EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0);
}

TEST_F(SkeletonOverlay, UserIdsBeyondTheTableTouchNoRecord) {
    GameView view = ViewOf();
    view.m_bSkeleton = TRUE;
    view.m_bRockPaperScissors = TRUE;
    view.m_bReveal = TRUE;
    for (const UserId nUserId : {UserId{PLAYER_COUNT}, UserId{16}, UserId{65535}}) {
        PlaceBody(m_sensor, nUserId);
        m_sensor.Place(nUserId, JOINT_RIGHT_HAND, 300, 100, kBodyDepth - 600);
        m_sensor.Place(nUserId, JOINT_LEFT_HAND, 340, 100, kBodyDepth);
        Picture drawn(640, 480);
        DrawUserOverlay(view, nUserId, drawn.Dc(), m_sensor);
        Picture expected(640, 480);
        ReferenceLimbs(expected, m_sensor, nUserId, LIMB_COLORS[nUserId % 15]);
        EXPECT_EQ(Differences(drawn.Image(), expected.Image()), 0) << nUserId;
    }
    for (const CPlayer& player : g_aPlayers) {
        EXPECT_EQ(player.m_fHeadDepth, 0.0f);
        EXPECT_EQ(player.m_fMaxReach, 0.0f);
        EXPECT_EQ(player.m_fRevealState, 0.0f);
        EXPECT_EQ(player.m_nHandSign, 0);
    }
}

TEST_F(SkeletonOverlay, NothingIsDrawnBeforeTheSensorHasADepthMap) {
    PlaceBody(m_sensor, 1);
    m_sensor.SetResolution(0, 0);
    GameView view = ViewOf();
    view.m_bSkeleton = TRUE;
    g_aPlayers[1].m_fMaxReach = 100.0f;
    Picture drawn(640, 480);
    DrawUserOverlay(view, 1, drawn.Dc(), m_sensor);
    EXPECT_EQ(CountOf(drawn.Image(), kUntouched), 640 * 480);
}

}  // namespace
}  // namespace games_test
