#pragma once
// Between font handles and Qt's fonts; for the layer's own sources only.

#include <QFont>

#include "platform/drawing/gdi_fonts.h"

namespace platform {

// The font behind a live handle; null for anything else.
const QFont* FontOf(HGDIOBJ hFont);
// A layer-owned handle for the font (one per distinct font, alive for the whole run).
HFONT LayerFontFor(const QFont& font);

}  // namespace platform
