#pragma once
// Menus: on this desktop a window's system menu is its context menu (right click on the window,
// or Alt+Space), holding the window's own "Close" and what the program appends. Choosing an
// item sends WM_SYSCOMMAND with the item's id to the window.

#include "platform/runtime/framework_types.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// Appends a text item (MF_STRING, id and text) or a separator (MF_SEPARATOR, id and text
// ignored). FALSE for a null menu.
BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);

namespace platform {

// An item of a menu as the layer keeps it.
struct MenuItem {
    UINT_PTR id = 0;  // 0 for a separator
    CString text;     // empty for a separator
    bool separator = false;
};

}  // namespace platform

// A view on a menu that belongs to its window.
class CMenu {
public:
    explicit CMenu(HMENU hMenu = nullptr) : m_hMenu(hMenu) {}

    BOOL AppendMenuW(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr) {
        return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
    }

    HMENU m_hMenu = nullptr;
};
