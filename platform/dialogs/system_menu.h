#pragma once
// System menus: the window's own "Close" and what the program appends, shown as the window's
// context menu. A chosen item reaches the window as WM_SYSCOMMAND with the item's id, once the
// menu has closed.

#include <QPoint>
#include <memory>

#include "platform/windows/window_records.h"

namespace platform {

// A menu holding the window's own items only.
std::unique_ptr<PlatformMenu> MakeSystemMenu(HWND owner);
void RevertSystemMenu(PlatformMenu& menu);

// Opens the window's system menu at a screen position; nothing for a window without one.
void OpenSystemMenu(HWND hwnd, QPoint globalPos);

}  // namespace platform
