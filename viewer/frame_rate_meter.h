#pragma once
// The frame-rate meter: windows of FPS_WINDOW_FRAMES frames measured with the process clock.
// The first frame of a window starts it and shows the rate computed on the last frame of the
// window before; each later frame k (1 to FPS_WINDOW_FRAMES - 1) computes
// 1000 / floor(elapsed / k), or 0 when that time per frame is not positive.

inline constexpr int FPS_WINDOW_FRAMES = 120;

struct FrameRateMeter {
    int& nFpsStart;
    int& nFpsElapsed;
    int& nFpsFrames;
    int& nFps;
};

// Counts one frame at clock reading `nNow` (milliseconds). True when the read-out is to show
// nFps now.
bool CountFrame(FrameRateMeter meter, int nNow);

// Frames per second for `nMillisecondsPerFrame`; 0 when that is not positive.
int FramesPerSecond(int nMillisecondsPerFrame);
