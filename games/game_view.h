#pragma once
// What the skeleton overlay and the games read of the viewer in one frame: its switches, the
// size of the off-screen picture and the pictures it holds. The viewer fills one for each frame
// from its own fields; the games never change it, and the pictures stay the viewer's.

#include "platform/gdi.h"

// The hand-sign pictures: entry 3 x hand + sign (hand 0 right, 1 left; sign 0 scissors,
// 1 paper, 2 rock).
inline constexpr int HAND_BITMAP_COUNT = 6;

struct GameView {
    BOOL m_bSkeleton = FALSE;
    BOOL m_bRockPaperScissors = FALSE;
    BOOL m_bReveal = FALSE;
    int m_nFrameWidth = 0;  // of the off-screen picture
    int m_nFrameHeight = 0;
    HBITMAP m_hHandBitmaps[HAND_BITMAP_COUNT] = {};
    BITMAP m_bmHand;                     // description of m_hHandBitmaps[0]
    const HBITMAP* m_phFaces = nullptr;  // m_nFaceCount face pictures; an entry may be null
    int m_nFaceCount = 0;
};
