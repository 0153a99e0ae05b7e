#pragma once
// CWnd: the framework's window object. It is bound to one window handle (m_hWnd) from its
// creation (CreateEx, or the dialog that makes its controls) until DestroyWindow; while bound,
// the window's messages go through the object's WindowProc and message map. User-interface
// thread only, except PostMessageW.

#include <memory>

#include "platform/dialogs/menu.h"
#include "platform/dialogs/message_box.h"
#include "platform/runtime/framework_types.h"
#include "platform/windows/message_map.h"
#include "platform/windows/window_handle_functions.h"

namespace platform {
struct WindowAccess;
}
struct MSG;

class CWnd : public CCmdTarget {
public:
    CWnd();
    // Destroys a window that is still bound (as the framework's own DestroyWindow does).
    ~CWnd() override;

    // The window that SetWindowPos puts another one after to bring it to the top.
    static const CWnd wndTop;

    // The object bound to `hWnd`; null for a window without one (or no window).
    static CWnd* FromHandle(HWND hWnd);

    // Unlike the original framework's, not callable on a null object.
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Creates a top-level window of the registered class `lpszClassName` (window procedure,
    // instance) with the styles, the position and size in screen coordinates and the owner
    // given; binds it to this object and sends WM_CREATE (-1 from the handler fails the
    // creation). A WS_POPUP window has no frame; it is shown only with WS_VISIBLE or later
    // calls. FALSE when the class is unknown or the creation failed.
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                  int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                  LPVOID lpParam = nullptr);

    // Sends WM_DESTROY, destroys the window (and its controls) and unbinds it. FALSE when no
    // window was bound.
    virtual BOOL DestroyWindow();

    // SW_SHOW, SW_SHOWNORMAL, SW_HIDE, SW_MINIMIZE, SW_RESTORE. Returns whether the window was
    // visible before.
    BOOL ShowWindow(int nCmdShow);
    // Position and size in screen coordinates for top-level windows (parent client coordinates
    // for controls); SWP_NOMOVE, SWP_NOSIZE, SWP_NOZORDER, SWP_SHOWWINDOW, SWP_HIDEWINDOW.
    // `pWndInsertAfter` == &wndTop raises the window.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void GetWindowRect(LPRECT lpRect) const;  // outer rectangle, screen coordinates
    void GetClientRect(LPRECT lpRect) const;  // (0, 0, client width, client height)
    void ClientToScreen(LPPOINT lpPoint) const;
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;

    void SetWindowTextW(LPCWSTR lpszString);
    void GetWindowTextW(CString& rString) const;
    int GetWindowTextW(LPWSTR lpszStringBuf, int nMaxCount) const;

    // The object of a dialog control (a CButton, CEdit, CSpinButtonCtrl, CSliderCtrl, CComboBox
    // or CStatic, as the control's class is); null when there is no such control.
    CWnd* GetDlgItem(int nID) const;
    void SetDlgItemTextW(int nID, LPCWSTR lpszString);
    int GetDlgItemTextW(int nID, CString& rString) const;
    // Ticks (BST_CHECKED) or unticks a check box; raises no notification.
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;

    // The window's system menu, owned by the window; null when it has no WS_SYSMENU.
    // `bRevert` TRUE restores the menu to the window's own items and returns null.
    CMenu* GetSystemMenu(BOOL bRevert) const;
    // Sets the big (title, task bar) or small icon; returns the previous one.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);

    LRESULT SendMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Binds this object to a dialog's control in place of the layer's view object (calling
    // PreSubclassWindow first); from then on the control's messages come here. FALSE when this
    // object is bound already or `hWnd` is not a control, or already bound to another object.
    // A subclassed static text paints itself through WM_ERASEBKGND and the WM_CTLCOLORSTATIC it
    // sends its dialog, and receives mouse messages, WM_SETCURSOR and WM_TIMER (wnd_subclass.cpp).
    BOOL SubclassWindow(HWND hWnd);
    // Sees every queued message (mouse input, timers) of this window before it is delivered;
    // TRUE keeps it from being delivered.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    DWORD GetStyle() const;
    CWnd* GetParent() const;  // a control's dialog, a top-level window's owner
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    // Marks the rectangle (client coordinates; null: all of it) for painting.
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE) { InvalidateRect(nullptr, bErase); }

    HWND m_hWnd = nullptr;

protected:
    // Called by SubclassWindow once the object is bound, before any message arrives.
    virtual void PreSubclassWindow();

    // Every message of the bound window arrives here: the message map's handler, else
    // DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's default processing: the class's window procedure.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled.
    LRESULT Default();

    // The handlers the ON_WM_* entries call; each gives default processing.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnPaint();
    void OnSysCommand(UINT nID, LPARAM lParam);
    HCURSOR OnQueryDragIcon();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    friend struct platform::WindowAccess;

    struct CurrentMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    CurrentMessage m_current;
    mutable std::unique_ptr<CMenu> m_pSystemMenu;
};
