#pragma once
// A tooltip: tools are rectangles of windows with a text each. The tooltip learns where the
// pointer is from the messages relayed to it; when the pointer has rested in a tool's
// rectangle for the initial delay, the tool's text shows beside it until the pointer leaves
// the rectangle or a button is pressed. User-interface thread only.

#include <memory>

#include "platform/runtime/framework_types.h"
#include "platform/windows/control_messages.h"

class CWnd;

class CToolTipCtrl {
public:
    CToolTipCtrl();
    ~CToolTipCtrl();
    CToolTipCtrl(const CToolTipCtrl&) = delete;
    CToolTipCtrl& operator=(const CToolTipCtrl&) = delete;

    // Only the plain tooltip exists: `dwStyle` adds nothing. FALSE when already made or the
    // parent has no window.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // Registers tool `nIDTool` of `pWnd`: `lpRectTool` in its client coordinates (null: the
    // whole client area).
    BOOL AddTool(CWnd* pWnd, LPCWSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool);
    void UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool);
    // The tool's text; empty when there is no such tool.
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const;
    // Mouse messages of the tools' windows (others are ignored).
    void RelayEvent(LPMSG lpMsg);
    // Whether the text of a tool shows now.
    BOOL IsShowing() const;

    // The platform's initial delay before a tip shows.
    static constexpr int kInitialDelayMs = 500;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
