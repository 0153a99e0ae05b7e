// The hide-and-reveal game: the detector's thresholds and states, and the face drawn over the
// head, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "games/reveal_game.h"
#include "games/skeleton_overlay.h"
#include "tests/games/game_test_support.h"

namespace games_test {
namespace {

// Drives the detector for user 1 without drawing. The state lives in the global player table, not
// in the fixture, so it carries over from one Step to the next until ResetPlayer clears it.
class RevealGame : public PlayerTableTest {
protected:
    // The head at (320, 100); each hand at the given distance straight out to its side, with
    // the shoulders at y 140 (so the hands, 100 pixels higher, are not level with them).
    void HandsAt(float fRightToHead, float fLeftToHead) {
        // This puts the whole body back first, with full confidence, so any confidence or shoulder
        // position a test has set is lost. Such changes have to come after HandsAt.
        PlaceBody(m_sensor, 1);
        m_sensor.Place(1, JOINT_RIGHT_HAND, 320 - fRightToHead, 100, kBodyDepth);
        m_sensor.Place(1, JOINT_LEFT_HAND, 320 + fLeftToHead, 100, kBodyDepth);
    }
    void Step() { UpdateRevealState(1, ReadJointSet(m_sensor, 1), m_sensor); }
    float State() const { return g_aPlayers[1].m_fRevealState; }

