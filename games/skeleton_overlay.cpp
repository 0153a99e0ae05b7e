/*
 * Draws one user's share of a frame onto the off-screen picture and advances both games.
 * DrawUserOverlay draws the limbs if they are switched on, then reads the five joints once and
 * passes that one set to the reveal state, the sign game and the hand circles. The head depth has
 * to be in the player record before the circles are drawn, since they measure the reach from it. A
 * sign in the record replaces the circles for that frame.
 */
#include "games/skeleton_overlay.h"

#include <cmath>
#include <cstdint>

#include "games/frame_mapping.h"
#include "games/limb_tables.h"
#include "games/player.h"
#include "games/reveal_game.h"
#include "games/rock_paper_scissors.h"

namespace {

constexpr int kLimbPenWidth = 5;
constexpr int kCirclePenWidth = 10;
constexpr COLORREF kCircleColor = RGB(255, 0, 0);
constexpr float kHalfMaxRadius = 24.0f;  // depth-map pixels, with the hand level with the head
constexpr int kCircleMargin = 10;        // depth-map pixels, compared with the picture's size

// The integer scaling of a circle's box: nFrameSize x nCoordinate / nResolution, truncated.
int ScaleToFrame(int nCoordinate, int nFrameSize, unsigned nResolution) {
    // The product is formed in 64 bits, where two int factors cannot overflow. With a frame 1280
    // wide and a resolution of 640, coordinate 101 becomes 202.
    return static_cast<int>(int64_t{nFrameSize} * nCoordinate / int64_t{nResolution});
}

}  // namespace

void DrawUserOverlay(const GameView& view, UserId nUserId, CDC* pDC, JointSource& sensor) {
    // The drawing below divides by the depth resolution, and DrawLimb and DrawHandCircles do not
    // test it themselves; ScaleToFrame would be an integer division by zero.
    if (pDC == nullptr || !HasDepthMap(sensor)) {
        return;
    }
    // Limbs come before the record lookup, so a user whose id has no record still gets a skeleton.
    if (view.m_bSkeleton) {
        for (const Limb& limb : LIMBS) {
            DrawLimb(limb.eFrom, limb.eTo, nUserId, view, pDC, sensor);
        }
    }
    CPlayer* pPlayer = PlayerRecord(nUserId);
    if (pPlayer == nullptr) {
        return;
    }

    const JointSet aJoints = ReadJointSet(sensor, nUserId);
    // Without a confident head neither game advances and no circle is drawn; the record keeps its
    // values from earlier frames.
    if (!IsConfident(aJoints[JOINT_SET_HEAD])) {
        return;
    }
    pPlayer->m_fHeadDepth = aJoints[JOINT_SET_HEAD].position.Z;

    // Runs whether or not m_bReveal is set. The switch only governs drawing, so a face opened
    // while it is off can appear once it is on.
    UpdateRevealState(nUserId, aJoints, sensor);

    if (view.m_bRockPaperScissors) {
        PlayRockPaperScissors(aJoints, view, pDC->GetSafeHdc(), nUserId, sensor);
        if (pPlayer->m_nHandSign != 0) {
            return;
        }
    }
    DrawHandCircles(view, pDC, nUserId, aJoints, sensor);
}

