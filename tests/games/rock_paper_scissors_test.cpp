// The rock-paper-scissors game: which hand plays, when a sign is thrown and kept, and where its
// picture lands, pixel for pixel.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "games/rock_paper_scissors.h"
#include "tests/games/game_test_support.h"

namespace games_test {
namespace {

// Six 48 x 48 sign pictures, each in a colour of its own with a black (transparent) frame 4
// pixels wide.
COLORREF SignColor(int nEntry) {
    // Entry 0 gives (40, 100, 200) and entry 5 gives (190, 100, 100). No two entries share a
    // colour and none is black, so a colour found in the picture names the entry that was drawn.
    return RGB(40 + 30 * nEntry, 100, 200 - 20 * nEntry);
}

// Plays single frames for user 1 on fresh pictures. Entries are numbered 3 * hand + sign, with
// signs from 0, while the player record stores the sign plus one and keeps 0 for no sign on show.
class RockPaperScissors : public PlayerTableTest {
protected:
    void SetUp() override {
        PlayerTableTest::SetUp();
        PlaceBody(m_sensor, 1);
        m_view = ViewOf();
        m_view.m_bRockPaperScissors = TRUE;
        for (int i = 0; i < HAND_BITMAP_COUNT; ++i) {
            m_apSigns[i] = MakeSign(SignColor(i));
            // The view gets only the handle; m_apSigns owns the bitmaps and has to keep them as
            // long as the view is used.
            m_view.m_hHandBitmaps[i] = m_apSigns[i]->Get();
        }
        // One record of the size is enough, as all sign pictures are 48 x 48.
        GetObjectW(m_view.m_hHandBitmaps[0], sizeof(m_view.m_bmHand), &m_view.m_bmHand);
    }

    static std::unique_ptr<SolidBitmap> MakeSign(COLORREF color) {
        auto pSign = std::make_unique<SolidBitmap>(48, 48, color);
        // The frame: black rows and columns around a 40 x 40 middle.
        SolidBitmap black(48, 48, RGB(0, 0, 0));
        HDC hSign = CreateCompatibleDC(nullptr);
        HDC hBlack = CreateCompatibleDC(nullptr);
        HGDIOBJ hOldSign = SelectObject(hSign, pSign->Get());
        HGDIOBJ hOldBlack = SelectObject(hBlack, black.Get());
        // Four strips, each 4 pixels wide, make the frame: top, bottom, left and right.
        BitBlt(hSign, 0, 0, 48, 4, hBlack, 0, 0, SRCCOPY);
        BitBlt(hSign, 0, 44, 48, 4, hBlack, 0, 0, SRCCOPY);
        BitBlt(hSign, 0, 0, 4, 48, hBlack, 0, 0, SRCCOPY);
        BitBlt(hSign, 44, 0, 4, 48, hBlack, 0, 0, SRCCOPY);
        // The sign goes back out of its context before that is deleted, since the bitmap is
        // returned and later selected elsewhere.
        SelectObject(hSign, hOldSign);
        SelectObject(hBlack, hOldBlack);
        DeleteDC(hSign);
        DeleteDC(hBlack);
        return pSign;
    }

    // Plays one frame; returns the picture.
    std::unique_ptr<Picture> Play() {
        // A new picture for each call means that a sign left from an earlier frame cannot be
        // counted; only the player record links one frame to the next.
        auto pPicture = std::make_unique<Picture>(640, 480);
        PlayRockPaperScissors(ReadJointSet(m_sensor, 1), m_view, pPicture->Hdc(), 1, m_sensor);
        return pPicture;
    }

    // Where the picture of `nEntry` landed, and whether nothing else was drawn.
    static QRect SignBounds(const Picture& picture, int nEntry) {
        return BoundsOf(picture.Image(), PixelOf(SignColor(nEntry)));
    }
    // Counts every changed pixel. Equal to 80 * 80 beside a box of that size, it shows that the
    // black frame was left out and nothing else was drawn.
    static int Drawn(const Picture& picture) {
        return picture.Image().width() * picture.Image().height() -
               CountOf(picture.Image(), kUntouched);
    }

