#pragma once
// The per-user overlay drawn over the composed picture: the limbs of the skeleton (when the
// Skeleton box is on) and two red hand circles whose size shows how far each hand is held in
// front of the head. It is also where both games advance, once a frame for every tracked user.
//
// Called for every skeleton-tracked user, on the user-interface thread, while the caller holds
// the sensor's lock (sensor_source.h): the resets of the user callbacks take the same lock, so
// none lands in the middle of a frame's work on a record.

#include "games/game_view.h"
#include "games/joint_set.h"
#include "platform/drawing/framework_dc.h"
#include "sensor/sensor_source.h"

// Limbs when m_bSkeleton is set; then, with a confident head: the head depth, the
// hide-and-reveal detector, the rock-paper-scissors step when m_bRockPaperScissors is set (a
// sign on show ends the work here), and the hand circles. User ids without a player record
// get their limbs only.
void DrawUserOverlay(const GameView& view, UserId nUserId, CDC* pDC, JointSource& sensor);

// A 5-pixel line in the user's limb colour between two joints, when both are confident.
void DrawLimb(SkeletonJoint eJointA, SkeletonJoint eJointB, UserId nUserId, const GameView& view,
              CDC* pDC, JointSource& sensor);

// The right hand's circle, then the left one's, with a 10-pixel red pen. Grows the record's
// m_fMaxReach. A circle whose box comes within 10 depth-map pixels of the picture's edge is
// left out.
void DrawHandCircles(const GameView& view, CDC* pDC, UserId nUserId, const JointSet& aJoints,
                     JointSource& sensor);
