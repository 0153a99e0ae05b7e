#pragma once
// CHyperLink: a static text that looks and acts like a link in a web page. It paints its text
// in the colour of a link not yet opened, opened, or under the pointer, underlines itself
// always, never or only under the pointer, shows a hand cursor and a tooltip with its target,
// and opens its target on a click (link_opening.h), beeping and explaining a failure in a
// message box. It is bound to a dialog's static control (DDX_Control). User-interface thread;
// the opening itself runs on a thread of its own (the desktop's opener may take seconds to
// answer) and its result comes back as WM_LINKOPENED, on which the colour, beep and box follow.

#include "platform/dialogs/tooltip.h"
#include "platform/drawing/framework_dc.h"
#include "platform/drawing/gdi_fonts.h"
#include "platform/drawing/gdi_text_colors.h"
#include "platform/framework.h"
#include "platform/windows/control_messages.h"
#include "platform/windows/cursor.h"
#include "platform/windows/timers.h"

// The rectangle (parent client coordinates) a control takes to fit a text of `text` size: the
// border keeps its width, and the alignment of the style (SS_CENTERIMAGE vertically; SS_CENTER
// or SS_RIGHT horizontally, else left) decides which edges move.
CRect FitRectToText(const CRect& window, const CRect& client, SIZE text, DWORD style);

// The result of an opening, OpenLink's, as wParam.
inline constexpr UINT WM_LINKOPENED = WM_USER + 40;

class CHyperLink : public CStatic {
public:
    static constexpr int UNDERLINE_ON_HOVER = -1;
    static constexpr int UNDERLINE_ALWAYS = 1;
    static constexpr int UNDERLINE_NEVER = 0;

    CHyperLink() = default;
    ~CHyperLink() override;

    // Stores the address; with the window there, refits the control and retexts tooltip tool 1.
    void SetTarget(const CString& address);
    // A mode equal to the current one changes nothing.
    void SetUnderlineMode(int mode);

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    COLORREF m_clrLink = RGB(0, 0, 238);
    COLORREF m_clrVisited = RGB(85, 26, 139);
    COLORREF m_clrHover = RGB(255, 0, 0);
    BOOL m_bHovering = FALSE;
    BOOL m_bLinkOpened = FALSE;  // the last attempt to open the target succeeded
    int m_nUnderlineMode = UNDERLINE_ON_HOVER;
    BOOL m_bFitToText = TRUE;
    CString m_strTarget;
    CFont m_fontUnderlined;
    CFont m_fontPlain;
    HCURSOR m_hHandCursor = nullptr;  // a copy owned by the control; null: no hand cursor
    CToolTipCtrl m_tip;
    int m_nHoverTimerId = 100;

    static constexpr UINT kHoverTimerMs = 100;
    static constexpr int kToolId = 1;
    // The thread of the opening under way, null when none is: a click meanwhile asks for the
    // same again and is passed over, so every click that opens gets one answer.
    CWinThread* m_pOpening = nullptr;

protected:
    void PreSubclassWindow() override;

    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    void OnLinkClicked();
    LRESULT OnLinkOpened(WPARAM wParam, LPARAM lParam);
    BOOL OnEraseBkgnd(CDC* pDC);

    DECLARE_MESSAGE_MAP()

private:
    void FitToText();
    void LoadHandCursor();
    void SetControlFont(CFont& font);
};
