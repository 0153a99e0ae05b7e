/*
 * Keeps the game records of all users; resets go through the same bounds check as lookups, which
 * answers an id outside the table with null.
 */
#include "games/player.h"

CPlayer g_aPlayers[PLAYER_COUNT];

CPlayer* PlayerRecord(uint32_t nUserId) {
    return nUserId < static_cast<uint32_t>(PLAYER_COUNT) ? &g_aPlayers[nUserId] : nullptr;
}

void ResetPlayer(uint32_t nUserId) {
    CPlayer* pPlayer = PlayerRecord(nUserId);
    if (pPlayer == nullptr) {
        return;
    }
    pPlayer->m_fMaxReach = 0.0f;
    pPlayer->m_fRevealState = 0.0f;
    pPlayer->m_nHandSign = 0;
    pPlayer->m_nFacePick = 0;
}
