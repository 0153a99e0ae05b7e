#include "platform/dialogs/tooltip.h"

#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <vector>

#include "platform/runtime/qt_text.h"
#include "platform/windows/window_records.h"
#include "platform/windows/wnd.h"

namespace {

// Null when the window has no record or its widget is gone, so callers look the widget up at each
// use instead of keeping it.
QWidget* WidgetOfTool(HWND hwnd) {
    platform::WindowRecord* record = platform::FindWindowRecord(hwnd);
    return record != nullptr ? record->widget.data() : nullptr;
}

}  // namespace

struct CToolTipCtrl::State {
    struct Tool {
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        // Read only when wholeClient is false.
        RECT rect;
        bool wholeClient = false;
        CString text;
    };
    HWND parent = nullptr;
    std::vector<Tool> tools;
    QTimer delay;
    // The tool waiting for the initial delay, by window and id (the list may grow meanwhile).
    bool hasPending = false;
    HWND pendingHwnd = nullptr;
    UINT_PTR pendingId = 0;
    POINT pendingScreenPos;
    bool showing = false;

    Tool* Find(HWND hwnd, UINT_PTR id) {
        for (Tool& tool : tools) {
            if (tool.hwnd == hwnd && tool.id == id) {
                return &tool;
            }
        }
        return nullptr;
    }

    // RECT's right and bottom lie outside the area, so their differences are the size: left 10 and
    // right 30 give a width of 20, which contains x from 10 to 29.
    static QRect RectOf(const Tool& tool, const QWidget& widget) {
        if (tool.wholeClient) {
            return widget.rect();
        }
        return QRect(tool.rect.left, tool.rect.top, tool.rect.right - tool.rect.left,
                     tool.rect.bottom - tool.rect.top);
    }

    // Ends both phases, the wait and the visible tip. QToolTip is shared by the whole application,
    // so its text is taken down only if this object put it up.
    void Hide() {
        delay.stop();
        hasPending = false;
        if (showing) {
            QToolTip::hideText();
            showing = false;
        }
    }

    void Show() {
        const Tool* tool = hasPending ? Find(pendingHwnd, pendingId) : nullptr;
        hasPending = false;
        // The window may have gone during the delay.
        QWidget* widget = tool != nullptr ? WidgetOfTool(tool->hwnd) : nullptr;
        if (widget == nullptr || tool->text.empty()) {
            return;
        }
        // 16 pixels below the last relayed pointer position, to keep the text clear of the
        // pointer.
        QToolTip::showText(QPoint(pendingScreenPos.x, pendingScreenPos.y + 16),
                           platform::ToQString(tool->text), widget, RectOf(*tool, *widget));
        showing = true;
    }
};

CToolTipCtrl::CToolTipCtrl() = default;

CToolTipCtrl::~CToolTipCtrl() {
    if (m_state) {
        m_state->Hide();
    }
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD) {
    if (m_state || pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    m_state = std::make_unique<State>();
    m_state->parent = pParentWnd->GetSafeHwnd();
    m_state->delay.setSingleShot(true);
    // The raw pointer is good for as long as the timer can fire, because the timer is a member of
    // the State it points to.
    QObject::connect(&m_state->delay, &QTimer::timeout, [state = m_state.get()] { state->Show(); });
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCWSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    if (!m_state || pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    State::Tool tool;
    tool.hwnd = pWnd->GetSafeHwnd();
    tool.id = nIDTool;
    tool.wholeClient = lpRectTool == nullptr;
    if (lpRectTool != nullptr) {
        tool.rect = *lpRectTool;
    }
    tool.text = lpszText != nullptr ? CString(lpszText) : CString();
    // A window and id pair stays unique in the list: adding it again replaces the tool in its old
    // place.
    if (State::Tool* existing = m_state->Find(tool.hwnd, nIDTool)) {
        *existing = tool;
    } else {
        m_state->tools.push_back(tool);
    }
    return TRUE;
}

void CToolTipCtrl::UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    if (!m_state || pWnd == nullptr) {
        return;
    }
    if (State::Tool* tool = m_state->Find(pWnd->GetSafeHwnd(), nIDTool)) {
        // Show reads the text when the delay ends, so a change made during the wait is the one
        // displayed.
        tool->text = lpszText != nullptr ? CString(lpszText) : CString();
    }
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    str.clear();
    if (m_state && pWnd != nullptr) {
        if (State::Tool* tool = m_state->Find(pWnd->GetSafeHwnd(), nIDTool)) {
            str = tool->text;
        }
    }
}

void CToolTipCtrl::RelayEvent(LPMSG lpMsg) {
    if (!m_state || lpMsg == nullptr) {
        return;
    }
    switch (lpMsg->message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            m_state->Hide();
            return;
        case WM_MOUSEMOVE:
            break;
        default:
            return;
    }
    const State::Tool* hit = nullptr;
    // Where rectangles overlap, the tool added first wins, even if its text is empty.
    for (const State::Tool& tool : m_state->tools) {
        QWidget* widget = WidgetOfTool(tool.hwnd);
        if (tool.hwnd == lpMsg->hwnd && widget != nullptr &&
            State::RectOf(tool, *widget)
                .contains(GET_X_LPARAM(lpMsg->lParam), GET_Y_LPARAM(lpMsg->lParam))) {
            hit = &tool;
            break;
        }
    }
    if (hit == nullptr) {
        m_state->Hide();
        return;
    }
    if (!m_state->showing) {
        // Every move restarts the wait, as the pointer has not rested yet.
        m_state->hasPending = true;
        m_state->pendingHwnd = hit->hwnd;
        m_state->pendingId = hit->id;
        m_state->pendingScreenPos = lpMsg->pt;
        // Starting a running timer begins it anew: moves at 0 and 300 ms bring the tip at 800 ms.
        m_state->delay.start(kInitialDelayMs);
    }
}

BOOL CToolTipCtrl::IsShowing() const {
    // Qt can take a tip down by itself, which leaves `showing` set, so Qt is asked as well.
    return m_state && m_state->showing && QToolTip::isVisible() ? TRUE : FALSE;
}
