/*
 * Chooses a hand each frame, measures how far it is in front of the head, and either clears the
 * sign in the player record or keeps one and draws it. The record carries the sign between frames
 * as sign plus one, so 0 is free to mean none. The caller reads that value afterwards to decide
 * whether hand circles are drawn.
 */
#include "games/rock_paper_scissors.h"

#include <cstdlib>

#include "games/frame_mapping.h"
#include "games/player.h"
#include "platform/runtime/crt.h"

namespace {

constexpr float kUsableConfidence = 0.5f;  // a hand must have more than this
constexpr int kThrustDepth = 400;          // millimetres in front of the head

// Strictly above the limit: a hand at exactly 0.5 passes IsConfident and may get a circle, but
// cannot throw a sign.
bool IsUsable(const SkeletonJointPosition& hand) {
    return hand.fConfidence > kUsableConfidence;
}

// HAND_RIGHT or HAND_LEFT, or -1 when neither hand is usable.
int ChooseHand(const JointSet& aJoints) {
    const SkeletonJointPosition& right = aJoints[JOINT_SET_RIGHT_HAND];
    const SkeletonJointPosition& left = aJoints[JOINT_SET_LEFT_HAND];
    if (IsUsable(right) && IsUsable(left)) {
        return left.position.Z < right.position.Z ? HAND_LEFT : HAND_RIGHT;
    }
    if (IsUsable(right)) {
        return HAND_RIGHT;
    }
    if (IsUsable(left)) {
        return HAND_LEFT;
    }
    return -1;
}

}  // namespace

int ThrowSign() {
    // Both are never negative: rand() by definition, the clock counts up from the start.
    const int nRandom = std::rand() % SIGN_COUNT;
    const int nClock = static_cast<int>(crt::clock() % SIGN_COUNT);
    // The sum of two remainders can reach 4, hence the last modulus: 2 + 2 gives sign 1.
    return (nRandom + nClock) % SIGN_COUNT;
}

void PlayRockPaperScissors(const JointSet& aJoints, const GameView& view, HDC hMemDC,
                           UserId nUserId, JointSource& sensor) {
    CPlayer* pPlayer = PlayerRecord(nUserId);
    if (pPlayer == nullptr) {
        return;
    }
    const int nHand = ChooseHand(aJoints);
    if (nHand < 0) {
        pPlayer->m_nHandSign = 0;
        return;
    }
    const SkeletonJointPosition& hand =
        aJoints[nHand == HAND_RIGHT ? JOINT_SET_RIGHT_HAND : JOINT_SET_LEFT_HAND];
    // A head at 2000 mm and a hand at 1600 mm give 400 and pass; 399.9 truncates to 399 and clears
    // the sign, so the next thrust throws anew.
    if (TruncateTowardZero(aJoints[JOINT_SET_HEAD].position.Z - hand.position.Z) < kThrustDepth) {
        pPlayer->m_nHandSign = 0;
        return;
    }

    Point3D projective;
    sensor.ConvertRealWorldToProjective(1, &hand.position, &projective);
    const float fCentreX = MapToFrame(projective.X, view.m_nFrameWidth, sensor.DepthXRes());
    const float fCentreY = MapToFrame(projective.Y, view.m_nFrameHeight, sensor.DepthYRes());

    // A sign is thrown only when none is on show. If the other hand becomes the nearer one while
    // still thrust, the sign stays and only its picture and place change.
    const int nSign = pPlayer->m_nHandSign == 0 ? ThrowSign() : pPlayer->m_nHandSign - 1;
    // The left hand showing rock takes entry 3 x 1 + 2 = 5, the last one.
    HBITMAP hSign = view.m_hHandBitmaps[SIGN_COUNT * nHand + nSign];
    const int nWidth = 2 * view.m_bmHand.bmWidth;
    const int nHeight = 2 * view.m_bmHand.bmHeight;
    // Stored before the drawing can be skipped, so the sign holds even when its picture is absent.
    pPlayer->m_nHandSign = nSign + 1;
    if (hSign == nullptr || !HasDepthMap(sensor)) {
        return;
    }

    HDC hSignDC = CreateCompatibleDC(hMemDC);
    HGDIOBJ hOldBitmap = SelectObject(hSignDC, hSign);
    SetStretchBltMode(hMemDC, COLORONCOLOR);
    TransparentBlt(hMemDC, TruncateTowardZero(fCentreX - static_cast<float>(nWidth / 2)),
                   TruncateTowardZero(fCentreY - static_cast<float>(nHeight / 2)), nWidth, nHeight,
                   hSignDC, 0, 0, view.m_bmHand.bmWidth, view.m_bmHand.bmHeight, RGB(0, 0, 0));
    SelectObject(hSignDC, hOldBitmap);
    DeleteDC(hSignDC);
}