    FixtureJointSource m_sensor;
};

// The limit is strict and holds for each hand: 99 and 99 hide the face, while 100 on either side
// leaves the state idle.
TEST_F(RevealGame, BothHandsWithinAHundredPixelsHideTheFace) {
    struct Case {
        float fRight;
        float fLeft;
        float fState;
    };
    for (const Case c :
         {Case{99, 99, REVEAL_HIDDEN}, Case{100, 99, REVEAL_IDLE}, Case{99, 100, REVEAL_IDLE}}) {
        ResetPlayer(1);
        HandsAt(c.fRight, c.fLeft);
        Step();
        EXPECT_EQ(State(), c.fState) << c.fRight << "," << c.fLeft;
    }
    // Covering takes a face on show away.
    g_aPlayers[1].m_fRevealState = REVEAL_SHOWN;
    // No reset here: the step has to start from the shown state.
    HandsAt(50, 50);
    Step();
    EXPECT_EQ(State(), REVEAL_HIDDEN);
}

// From the hidden state there are two ways to a face: both hands more than 160 pixels from the
// head, or arms level with the shoulders. Hands at y 100 and shoulders at 140 are 40 apart and not
// level; hands at 100.1 are 39.9 apart and level. The last two rows keep the hands at 150, so only
// the level arms can decide.
TEST_F(RevealGame, OpeningTheHandsShowsAFace) {
    struct Case {
        const char* pszWhat;
        float fRight;
        float fLeft;
        float fHandsY;
        float fShouldersY;
        float fState;
    };
    const Case cases[] = {
        {"both beyond 160", 161, 161, 100, 140, REVEAL_SHOWN},
        {"one at 160", 160, 161, 100, 140, REVEAL_HIDDEN},
        {"one at 160, arms level", 160, 161, 100, 100, REVEAL_SHOWN},
        {"spread 40.0", 150, 150, 100, 140, REVEAL_HIDDEN},
        {"spread 39.9", 150, 150, 100.1f, 140, REVEAL_SHOWN},
    };
    for (const Case& c : cases) {
        ResetPlayer(1);
        // The state is set directly, since opening the hands counts only after the face was
        // hidden.
        g_aPlayers[1].m_fRevealState = REVEAL_HIDDEN;
        HandsAt(c.fRight, c.fLeft);
        // HandsAt always uses y 100 for the hands and 140 for the shoulders, so the row's own
        // heights are placed over them.
        m_sensor.Place(1, JOINT_RIGHT_HAND, 320 - c.fRight, c.fHandsY, kBodyDepth);
        m_sensor.Place(1, JOINT_LEFT_HAND, 320 + c.fLeft, c.fHandsY, kBodyDepth);
        m_sensor.Place(1, JOINT_RIGHT_SHOULDER, 280, c.fShouldersY, kBodyDepth);
        m_sensor.Place(1, JOINT_LEFT_SHOULDER, 360, c.fShouldersY, kBodyDepth);
        Step();
        EXPECT_EQ(State(), c.fState) << c.pszWhat;
    }
}

TEST_F(RevealGame, OpenArmsWithoutCoveringFirstStayIdle) {
    HandsAt(200, 200);
    // The hands are now level with the shoulders at y 140 and about 204 pixels from the head, so
    // both ways of opening are met and only the missing cover holds the game at idle.
    m_sensor.Place(1, JOINT_RIGHT_HAND, 120, 140, kBodyDepth);
    m_sensor.Place(1, JOINT_LEFT_HAND, 520, 140, kBodyDepth);
    Step();
    EXPECT_EQ(State(), REVEAL_IDLE);
    EXPECT_EQ(g_aPlayers[1].m_nFacePick, 0);
}

TEST_F(RevealGame, AnUnsureHandChangesNothing) {
    HandsAt(50, 50);
    // A confidence of exactly 0.5 is enough here, and 0.49 is not.
    m_sensor.SetConfidence(1, JOINT_LEFT_HAND, 0.49f);
    Step();
    EXPECT_EQ(State(), REVEAL_IDLE);
    m_sensor.SetConfidence(1, JOINT_LEFT_HAND, 0.5f);
    Step();
    EXPECT_EQ(State(), REVEAL_HIDDEN);
}

TEST_F(RevealGame, EveryRevealDrawsAFreshPickAndMovingTheHandsKeepsIt) {
    // The first seeding reads off the two picks to expect, and the second rewinds the generator so
    // that the game draws the same numbers. This holds only while a reveal takes one rand() modulo
    // 50 and nothing else calls rand() in between.
    std::srand(7);
    const int nFirst = std::rand() % 50;
    const int nSecond = std::rand() % 50;
    std::srand(7);

    HandsAt(50, 50);
    Step();
    HandsAt(200, 200);
    Step();
    ASSERT_EQ(State(), REVEAL_SHOWN);
    EXPECT_EQ(g_aPlayers[1].m_nFacePick, nFirst);

    // At 120 and 250 neither hand is within 100 pixels; at 300 and 99 only one is. Neither frame
    // covers the face, so the pick must not change.
    HandsAt(120, 250);  // about, but never both back on the face
    Step();
    HandsAt(300, 99);
    Step();
    EXPECT_EQ(State(), REVEAL_SHOWN);
    EXPECT_EQ(g_aPlayers[1].m_nFacePick, nFirst);

    HandsAt(50, 50);
    Step();
    EXPECT_EQ(State(), REVEAL_HIDDEN);
    HandsAt(200, 200);
    Step();
    EXPECT_EQ(State(), REVEAL_SHOWN);
    EXPECT_EQ(g_aPlayers[1].m_nFacePick, nSecond);
}

TEST_F(RevealGame, TheOverlayAdvancesTheGameWhetherTheBoxIsOnOrNot) {
    HandsAt(50, 50);
    Picture picture(640, 480);
    // The view has nothing switched on, so the state advances although no face is to be drawn.
    DrawUserOverlay(ViewOf(), 1, picture.Dc(), m_sensor);
    EXPECT_EQ(State(), REVEAL_HIDDEN);
    m_sensor.SetConfidence(1, JOINT_HEAD, 0.4f);
    HandsAt(200, 200);
    // HandsAt has just placed the head again with full confidence, so it has to be lowered after
    // that call.
    m_sensor.SetConfidence(1, JOINT_HEAD, 0.4f);
    DrawUserOverlay(ViewOf(), 1, picture.Dc(), m_sensor);
    EXPECT_EQ(State(), REVEAL_HIDDEN) << "an unsure head holds the game";
    m_sensor.SetConfidence(1, JOINT_HEAD, 1.0f);
    DrawUserOverlay(ViewOf(), 1, picture.Dc(), m_sensor);
    EXPECT_EQ(State(), REVEAL_SHOWN);
}

// Faces drawn over a head at (320, 100) with the neck 80 pixels below: a 160 x 160 square
// centred 16 pixels below the head.
class RevealedFace : public PlayerTableTest {
protected:
    // The base class clears the table first, which leaves the pick at 0 and so chooses the red
    // picture unless a test sets another pick.
    void SetUp() override {
        PlayerTableTest::SetUp();
        PlaceBody(m_sensor, 1);
        m_sensor.Place(1, JOINT_NECK, 320, 180, kBodyDepth);
        g_aPlayers[1].m_fRevealState = REVEAL_SHOWN;
        m_view = ViewOf();
        m_view.m_bReveal = TRUE;
        m_view.m_phFaces = m_ahFaces;
        m_view.m_nFaceCount = 3;
    }
    // Each call draws on a fresh picture, returns the box around one colour and leaves the number
    // of changed pixels in m_nDrawn. A box of 160 x 160 together with a count of 160 * 160 shows a
    // full square with nothing drawn outside it.
    QRect Drawn(COLORREF color) {
        Picture picture(640, 480);
        DrawRevealedFace(m_view, 1, picture.Hdc(), m_sensor);
        m_nDrawn = 640 * 480 - CountOf(picture.Image(), kUntouched);
        return BoundsOf(picture.Image(), PixelOf(color));
    }

