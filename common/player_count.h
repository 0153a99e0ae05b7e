#pragma once
// How many users a frame looks at, and how many records the player table holds: one per user id
// from 0 to PLAYER_COUNT - 1 (ids start at 1, so record 0 is never used).

inline constexpr int PLAYER_COUNT = 15;
