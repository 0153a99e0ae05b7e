#pragma once
// Where the control panel goes at start, so that the picture, centred on the screen when Start
// makes it, does not cover it: centred above the picture, else below it, else at the screen's
// top.

#include "platform/runtime/framework_types.h"

// The picture the configurations shipped with the program give (their MapOutputMode).
inline constexpr int kExpectedPictureWidth = 640;
inline constexpr int kExpectedPictureHeight = 480;

// The panel's top-left corner for a panel of nPanelWidth x nPanelHeight (its outer size).
POINT PanelPositionClearOfPicture(int nScreenWidth, int nScreenHeight, int nPanelWidth,
                                  int nPanelHeight, int nPictureWidth, int nPictureHeight);