    FixtureJointSource m_sensor;
    SolidBitmap m_red{320, 320, RGB(200, 0, 0)};
    SolidBitmap m_green{320, 320, RGB(0, 200, 0)};
    SolidBitmap m_blue{320, 320, RGB(0, 0, 200)};
    // The bitmaps are declared above because this initialiser needs their handles. The view points
    // at this array, so a test that replaces an entry changes what is drawn without touching the
    // view.
    HBITMAP m_ahFaces[3] = {m_red.Get(), m_green.Get(), m_blue.Get()};
    GameView m_view;
    int m_nDrawn = 0;
};

TEST_F(RevealedFace, ThePickModuloTheCountChoosesThePicture) {
    g_aPlayers[1].m_nFacePick = 49;  // 49 mod 3 = 1
    // The centre is the head's y of 100 plus 16, which is 116, and half the side of 160 is 80.
    EXPECT_EQ(Drawn(RGB(0, 200, 0)), QRect(320 - 80, 116 - 80, 160, 160));
    EXPECT_EQ(m_nDrawn, 160 * 160);
}

TEST_F(RevealedFace, TheSideIsTwiceTheHeadToNeckDistanceInDepthMapPixels) {
    // A 1280 x 960 picture moves the centre but keeps the side: (640, 232), side 160.
    m_view.m_nFrameWidth = 1280;
    // The head's centre (320, 116) doubles to (640, 232); taking off half of the unscaled side
    // gives the corner (560, 152).
    m_view.m_nFrameHeight = 960;
    Picture picture(1280, 960);
    DrawRevealedFace(m_view, 1, picture.Hdc(), m_sensor);
    EXPECT_EQ(BoundsOf(picture.Image(), PixelOf(RGB(200, 0, 0))), QRect(560, 152, 160, 160));

    // A slanted neck 30 x 40 away: distance 50, side 100.
    m_view.m_nFrameWidth = 640;
    m_view.m_nFrameHeight = 480;
    m_sensor.Place(1, JOINT_NECK, 350, 140, kBodyDepth);
    // The centre stays at (320, 116) although the side shrank: the 16 pixels below the head do not
    // depend on the neck's distance. Half of 100 off each gives (270, 66).
    EXPECT_EQ(Drawn(RGB(200, 0, 0)), QRect(270, 66, 100, 100));
}

TEST_F(RevealedFace, BlackPixelsOfThePictureAreLeftOut) {
    SolidBitmap halfBlack(320, 320, RGB(9, 9, 9), 160);
    m_ahFaces[0] = halfBlack.Get();
    // The 160 black columns of 320 shrink to 80, so the colour starts at 240 + 80 = 320 and fills
    // the right half.
    EXPECT_EQ(Drawn(RGB(9, 9, 9)), QRect(320, 36, 80, 160));
    EXPECT_EQ(m_nDrawn, 80 * 160);
}

TEST_F(RevealedFace, OfASmallPictureOnlyWhatItHasIsDrawn) {
    // 160 x 100 of the 320 x 320 source square exist: the top-left half across and 100/320
    // down of the destination; the rest keeps what was there.
    SolidBitmap small(160, 100, RGB(9, 9, 9));
    m_ahFaces[0] = small.Get();
    // The scale is still 160/320, taken from the full source square and not from the bitmap's
    // size: 160 columns become 80 and 100 rows become 50.
    EXPECT_EQ(Drawn(RGB(9, 9, 9)), QRect(240, 36, 80, 50));
    EXPECT_EQ(m_nDrawn, 80 * 50);
}

TEST_F(RevealedFace, NothingIsDrawnWithoutAPictureOrOutsideTheShownState) {
    struct Case {
        const char* pszWhat;
        float fState;
        BOOL bReveal;
        int nFaceCount;
        bool bEmptyEntry;
    };
    const Case cases[] = {
        {"box off", REVEAL_SHOWN, FALSE, 3, false},
        {"hidden", REVEAL_HIDDEN, TRUE, 3, false},
        {"idle", REVEAL_IDLE, TRUE, 3, false},
        {"no pictures loaded", REVEAL_SHOWN, TRUE, 0, false},
        {"a file that did not load", REVEAL_SHOWN, TRUE, 3, true},
    };
    for (const Case& c : cases) {
        g_aPlayers[1].m_fRevealState = c.fState;
        m_view.m_bReveal = c.bReveal;
        m_view.m_nFaceCount = c.nFaceCount;
        // With no pictures the array is null and the count is 0, so the drawing has to stop before
        // it takes the pick modulo the count.
        m_view.m_phFaces = c.nFaceCount == 0 ? nullptr : m_ahFaces;
        m_ahFaces[0] = c.bEmptyEntry ? nullptr : m_red.Get();
        // The call is made for m_nDrawn alone; the box is not needed.
        Drawn(RGB(200, 0, 0));
        EXPECT_EQ(m_nDrawn, 0) << c.pszWhat;
    }
}

TEST_F(RevealedFace, AFaceOnShowFollowsAnUnsureHeadAndTwoUsersShowTheirOwn) {
    // The face is placed from the joints' positions even at confidence 0, so a face already on
    // show does not vanish when tracking wavers.
    m_sensor.SetConfidence(1, JOINT_HEAD, 0.0f);
    m_sensor.SetConfidence(1, JOINT_NECK, 0.0f);
    PlaceBody(m_sensor, 2, 200.0f);
    m_sensor.Place(2, JOINT_NECK, 520, 140, kBodyDepth);  // distance 40: side 80
    g_aPlayers[2].m_fRevealState = REVEAL_SHOWN;
    // 2 mod 3 picks the blue picture. User 2's head is at (520, 100), so the 80-pixel square
    // starts at (480, 76) and does not overlap user 1's, which ends before x 400.
    g_aPlayers[2].m_nFacePick = 2;

    Picture picture(640, 480);
    DrawRevealedFace(m_view, 1, picture.Hdc(), m_sensor);
    DrawRevealedFace(m_view, 2, picture.Hdc(), m_sensor);
    EXPECT_EQ(BoundsOf(picture.Image(), PixelOf(RGB(200, 0, 0))), QRect(240, 36, 160, 160));
    EXPECT_EQ(BoundsOf(picture.Image(), PixelOf(RGB(0, 0, 200))), QRect(480, 76, 80, 80));
}

}  // namespace
}  // namespace games_test
