#pragma once
// Builds a dialog and its controls from a template: the widgets, their records and the view
// objects bound to the controls.

#include "platform/dialogs/dialog_template.h"
#include "platform/runtime/win_types.h"

class CWnd;

namespace platform {

// The new dialog's handle, bound to `object`; the dialog is not shown yet.
HWND BuildDialog(const platform::DialogTemplate& tmpl, CWnd& object, HWND owner);

}  // namespace platform
