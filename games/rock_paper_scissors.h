#pragma once
// The rock-paper-scissors game: a hand thrust at least 400 mm in front of the head makes the
// computer throw a random sign, drawn as a hand picture at twice its size over that hand, until
// the hand is pulled back. Who wins is left to the players.
//
// Runs on the user-interface thread, under the sensor's lock, from the skeleton overlay.

#include "games/game_view.h"
#include "games/joint_set.h"
#include "sensor/sensor_source.h"

inline constexpr int SIGN_SCISSORS = 0;
inline constexpr int SIGN_PAPER = 1;
inline constexpr int SIGN_ROCK = 2;
inline constexpr int SIGN_COUNT = 3;

inline constexpr int HAND_RIGHT = 0;
inline constexpr int HAND_LEFT = 1;

// One frame of the game for a user whose head is confident. The hand is the nearer of the
// hands with a confidence above 0.5 (the right one when both are as near). With it 400 mm or
// more in front of the head the sign on show stays, or a new one is thrown, and is drawn onto
// the off-screen surface; otherwise m_nHandSign becomes 0.
void PlayRockPaperScissors(const JointSet& aJoints, const GameView& view, HDC hMemDC,
                           UserId nUserId, JointSource& sensor);

// A new sign: (the next rand() + the current clock) mod 3, 0 to 2. Each is taken mod 3 before
// they are added, which gives the same sign and cannot overflow.
int ThrowSign();