    int Sign() const { return g_aPlayers[1].m_nHandSign; }

    FixtureJointSource m_sensor;
    std::unique_ptr<SolidBitmap> m_apSigns[HAND_BITMAP_COUNT];
    GameView m_view;
};

TEST_F(RockPaperScissors, AHandFourHundredMillimetresForwardThrowsASign) {
    struct Case {
        float fForward;
        bool bThrown;
    };
    // The reach is head depth minus hand depth: 2400 - 2000 = 400 just throws, and 399.9 does not.
    for (const Case c : {Case{400.0f, true}, Case{399.9f, false}, Case{1200.0f, true}}) {
        // Without this, a sign kept from the case before could pass for a new throw.
        g_aPlayers[1].m_nHandSign = 0;
        m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - c.fForward);
        const auto pPicture = Play();
        EXPECT_EQ(Sign() != 0, c.bThrown) << c.fForward;
        EXPECT_EQ(Drawn(*pPicture) != 0, c.bThrown) << c.fForward;
    }
}

TEST_F(RockPaperScissors, TheSignIsCentredOnTheHandAtTwiceItsSize) {
    g_aPlayers[1].m_nHandSign = 2;  // paper on show: kept
    // The hand is 500 millimetres forward, past the 400 needed, so the sign set above is kept and
    // the expected picture does not depend on chance.
    m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 250, kBodyDepth - 500);
    const auto pPicture = Play();
    EXPECT_EQ(Sign(), 2);
    // The 40 x 40 middle at twice its size, 8 pixels in from the corner 48 up and left.
    EXPECT_EQ(SignBounds(*pPicture, 3 * HAND_RIGHT + SIGN_PAPER),
              QRect(240 - 48 + 8, 250 - 48 + 8, 80, 80));
    EXPECT_EQ(Drawn(*pPicture), 80 * 80);
}

TEST_F(RockPaperScissors, TheSignIsMappedOntoTheOffScreenPicture) {
    g_aPlayers[1].m_nHandSign = 1;
    m_view.m_nFrameWidth = 1280;
    m_view.m_nFrameHeight = 960;
    // The half pixel shows that the scaling comes before the rounding: 100.5 * 2 = 201, where
    // cutting to 100 first would give 200. The sign itself keeps its size in the larger picture.
    m_sensor.Place(1, JOINT_RIGHT_HAND, 100.5f, 200, kBodyDepth - 500);
    Picture picture(1280, 960);
    PlayRockPaperScissors(ReadJointSet(m_sensor, 1), m_view, picture.Hdc(), 1, m_sensor);
    // The hand at (201, 400); corner (153, 352).
    EXPECT_EQ(SignBounds(picture, SIGN_SCISSORS), QRect(161, 360, 80, 80));
}

