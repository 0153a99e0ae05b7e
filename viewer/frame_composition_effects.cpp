/*
 * Post-processes a composed picture in place for the two effect modes, reducing its size first so
 * that the chosen effect runs on fewer pixels.
 */
#include "viewer/frame_composition_effects.h"

#include "common/display_mode.h"
#include "common/frame_buffer.h"
#include "common/skeleton_state.h"
#include "effects/auto_threshold.h"
#include "effects/diff_effect.h"
#include "effects/edge_effect.h"
#include "effects/halve_frame.h"

namespace {

// The effects' cost stays bounded; the stretch enlarges the reduced picture again.
constexpr LONG MAX_EFFECT_ROWS = 240;
constexpr int AUTO_THRESHOLD_PERIOD = 100;
constexpr int EDGE_THRESHOLD_OFFSET = 40;

}  // namespace

void ApplyFrameEffects(int nDisplayMode, int nSkeletonState, int nFrameCount, int& nEdgeThreshold,
                       BITMAPINFOHEADER* pFrame, BITMAPINFOHEADER* pPrevFrame) {
    if (nSkeletonState == SKELETON_STATE_CALIBRATING ||
        (nDisplayMode != DISPLAY_DIFF && nDisplayMode != DISPLAY_LAPLACIAN)) {
        return;
    }
    // A height of 480 is halved once; 240 already passes.
    while (pFrame->biHeight > MAX_EFFECT_ROWS) {
        HalveFrame(pFrame);
    }
    if (nDisplayMode == DISPLAY_DIFF) {
        DiffEffect(pFrame, FramePixels(pPrevFrame));
        return;
    }
    // Frame 0 renews it too; until the next multiple, the caller's variable carries the value
    // between calls.
    if (nFrameCount % AUTO_THRESHOLD_PERIOD == 0) {
        nEdgeThreshold = AutoThreshold(pFrame);
    }
    // The offset is never stored, so it cannot build up: 30 gives 70 on every frame.
    EdgeEffect(nEdgeThreshold + EDGE_THRESHOLD_OFFSET, pFrame);
}
