#pragma once
// The font a dialog template names, as this desktop has it, and its dialog base units.

#include <QFont>
#include <string_view>

#include "platform/dialogs/dialog_units.h"

namespace platform {

// The template's face at its point size (pixels from the screen's logical resolution, as the
// platform sizes dialog fonts), falling back to the Japanese gothic faces of this desktop and
// then to any sans face, so Japanese texts stay readable.
QFont DialogFont(std::u16string_view face, int pointSize);

DialogBaseUnits BaseUnitsOf(const QFont& font);

}  // namespace platform
