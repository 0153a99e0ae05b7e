#pragma once
// The layer's way into the framework objects' protected parts.

#include "platform/dialogs/dialog.h"
#include "platform/windows/wnd.h"

namespace platform {

struct WindowAccess {
    static LRESULT WindowProc(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return wnd.WindowProc(message, wParam, lParam);
    }
    static void Bind(CWnd& wnd, HWND hwnd) { wnd.m_hWnd = hwnd; }
    static void Unbind(CWnd& wnd) {
        wnd.m_hWnd = nullptr;
        wnd.m_pSystemMenu.reset();
    }
};

}  // namespace platform
