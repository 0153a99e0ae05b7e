#include "app/panel_placement.h"

#include <algorithm>

#include "viewer/overlay_geometry.h"

namespace {

// Between the panel and the picture, for the window manager's frame.
constexpr int kGap = 8;

}  // namespace

POINT PanelPositionClearOfPicture(int nScreenWidth, int nScreenHeight, int nPanelWidth,
                                  int nPanelHeight, int nPictureWidth, int nPictureHeight) {
    const RECT picture =
        CentredOverlayRect(nScreenWidth, nScreenHeight, nPictureWidth, nPictureHeight);
    POINT pt{std::max(0, (nScreenWidth - nPanelWidth) / 2), 0};
    if (picture.top - kGap - nPanelHeight >= 0) {
        pt.y = picture.top - kGap - nPanelHeight;
    } else if (picture.bottom + kGap + nPanelHeight <= nScreenHeight) {
        pt.y = picture.bottom + kGap;
    }
    return pt;
}
