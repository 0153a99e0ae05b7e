#pragma once
// Whether some user is being calibrated or tracked: written by the sensor's calibration callbacks
// and by every frame that sees users, read by the composition (a calibration turns the picture
// red and holds the effects back).

inline constexpr int SKELETON_STATE_NONE = 0;
inline constexpr int SKELETON_STATE_CALIBRATING = 1;
inline constexpr int SKELETON_STATE_TRACKED = 2;
