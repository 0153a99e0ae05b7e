#include "app/hyper_link.h"

#include "app/link_opening.h"
#include "platform/shell/background_call.h"

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_CONTROL_REFLECT(STN_CLICKED, &CHyperLink::OnLinkClicked)
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_LINKOPENED, &CHyperLink::OnLinkOpened)
END_MESSAGE_MAP()

namespace {

// How far below the control the hover repaint reaches, so that an underline drawn past the
// bottom edge goes with it.
constexpr int kUnderlineSlack = 10;

}  // namespace

// The difference between window and client size is the border, which is added to the text size.
// With a window 100 wide, a client 96 and a text 40, w is 44; SS_CENTER then moves each side in by
// 28.
CRect FitRectToText(const CRect& window, const CRect& client, SIZE text, DWORD style) {
    const int w = text.cx + (window.Width() - client.Width());
    const int h = text.cy + (window.Height() - client.Height());
    CRect rect = window;
    if (style & SS_CENTERIMAGE) {
        const int dy = (window.Height() - h) / 2;
        rect.top += dy;
        rect.bottom -= dy;
    } else {
        rect.bottom = rect.top + h;
    }
    switch (style & SS_TYPEMASK) {
        case SS_CENTER: {
            const int dx = (window.Width() - w) / 2;
            rect.left += dx;
            rect.right -= dx;
            break;
        }
        case SS_RIGHT:
            rect.left = rect.right - w;
            break;
        default:
            rect.right = rect.left + w;
            break;
    }
    return rect;
}

CHyperLink::~CHyperLink() {
    if (m_hHandCursor != nullptr) {
        DestroyCursor(m_hHandCursor);
    }
}

void CHyperLink::SetTarget(const CString& address) {
    m_strTarget = address;
    if (m_hWnd != nullptr) {
        FitToText();
        m_tip.UpdateTipText(m_strTarget.c_str(), this, kToolId);
    }
}

void CHyperLink::SetUnderlineMode(int mode) {
    if (mode == m_nUnderlineMode) {
        return;
    }
    if (m_hWnd != nullptr) {
        // Hover mode starts with the plain font too; OnMouseMove brings in the underlined one.
        SetControlFont(mode == UNDERLINE_ALWAYS ? m_fontUnderlined : m_fontPlain);
        Invalidate();
    }
    m_nUnderlineMode = mode;
}

// SS_NOTIFY is needed because a static control without it sends no STN_CLICKED, and OnLinkClicked
// would not run. A target set before binding is kept; otherwise the control's own text becomes the
// target.
void CHyperLink::PreSubclassWindow() {
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(GetStyle() | SS_NOTIFY));

    CString text;
    GetWindowTextW(text);
    if (m_strTarget.empty()) {
        m_strTarget = text;
    }
    // Must come before FitToText, which measures the window's text and not the target.
    if (text.empty()) {
        SetWindowTextW(m_strTarget.c_str());
    }

    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(WM_GETFONT));
    if (font == nullptr) {
        font = GetStockObject(DEFAULT_GUI_FONT);
    }
    if (font == nullptr) {
        font = GetStockObject(ANSI_VAR_FONT);
    }
    LOGFONTW lf;
    if (GetLogFontOf(font, &lf)) {
        m_fontPlain.CreateFontIndirectW(&lf);
        // The two fonts differ in the underline alone.
        lf.lfUnderline = TRUE;
        m_fontUnderlined.CreateFontIndirectW(&lf);
    }

    FitToText();
    LoadHandCursor();
    SetUnderlineMode(UNDERLINE_ON_HOVER);

    // Created after FitToText, so that the tool's rectangle is the fitted client area.
    m_tip.Create(this);
    CRect rect;
    GetClientRect(&rect);
    m_tip.AddTool(this, m_strTarget.c_str(), &rect, kToolId);

    CStatic::PreSubclassWindow();
}

void CHyperLink::FitToText() {
    if (m_hWnd == nullptr || !m_bFitToText) {
        return;
    }
    CRect window;
    GetWindowRect(&window);
    // GetWindowRect gives screen coordinates, but SetWindowPos places a child in its parent's
    // client coordinates.
    if (CWnd* pParent = GetParent()) {
        pParent->ScreenToClient(&window);
    }
    CRect client;
    GetClientRect(&client);

    CString text;
    GetWindowTextW(text);
    CClientDC dc(this);
    HFONT hOldFont = dc.SelectObject(m_fontUnderlined);
    const CSize extent = dc.GetTextExtent(text);
    dc.SelectObject(hOldFont);

    const CRect fitted = FitRectToText(window, client, extent, GetStyle());
    SetWindowPos(nullptr, fitted.left, fitted.top, fitted.Width(), fitted.Height(), SWP_NOZORDER);
}

