/*
 * Turns the positions of hands, head and shoulders into a per-user state and draws the face
 * picture that state calls for. UpdateRevealState writes the state and the pick to the player
 * record; DrawRevealedFace reads both back and queries head and neck afresh. The record is the
 * only link between the two, so a picture stays up through frames in which the update returns
 * early.
 */
#include "games/reveal_game.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "games/frame_mapping.h"
#include "games/player.h"

namespace {

constexpr float kCoveredDistance = 100.0f;  // depth-map pixels from hand to head
constexpr float kOpenedDistance = 160.0f;
constexpr int kLevelSpread = 40;  // depth-map pixels between the highest and lowest of four
constexpr int kFacePicks = 50;
constexpr int kFaceSourceSide = 320;            // the part of a face picture that is drawn
constexpr float kHeadToNeckPerSource = 160.0f;  // head-to-neck distance drawn at source size
constexpr float kFaceBelowHead = 16.0f;         // depth-map pixels from the head to the centre

// Only two coordinates enter, so the distance toward the sensor plays no part: a hand stretched
// out in front of the face can count as covering it.
float PlaneDistance(const Point3D& a, const Point3D& b) {
    const float fDx = a.X - b.X;
    const float fDy = a.Y - b.Y;
    return std::sqrt(fDx * fDx + fDy * fDy);
}

}  // namespace

void UpdateRevealState(UserId nUserId, const JointSet& aJoints, JointSource& sensor) {
    CPlayer* pPlayer = PlayerRecord(nUserId);
    if (pPlayer == nullptr) {
        return;
    }
    // An uncertain hand freezes the state rather than resetting it, so a hidden face stays hidden
    // until both hands are seen again.
    if (!IsConfident(aJoints[JOINT_SET_RIGHT_HAND]) || !IsConfident(aJoints[JOINT_SET_LEFT_HAND])) {
        return;
    }
    Point3D aRealWorld[JOINT_SET_SIZE];
    for (int i = 0; i < JOINT_SET_SIZE; ++i) {
        aRealWorld[i] = aJoints[i].position;
    }
    Point3D aProjective[JOINT_SET_SIZE];
    sensor.ConvertRealWorldToProjective(JOINT_SET_SIZE, aRealWorld, aProjective);

    const Point3D& head = aProjective[JOINT_SET_HEAD];
    const float fRightToHead = PlaneDistance(aProjective[JOINT_SET_RIGHT_HAND], head);
    const float fLeftToHead = PlaneDistance(aProjective[JOINT_SET_LEFT_HAND], head);
    // Tested before the current state is looked at, so covering the face again also takes down a
    // picture on show.
    if (fRightToHead < kCoveredDistance && fLeftToHead < kCoveredDistance) {
        pPlayer->m_fRevealState = REVEAL_HIDDEN;
        return;
    }
    // Only a covered face can open. This also keeps the pick steady: without it a shown face would
    // draw a new one in each frame with the hands away.
    if (pPlayer->m_fRevealState != REVEAL_HIDDEN) {
        return;
    }

    const bool bHandsAway = fRightToHead > kOpenedDistance && fLeftToHead > kOpenedDistance;
    const float afLevels[] = {
        aProjective[JOINT_SET_RIGHT_HAND].Y, aProjective[JOINT_SET_LEFT_HAND].Y,
        aProjective[JOINT_SET_LEFT_SHOULDER].Y, aProjective[JOINT_SET_RIGHT_SHOULDER].Y};
    const auto [pLowest, pHighest] = std::minmax_element(std::begin(afLevels), std::end(afLevels));
    // The spread is truncated first: 39.9 becomes 39 and counts as level, 40.0 does not. Level
    // arms open the face even with a hand nearer than 160 pixels to the head.
    const bool bArmsLevel = TruncateTowardZero(*pHighest - *pLowest) < kLevelSpread;
    if (bHandsAway || bArmsLevel) {
        pPlayer->m_fRevealState = REVEAL_SHOWN;
        // The pick is stored without regard to how many pictures exist; drawing reduces it to a
        // valid entry.
        pPlayer->m_nFacePick = std::rand() % kFacePicks;
    }
}

void DrawRevealedFace(const GameView& view, UserId nUserId, HDC hMemDC, JointSource& sensor) {
    const CPlayer* pPlayer = PlayerRecord(nUserId);
    if (pPlayer == nullptr || pPlayer->m_fRevealState != REVEAL_SHOWN || !view.m_bReveal) {
        return;
    }
    // No picture was loaded: nothing to pick from.
    if (view.m_nFaceCount < 1 || view.m_phFaces == nullptr || !HasDepthMap(sensor)) {
        return;
    }
    // The confidences are not looked at: a face on show follows the last known head.
    const SkeletonJointPosition head = sensor.GetSkeletonJointPosition(nUserId, JOINT_HEAD);
    const SkeletonJointPosition neck = sensor.GetSkeletonJointPosition(nUserId, JOINT_NECK);
    const Point3D aRealWorld[2] = {head.position, neck.position};
    Point3D aProjective[2];
    sensor.ConvertRealWorldToProjective(2, aRealWorld, aProjective);

    const float fHeadToNeck = PlaneDistance(aProjective[0], aProjective[1]);
    const float fCentreX = MapToFrame(aProjective[0].X, view.m_nFrameWidth, sensor.DepthXRes());
    const float fCentreY =
        MapToFrame(aProjective[0].Y + kFaceBelowHead, view.m_nFrameHeight, sensor.DepthYRes());
    // With 8 pictures, pick 37 shows entry 37 mod 8 = 5. The count was tested above, so the
    // modulus is never 0.
    HBITMAP hFace = view.m_phFaces[pPlayer->m_nFacePick % view.m_nFaceCount];
    // A head-to-neck distance of 80 gives 80 / 160 x 320 = 160 pixels a side. The side is not
    // scaled with the frame as the centre is.
    const int nSide = TruncateTowardZero(fHeadToNeck / kHeadToNeckPerSource *
                                         static_cast<float>(kFaceSourceSide));
    const int nHalf = nSide / 2;
    // An entry whose file could not be loaded holds no picture.
    if (hFace == nullptr || nSide <= 0) {
        return;
    }

    HDC hFaceDC = CreateCompatibleDC(hMemDC);
    HGDIOBJ hOldBitmap = SelectObject(hFaceDC, hFace);
    SetStretchBltMode(hMemDC, COLORONCOLOR);
    TransparentBlt(hMemDC, TruncateTowardZero(fCentreX - static_cast<float>(nHalf)),
                   TruncateTowardZero(fCentreY - static_cast<float>(nHalf)), nSide, nSide, hFaceDC,
                   0, 0, kFaceSourceSide, kFaceSourceSide, RGB(0, 0, 0));
    // The picture belongs to the viewer and is selected again in later frames, so it has to leave
    // this context before the context is deleted.
    SelectObject(hFaceDC, hOldBitmap);
    DeleteDC(hFaceDC);
}
