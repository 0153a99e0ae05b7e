/*
 * Checks the global player table: a reset clears a player's game state but keeps the head depth,
 * and an id past the end has no record and changes none.
 */
#include "games/player.h"

#include <gtest/gtest.h>

namespace {

void Fill(CPlayer& player, float fValue) {
    player.m_fMaxReach = fValue;
    player.m_fHeadDepth = fValue;
    player.m_fRevealState = 2.0f;
    player.m_nFacePick = 49;
    player.m_nHandSign = 3;
}

TEST(PlayerTable, ResetClearsTheGameStateAndKeepsTheHeadDepth) {
    Fill(g_aPlayers[7], 321.0f);
    ResetPlayer(7);
    EXPECT_EQ(g_aPlayers[7].m_fMaxReach, 0.0f);
    EXPECT_EQ(g_aPlayers[7].m_fRevealState, 0.0f);
    EXPECT_EQ(g_aPlayers[7].m_nFacePick, 0);
    EXPECT_EQ(g_aPlayers[7].m_nHandSign, 0);
    EXPECT_EQ(g_aPlayers[7].m_fHeadDepth, 321.0f);
}

TEST(PlayerTable, RecordsAreIndexedByUserIdAndIdsBeyondTheTableTouchNothing) {
    EXPECT_EQ(PlayerRecord(1), &g_aPlayers[1]);
    EXPECT_EQ(PlayerRecord(PLAYER_COUNT - 1), &g_aPlayers[PLAYER_COUNT - 1]);
    for (uint32_t nUserId : {uint32_t{PLAYER_COUNT}, uint32_t{16}, uint32_t{65535}}) {
        EXPECT_EQ(PlayerRecord(nUserId), nullptr) << nUserId;
        // Every record is filled again for each id, so that a reset landing on any record of the
        // table would show as a lost value.
        for (CPlayer& player : g_aPlayers) {
            Fill(player, 5.0f);
        }
        ResetPlayer(nUserId);
        for (const CPlayer& player : g_aPlayers) {
            EXPECT_EQ(player.m_fMaxReach, 5.0f) << nUserId;
            EXPECT_EQ(player.m_nHandSign, 3) << nUserId;
        }
    }
}

}  // namespace