void CHyperLink::LoadHandCursor() {
    if (m_hHandCursor != nullptr) {
        return;
    }
    // The desktop's pointing hand; on a desktop without one the pointer keeps its shape.
    if (HCURSOR hHand = LoadCursorW(nullptr, IDC_HAND)) {
        // LoadCursorW returns a shared cursor that must not be destroyed, so the destructor frees
        // this copy instead.
        m_hHandCursor = CopyCursor(hHand);
    }
}

void CHyperLink::SetControlFont(CFont& font) {
    SendMessageW(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT) {
    const COLORREF color = m_bHovering ? m_clrHover : m_bLinkOpened ? m_clrVisited : m_clrLink;
    if (pDC != nullptr) {
        SetTextColor(pDC->GetSafeHdc(), color);
        SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
    }
    // A non-null brush makes the framework take this answer instead of asking the parent. The
    // brush paints nothing: the background comes from OnEraseBkgnd and shows through behind the
    // transparent text.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

BOOL CHyperLink::OnEraseBkgnd(CDC* pDC) {
    CRect rect;
    GetClientRect(&rect);
    if (pDC != nullptr) {
        FillRect(pDC->GetSafeHdc(), &rect, GetSysColorBrush(COLOR_BTNFACE));
    }
    return TRUE;
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT) {
    if (m_hHandCursor == nullptr) {
        return FALSE;
    }
    ::SetCursor(m_hHandCursor);
    return TRUE;
}

void CHyperLink::OnMouseMove(UINT nFlags, CPoint point) {
    // Only the move that begins a hover changes the font and starts the timer.
    if (!m_bHovering) {
        m_bHovering = TRUE;
        if (m_nUnderlineMode == UNDERLINE_ON_HOVER) {
            SetControlFont(m_fontUnderlined);
        }
        Invalidate();
        ::SetTimer(m_hWnd, static_cast<UINT_PTR>(m_nHoverTimerId), kHoverTimerMs, nullptr);
    }
    CStatic::OnMouseMove(nFlags, point);
}

// The control gets no mouse moves once the pointer is outside it, so the end of a hover has to be
// found by polling.
void CHyperLink::OnTimer(UINT_PTR) {
    const DWORD pos = GetMessagePos();
    POINT point{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    ScreenToClient(&point);
    CRect rect;
    GetClientRect(&rect);
    // The right and bottom edges lie outside: in a client area 100 wide, x = 99 is inside and x =
    // 100 is not.
    const bool inside = point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
                        point.y < rect.bottom;
    if (!inside) {
        m_bHovering = FALSE;
        ::KillTimer(m_hWnd, static_cast<UINT_PTR>(m_nHoverTimerId));
        if (m_nUnderlineMode != UNDERLINE_ALWAYS) {
            SetControlFont(m_fontPlain);
        }
        rect.bottom += kUnderlineSlack;
        InvalidateRect(&rect);
    }
    Default();
}

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg) {
    // The tooltip learns of the mouse only through the messages relayed here.
    m_tip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

BOOL CHyperLink::DestroyWindow() {
    ::KillTimer(m_hWnd, static_cast<UINT_PTR>(m_nHoverTimerId));
    return CStatic::DestroyWindow();
}

void CHyperLink::OnLinkClicked() {
    m_bHovering = FALSE;
    if (m_pOpening != nullptr) {
        return;
    }
    // The opening gets its own copy of the target: the control may be gone when it ends.
    const CString target = m_strTarget;
    m_pOpening = platform::PostResultWhenDone(m_hWnd, WM_LINKOPENED,
                                              [target] { return INT_PTR{OpenLink(target)}; });
    if (m_pOpening == nullptr) {
        // No thread to be had: the opening is waited for here, as a last resort.
        OnLinkOpened(static_cast<WPARAM>(INT_PTR{OpenLink(target)}), 0);
    }
}

LRESULT CHyperLink::OnLinkOpened(WPARAM wParam, LPARAM) {
    AfxJoinThread(m_pOpening);  // it ends with its post
    m_pOpening = nullptr;
    const int result = static_cast<int>(static_cast<INT_PTR>(wParam));
    m_bLinkOpened = result > 32 ? TRUE : FALSE;
    // Opened: purple at once, also under the pointer. Failed: the colour of a link not yet
    // opened, whatever an earlier click achieved.
    if (m_hWnd != nullptr) {
        Invalidate();
    }
    if (!m_bLinkOpened) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowOpenError(result);
    }
    return 0;
}
