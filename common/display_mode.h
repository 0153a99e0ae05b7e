#pragma once
// What the picture shows: chosen by the control panel (app/display_mode_choice.h), read by the
// viewer's frame composition and its effect stage.

inline constexpr int DISPLAY_NONE = 0;
inline constexpr int DISPLAY_IMAGE_DEPTH = 1;
inline constexpr int DISPLAY_DEPTH = 2;
inline constexpr int DISPLAY_IMAGE = 3;
inline constexpr int DISPLAY_DIFF = 4;
inline constexpr int DISPLAY_LAPLACIAN = 5;