void DrawLimb(SkeletonJoint eJointA, SkeletonJoint eJointB, UserId nUserId, const GameView& view,
              CDC* pDC, JointSource& sensor) {
    const SkeletonJointPosition jointA = sensor.GetSkeletonJointPosition(nUserId, eJointA);
    const SkeletonJointPosition jointB = sensor.GetSkeletonJointPosition(nUserId, eJointB);
    // One uncertain end drops this limb alone; the other limbs are judged by their own joints.
    if (!IsConfident(jointA) || !IsConfident(jointB)) {
        return;
    }
    const Point3D aRealWorld[2] = {jointA.position, jointB.position};
    Point3D aProjective[2];
    sensor.ConvertRealWorldToProjective(2, aRealWorld, aProjective);
    const unsigned nXRes = sensor.DepthXRes();
    const unsigned nYRes = sensor.DepthYRes();
    const float fAx = MapToFrame(aProjective[0].X, view.m_nFrameWidth, nXRes);
    const float fAy = MapToFrame(aProjective[0].Y, view.m_nFrameHeight, nYRes);
    const float fBx = MapToFrame(aProjective[1].X, view.m_nFrameWidth, nXRes);
    const float fBy = MapToFrame(aProjective[1].Y, view.m_nFrameHeight, nYRes);

    CPen pen;
    pen.CreatePen(PS_SOLID, kLimbPenWidth, LIMB_COLORS[nUserId % LIMB_COLOR_COUNT]);
    CPen* pOldPen = pDC->SelectObject(&pen);
    pDC->MoveTo(TruncateTowardZero(fAx), TruncateTowardZero(fAy));
    pDC->LineTo(TruncateTowardZero(fBx), TruncateTowardZero(fBy));
    // GDI does not delete a pen that is still selected, so the old one goes back first.
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void DrawHandCircles(const GameView& view, CDC* pDC, UserId nUserId, const JointSet& aJoints,
                     JointSource& sensor) {
    CPlayer* pPlayer = PlayerRecord(nUserId);
    if (pPlayer == nullptr) {
        return;
    }
    const unsigned nXRes = sensor.DepthXRes();
    const unsigned nYRes = sensor.DepthYRes();

    CPen pen;
    pen.CreatePen(PS_SOLID, kCirclePenWidth, kCircleColor);
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (const int nHand : {JOINT_SET_RIGHT_HAND, JOINT_SET_LEFT_HAND}) {
        const SkeletonJointPosition& hand = aJoints[nHand];
        if (!IsConfident(hand)) {
            continue;
        }
        Point3D projective;
        sensor.ConvertRealWorldToProjective(1, &hand.position, &projective);

        const float fReach = pPlayer->m_fHeadDepth - hand.position.Z;
        // The maximum is raised before it divides, which keeps the ratio below within -1 to 1.
        // Both hands share it, so a long reach of the right hand, handled first, already shrinks
        // the left hand's ratio in the same frame.
        if (std::fabs(fReach) > pPlayer->m_fMaxReach) {
            pPlayer->m_fMaxReach = std::fabs(fReach);
        }
        // Right after a reset, with the hand level with the head, there is no scale yet.
        if (!(pPlayer->m_fMaxReach > 0.0f)) {
            continue;
        }
        // The radius runs from 0 to 48 and grows as the hand comes forward. With a maximum of 600
        // mm, a hand 300 mm in front of the head gives 24 x 1.5 = 36, and one 300 mm behind it
        // gives 12.
        const float fRadius = kHalfMaxRadius * (1.0f + fReach / pPlayer->m_fMaxReach);

        const int nLeft = TruncateTowardZero(projective.X - fRadius);
        const int nRight = TruncateTowardZero(projective.X + fRadius);
        const int nTop = TruncateTowardZero(projective.Y - fRadius);
        const int nBottom = TruncateTowardZero(projective.Y + fRadius);
        // A circle too near an edge is left out whole rather than clipped: a left edge of 9 skips
        // it, 10 does not. Positions that are not numbers were truncated to far outside and end
        // here too.
        if (nLeft < kCircleMargin || nTop < kCircleMargin ||
            nRight + kCircleMargin >= view.m_nFrameWidth ||
            nBottom + kCircleMargin >= view.m_nFrameHeight) {
            continue;
        }
        // Each axis is scaled by its own ratio, so the outline becomes an ellipse when frame and
        // depth map differ in proportions.
        const int nFrameLeft = ScaleToFrame(nLeft, view.m_nFrameWidth, nXRes);
        const int nFrameRight = ScaleToFrame(nRight, view.m_nFrameWidth, nXRes);
        const int nFrameTop = ScaleToFrame(nTop, view.m_nFrameHeight, nYRes);
        const int nFrameBottom = ScaleToFrame(nBottom, view.m_nFrameHeight, nYRes);
        // Start and end both at the box's corner: the whole outline.
        pDC->Arc(nFrameLeft, nFrameTop, nFrameRight, nFrameBottom, nFrameLeft, nFrameTop,
                 nFrameLeft, nFrameTop);
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}