// A hand needs a confidence above one half to play: 0.5 is refused and 0.51 accepted, unlike in
// the reveal game, where 0.5 is enough. Of two usable hands the one further forward plays, and the
// right one wins a tie.
TEST_F(RockPaperScissors, TheNearerUsableHandPlaysWithItsOwnPictures) {
    struct Case {
        const char* pszWhat;
        float fRightForward;
        float fRightConfidence;
        float fLeftForward;
        float fLeftConfidence;
        int nHand;  // -1: none plays
    };
    const Case cases[] = {
        {"left nearer", 500, 1.0f, 700, 1.0f, HAND_LEFT},
        {"right nearer", 700, 1.0f, 500, 1.0f, HAND_RIGHT},
        {"equally near", 600, 1.0f, 600, 1.0f, HAND_RIGHT},
        {"nearer left at one half", 500, 1.0f, 700, 0.5f, HAND_RIGHT},
        {"only the left usable", 100, 0.5f, 450, 0.51f, HAND_LEFT},
        {"both at one half", 600, 0.5f, 600, 0.5f, -1},
    };
    for (const Case& c : cases) {
        // Setting rock before each case keeps the random throw out of the result; when no hand is
        // usable, even this sign must be cleared.
        g_aPlayers[1].m_nHandSign = 3;  // rock on show
        m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - c.fRightForward,
                       c.fRightConfidence);
        m_sensor.Place(1, JOINT_LEFT_HAND, 400, 240, kBodyDepth - c.fLeftForward,
                       c.fLeftConfidence);
        const auto pPicture = Play();
        if (c.nHand < 0) {
            EXPECT_EQ(Sign(), 0) << c.pszWhat;
            EXPECT_EQ(Drawn(*pPicture), 0) << c.pszWhat;
            continue;
        }
        EXPECT_EQ(Sign(), 3) << c.pszWhat;
        // The box starts 40 left of the hand, 48 for half the doubled picture less 8 for the
        // doubled frame; in the same way 240 - 40 = 200 gives the top.
        const int nX = c.nHand == HAND_RIGHT ? 240 : 400;
        EXPECT_EQ(SignBounds(*pPicture, 3 * c.nHand + SIGN_ROCK), QRect(nX - 40, 200, 80, 80))
            << c.pszWhat;
        EXPECT_EQ(Drawn(*pPicture), 80 * 80) << c.pszWhat;
    }
}

TEST_F(RockPaperScissors, ASignStaysWhileTheHandIsForwardAndANewOneFollowsAPullBack) {
    m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - 500);
    Play();
    const int nThrown = Sign();
    ASSERT_GE(nThrown, 1);
    ASSERT_LE(nThrown, 3);
    // If a sign were thrown anew on each frame, 20 equal ones in a row would be very unlikely.
    for (int nFrame = 0; nFrame < 20; ++nFrame) {
        const auto pPicture = Play();
        EXPECT_EQ(Sign(), nThrown);
        EXPECT_EQ(Drawn(*pPicture), 80 * 80);
    }
    // A reach of 300 is short of 400, so the sign is dropped.
    m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - 300);
    Play();
    EXPECT_EQ(Sign(), 0);
    // Thrust again, many times: every sign comes up (each throw is new, not the kept one).
    std::set<int> seen;
    for (int nThrow = 0; nThrow < 60; ++nThrow) {
        m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - 500);
        Play();
        seen.insert(Sign());
        // The pull back clears the sign; without it every round would only collect the first one
        // again. With three equally likely signs, 60 throws would miss one of them about once in
        // ten billion runs.
        m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth);
        Play();
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST_F(RockPaperScissors, TheSignMovesToTheOtherHandWhenThatOneComesNearer) {
    g_aPlayers[1].m_nHandSign = 1;
    m_sensor.Place(1, JOINT_RIGHT_HAND, 240, 240, kBodyDepth - 600);
    m_sensor.Place(1, JOINT_LEFT_HAND, 400, 240, kBodyDepth - 500);
    EXPECT_EQ(SignBounds(*Play(), 3 * HAND_RIGHT + SIGN_SCISSORS), QRect(200, 200, 80, 80));
    // Now the left hand is 700 forward against the right one's 600. The sign in the record stays
    // 1, and only the set of pictures and the place change.
    m_sensor.Place(1, JOINT_LEFT_HAND, 400, 240, kBodyDepth - 700);
    EXPECT_EQ(SignBounds(*Play(), 3 * HAND_LEFT + SIGN_SCISSORS), QRect(360, 200, 80, 80));
    EXPECT_EQ(Sign(), 1);
}

TEST_F(RockPaperScissors, ThrownSignsStayInRange) {
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) {
        // ThrowSign counts from 0 to SIGN_COUNT - 1, one less than the value the player record
        // holds.
        const int nSign = ThrowSign();
        ASSERT_GE(nSign, 0);
        ASSERT_LT(nSign, SIGN_COUNT);
        seen.insert(nSign);
    }
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace games_test
