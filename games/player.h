#pragma once
// The per-user game records, indexed directly by the sensor's user id. They live for the whole
// run; starting and stopping the viewer does not reset them.
//
// Threads: the user callbacks reset records on the capture thread inside the sensor's wait, the
// frame works on them on the user-interface thread; both hold g_sensorLock (sensor/sensor_state.h),
// so a reset never falls in the middle of a frame's work on a record.

#include <cstdint>

#include "common/player_count.h"

class CPlayer {
public:
    virtual ~CPlayer() = default;

    float m_fMaxReach = 0.0f;     // largest |head depth - hand depth| seen, millimetres
    float m_fHeadDepth = 0.0f;    // head depth of the current frame, millimetres
    float m_fRevealState = 0.0f;  // hide-and-reveal state: exactly 0, 1 or 2
    int m_nFacePick = 0;          // 0..49, picks the face picture on show
    int m_nHandSign = 0;          // hand sign on show plus one; 0 for none
};

// Records for user ids 0 to PLAYER_COUNT - 1 (ids start at 1, so record 0 is never used).
extern CPlayer g_aPlayers[PLAYER_COUNT];

// The record of a user id; null for ids the table has no record for.
CPlayer* PlayerRecord(uint32_t nUserId);

// Sets the record's reach, reveal state, face pick and hand sign to 0 (the head depth stays).
// Ids without a record touch nothing.
void ResetPlayer(uint32_t nUserId);
