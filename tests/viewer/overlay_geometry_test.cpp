/*
 * Checks the arithmetic that places an overlay window on the screen and moves it while it is
 * dragged. A press yields an anchor, the pointer's offset inside the window, and each later move
 * subtracts that anchor from the pointer to get the new top left corner. The functions take plain
 * rectangles, points and button flags, so no window is created.
 */
#include "viewer/overlay_geometry.h"

#include <gtest/gtest.h>

#include "platform/windows/win_messages.h"

namespace {

TEST(OverlayGeometry, CentresWithTruncatingHalves) {
    struct Case {
        int nScreenWidth, nScreenHeight, nWidth, nHeight;
        int nLeft, nTop;
    };
    // Each offset is half the spare room: (1366 - 640) / 2 = 363 and (768 - 480) / 2 = 144.
    const Case cases[] = {
        {1366, 768, 640, 480, 363, 144},
        {1920, 1080, 320, 240, 800, 420},
        {600, 400, 640, 480, -20, -40},  // a frame larger than the screen starts off it
        {599, 439, 640, 480, -20, -20},  // -41 / 2 truncates toward zero
    };
    for (const Case& c : cases) {
        const RECT rc = CentredOverlayRect(c.nScreenWidth, c.nScreenHeight, c.nWidth, c.nHeight);
        EXPECT_EQ(rc.left, c.nLeft) << c.nScreenWidth;
        EXPECT_EQ(rc.top, c.nTop) << c.nScreenHeight;
        EXPECT_EQ(rc.right - rc.left, c.nWidth);
        EXPECT_EQ(rc.bottom - rc.top, c.nHeight);
    }
}

TEST(OverlayDrag, PressAnchorsThePointersOffsetInsideTheWindow) {
    // The anchor is pointer minus top left corner: 130 - 100 = 30 and 90 - 50 = 40.
    const POINT anchor = DragAnchorForPress(RECT{100, 50, 740, 530}, POINT{130, 90});
    EXPECT_EQ(anchor.x, 30);
    EXPECT_EQ(anchor.y, 40);
}

TEST(OverlayDrag, MovesKeepTheAnchorUnderThePointer) {
    const RECT window{100, 50, 740, 530};
    struct Case {
        const char* name;
        UINT nFlags;
        POINT ptScreen;
        POINT ptAnchor;
        bool bMove;
        // Compared only in rows where bMove is true; in the others it is a filler.
        POINT ptTopLeft;
        POINT ptNewAnchor;
    };
    // In the first row the corner goes to 150 - 30 = 120 and 100 - 40 = 60. In the third, 130 - 30
    // and 90 - 40 give the corner the window already has, so no move is reported.
    const Case cases[] = {
        {"drag", MK_LBUTTON, {150, 100}, {30, 40}, true, {120, 60}, {30, 40}},
        {"drag with shift", MK_LBUTTON | MK_SHIFT, {131, 90}, {30, 40}, true, {101, 50}, {30, 40}},
        {"button held, no change", MK_LBUTTON, {130, 90}, {30, 40}, false, {100, 50}, {30, 40}},
        {"no button: anchor follows", 0, {400, 300}, {30, 40}, false, {0, 0}, {400, 300}},
        {"right button only", MK_RBUTTON, {400, 300}, {30, 40}, false, {0, 0}, {400, 300}},
        // A press elsewhere left a screen position as the anchor: the window jumps to the
        // pointer minus that position.
        {"held without press here", MK_LBUTTON, {410, 305}, {400, 300}, true, {10, 5}, {400, 300}},
    };
    for (const Case& c : cases) {
        const DragStep step = DragStepForMove(c.nFlags, window, c.ptScreen, c.ptAnchor);
        EXPECT_EQ(step.bMove, c.bMove) << c.name;
        if (c.bMove) {
            EXPECT_EQ(step.ptTopLeft.x, c.ptTopLeft.x) << c.name;
            EXPECT_EQ(step.ptTopLeft.y, c.ptTopLeft.y) << c.name;
        }
        // Checked for moves and non-moves alike, since a move without the left button must still
        // replace the anchor with the pointer's position.
        EXPECT_EQ(step.ptAnchor.x, c.ptNewAnchor.x) << c.name;
        EXPECT_EQ(step.ptAnchor.y, c.ptNewAnchor.y) << c.name;
    }
}

}  // namespace
