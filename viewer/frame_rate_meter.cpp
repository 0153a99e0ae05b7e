/*
 * The meter is passed by value, but its members are references, so every write here lands in the
 * caller's own integers and persists between frames.
 */
#include "viewer/frame_rate_meter.h"

int FramesPerSecond(int nMillisecondsPerFrame) {
    return nMillisecondsPerFrame > 0 ? 1000 / nMillisecondsPerFrame : 0;
}

bool CountFrame(FrameRateMeter meter, int nNow) {
    if (meter.nFpsFrames % FPS_WINDOW_FRAMES == 0) {
        meter.nFpsStart = nNow;
        meter.nFpsFrames = 1;
        return true;
    }
    meter.nFpsElapsed = nNow - meter.nFpsStart;
    meter.nFps = FramesPerSecond(meter.nFpsElapsed / meter.nFpsFrames);
    ++meter.nFpsFrames;
    return false;
}
