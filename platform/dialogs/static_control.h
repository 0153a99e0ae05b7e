#pragma once
// The layer's side of a subclassed control; for the layer's own sources only.

#include "platform/runtime/win_types.h"

namespace platform {

// Lets a subclassed static text paint itself through its messages and turns the pointer's
// movement, presses and releases over it into messages (wnd.h, SubclassWindow).
void AttachStaticControl(HWND hwnd);

// The default processing of control messages that the platform's controls answer themselves:
// WM_SETFONT and WM_GETFONT for every control, and STN_CLICKED from a static text with
// SS_NOTIFY that is pressed. False for anything else.
bool ControlDefaultMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace platform
