#pragma once
// Pointer shapes. The system's shapes are the desktop's own (the layer owns them for the whole
// run); a copy belongs to whoever made it and ends with DestroyCursor. User-interface thread
// only.

#include "platform/runtime/win_types.h"

// System cursor ids (LoadCursorW with a null instance).
inline LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);

// The system cursor `lpCursorName`; null for other ids, without a running application, or
// when the desktop has no such shape (see platform::SetHandCursorAvailable).
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// A copy of a live cursor, owned by the caller; null for anything else.
HCURSOR CopyCursor(HCURSOR hCursor);
// Ends a copy; FALSE for the system's cursors and handles that are not live copies.
BOOL DestroyCursor(HCURSOR hCursor);

// Makes `hCursor` the pointer's shape over the window whose WM_SETCURSOR is being handled
// (null: the pointer keeps the shape it had); returns the shape set before.
HCURSOR SetCursor(HCURSOR hCursor);

namespace platform {

// For tests: a desktop without a pointing-hand shape (false) or with one (true, the default).
void SetHandCursorAvailable(bool available);
// The cursor SetCursor made current, for the layer (null when none was set). Resets to null.
HCURSOR TakeCursorSet();

}  // namespace platform
