#pragma once
// The hide-and-reveal game: a player covers the face with both hands and opens them again, and
// a face picture chosen at random is shown over the head until the face is covered again.
//
// Both run on the user-interface thread, under the sensor's lock, for every skeleton-tracked
// user (skeleton_overlay.h).

#include "games/game_view.h"
#include "games/joint_set.h"
#include "sensor/sensor_source.h"

// The game's state in a player record's m_fRevealState.
inline constexpr float REVEAL_IDLE = 0.0f;    // the face was not covered since the last reset
inline constexpr float REVEAL_HIDDEN = 1.0f;  // both hands came to the face
inline constexpr float REVEAL_SHOWN = 2.0f;   // the hands opened again: the picture is on show

// Advances the user's state by one frame from the joint set (both hands must be confident):
// both hands within 100 depth-map pixels of the head hide the face, in any state; from hidden,
// both hands beyond 160 pixels, or hands and shoulders level within 40 pixels, show a face
// and draw a new m_nFacePick (rand() mod 50). Draws nothing.
void UpdateRevealState(UserId nUserId, const JointSet& aJoints, JointSource& sensor);

// Draws the user's face picture over the head while the state is REVEAL_SHOWN and m_bReveal is
// set: entry m_nFacePick mod m_nFaceCount, its top-left 320 x 320 pixels stretched to twice the
// head-to-neck distance, black left out. Nothing when no picture was loaded or the entry is
// empty.
void DrawRevealedFace(const GameView& view, UserId nUserId, HDC hMemDC, JointSource& sensor);
