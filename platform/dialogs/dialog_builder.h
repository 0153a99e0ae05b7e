#pragma once
// Builds a dialog and its controls from a template: the widgets, their records and the view
// objects bound to the controls.

#include "platform/runtime/win_types.h"
#include "res/dialog_template.h"

class CWnd;

namespace platform {

// The new dialog's handle, bound to `object`; the dialog is not shown yet.
HWND BuildDialog(const res::DialogTemplate& tmpl, CWnd& object, HWND owner);

}  // namespace platform
