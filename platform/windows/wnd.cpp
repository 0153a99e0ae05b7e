#include "platform/windows/wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>

#include "platform/dialogs/system_menu.h"
#include "platform/drawing/icon_internal.h"
#include "platform/presentation/window_pictures.h"
#include "platform/runtime/qt_text.h"
#include "platform/windows/control_messages.h"
#include "platform/windows/overlay_widget.h"
#include "platform/windows/window_classes.h"
#include "platform/windows/window_geometry.h"
#include "platform/windows/window_records.h"
#include "platform/windows/window_visibility.h"
#include "platform/windows/wnd_protected_access.h"

using platform::FindWindowRecord;
using platform::WindowRecord;

// Serves as a marker: SetWindowPos compares its argument with this object's address, not with its
// contents.
const CWnd CWnd::wndTop;

CWnd::CWnd() = default;

// Derived parts are already gone here, so the WM_DESTROY sent from this point cannot reach a
// derived class's overrides. A class that needs the message must destroy its window earlier.
CWnd::~CWnd() {
    if (m_hWnd != nullptr) {
        platform::DestroyWindowHandle(m_hWnd);
    }
}

// Null has two meanings: no such window, or a window without a bound object.
CWnd* CWnd::FromHandle(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    return record != nullptr ? record->object : nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
    WNDCLASSW windowClass;
    if (m_hWnd != nullptr || QApplication::instance() == nullptr ||
        !platform::FindClassForCreation(lpszClassName, &windowClass)) {
        return FALSE;
    }
    auto newRecord = std::make_unique<WindowRecord>();
    newRecord->kind = platform::WindowKind::TopLevel;
    newRecord->className = lpszClassName;
    newRecord->wndProc = windowClass.lpfnWndProc;
    newRecord->style = dwStyle;
    newRecord->exStyle = dwExStyle;
    newRecord->owner = hWndParent;
    newRecord->object = this;
    WindowRecord* record = newRecord.get();
    const HWND hwnd = platform::AddWindow(std::move(newRecord));
    platform::WindowAccess::Bind(*this, hwnd);

    WindowRecord* ownerRecord = FindWindowRecord(hWndParent);
    auto* widget = new platform::OverlayWidget(
        hwnd, ownerRecord != nullptr ? ownerRecord->widget.data() : nullptr,
        (dwStyle & WS_CAPTION) != WS_CAPTION);
    record->widget = widget;
    widget->setWindowTitle(platform::ToQString(lpszWindowName));
    widget->setGeometry(x, y, std::max(nWidth, 0), std::max(nHeight, 0));
    record->surface = std::make_unique<QImage>();
    platform::MakeWindowSurface(hwnd, *record->surface, QSize(nWidth, nHeight),
                                [hwnd] { platform::SurfaceChanged(hwnd); });
    if (dwStyle & WS_SYSMENU) {
        record->systemMenu = platform::MakeSystemMenu(hwnd);
    }

    CREATESTRUCTW create;
    create.lpCreateParams = lpParam;
    create.hInstance = windowClass.hInstance;
    create.hMenu = nIDorHMenu;
    create.hwndParent = hWndParent;
    create.cx = nWidth;
    create.cy = nHeight;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(dwStyle);
    create.lpszName = lpszWindowName;
    create.lpszClass = lpszClassName;
    create.dwExStyle = dwExStyle;
    if (platform::DeliverMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        platform::DestroyWindowHandle(hwnd);
        return FALSE;
    }
    if (dwStyle & WS_VISIBLE) {
        platform::AskVisibility(*record, true);
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    return platform::DestroyWindowHandle(m_hWnd);
}

// The result tells whether the window was visible before the call, not whether the call worked.
BOOL CWnd::ShowWindow(int nCmdShow) {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record == nullptr || record->widget == nullptr) {
        return FALSE;
    }
    QWidget* widget = record->widget;
    const BOOL wasVisible = platform::IsShownAsAsked(*record) ? TRUE : FALSE;
    switch (nCmdShow) {
        case SW_HIDE:
            platform::AskVisibility(*record, false);
            break;
        case SW_MINIMIZE:
            // A waiting request has to be applied first. If a hide were still queued, it would run
            // after showMinimized and hide the window again.
            platform::ApplyAskedVisibility(*record);
            widget->showMinimized();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            // Controls have no waiting request, because AskVisibility shows and hides them at
            // once.
            if (widget->isWindow()) {
                platform::ApplyAskedVisibility(*record);
                widget->showNormal();
            } else {
                widget->show();
            }
            break;
        default:
            platform::AskVisibility(*record, true);
            break;
    }
    return wasVisible;
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record == nullptr || record->widget == nullptr) {
        return FALSE;
    }
    // The flags say what to leave alone: 0 moves and sizes, while SWP_NOSIZE | SWP_NOZORDER
    // (0x0005) only moves.
    platform::PlaceWindow(*record, x, y, cx, cy, (nFlags & SWP_NOMOVE) == 0,
                          (nFlags & SWP_NOSIZE) == 0);
    if ((nFlags & SWP_NOZORDER) == 0 && pWndInsertAfter == &wndTop) {
        record->widget->raise();
    }
    // Showing comes after placing, so a control appears where it belongs. If both flags are given,
    // showing wins.
    if (nFlags & SWP_SHOWWINDOW) {
        platform::AskVisibility(*record, true);
    } else if (nFlags & SWP_HIDEWINDOW) {
        platform::AskVisibility(*record, false);
    }
    return TRUE;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record == nullptr) {
        return;
    }
    platform::PlaceWindow(*record, x, y, nWidth, nHeight, true, true);
    if (bRepaint && record->widget) {
        record->widget->update();
    }
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}

// The left and top are 0, so right and bottom equal the width and height. Without a window the
// result is an empty rectangle.
void CWnd::GetClientRect(LPRECT lpRect) const {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (lpRect == nullptr) {
        return;
    }
    *lpRect = RECT{};
    if (record != nullptr && record->widget) {
        lpRect->right = record->widget->width();
        lpRect->bottom = record->widget->height();
    }
}

// With a client origin of (100, 50), the point (5, 7) becomes (105, 57). Without a window the
// point is left unchanged.
void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record == nullptr || lpPoint == nullptr) {
        return;
    }
    const POINT origin = platform::ClientOriginOf(*record);
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
}

BOOL CWnd::IsIconic() const {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    return record != nullptr && record->widget && record->widget->isMinimized() ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

void CWnd::SetWindowTextW(LPCWSTR lpszString) {
    ::SetWindowTextW(m_hWnd, lpszString);
}

void CWnd::GetWindowTextW(CString& rString) const {
    // The extra unit is for the terminator that ::GetWindowTextW writes. For "abc" the string is
    // made 4 long, 3 units are copied, and the resize drops the terminator again.
    rString.assign(static_cast<size_t>(GetWindowTextLengthW(m_hWnd)) + 1, u'\0');
    const int copied = ::GetWindowTextW(m_hWnd, rString.data(), static_cast<int>(rString.size()));
    rString.resize(static_cast<size_t>(copied));
}

int CWnd::GetWindowTextW(LPWSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}

// Also null when the control exists but has no bound object; GetDlgItemTextW then returns empty
// text.
CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::SetDlgItemTextW(int nID, LPCWSTR lpszString) {
    ::SetWindowTextW(::GetDlgItem(m_hWnd, nID), lpszString);
}

int CWnd::GetDlgItemTextW(int nID, CString& rString) const {
    rString.clear();
    if (CWnd* item = GetDlgItem(nID)) {
        item->GetWindowTextW(rString);
    }
    return static_cast<int>(rString.size());
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
    WindowRecord* record = FindWindowRecord(::GetDlgItem(m_hWnd, nIDButton));
    if (record == nullptr) {
        return;
    }
    // A button that cannot be checked, such as a plain push button, is left alone. Values of
    // nCheck other than 0 all mean checked.
    if (auto* button = qobject_cast<QAbstractButton*>(record->widget.data());
        button != nullptr && button->isCheckable()) {
        button->setChecked(nCheck != 0);
    }
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    WindowRecord* record = FindWindowRecord(::GetDlgItem(m_hWnd, nIDButton));
    if (record == nullptr) {
        return 0;
    }
    auto* button = qobject_cast<QAbstractButton*>(record->widget.data());
    return button != nullptr && button->isCheckable() && button->isChecked() ? 1 : 0;
}

// Reverting returns null even on success. Otherwise the wrapper is made on first use and kept by
// this object, so the caller must not delete it. It is given a pointer to the menu that the record
// owns.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record == nullptr || !record->systemMenu) {
        return nullptr;
    }
    if (bRevert) {
        platform::RevertSystemMenu(*record->systemMenu);
        return nullptr;
    }
    if (!m_pSystemMenu) {
        m_pSystemMenu = std::make_unique<CMenu>(record->systemMenu.get());
    }
    return m_pSystemMenu.get();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record == nullptr) {
        return nullptr;
    }
    HICON& slot = bBigIcon ? record->bigIcon : record->smallIcon;
    HICON previous = slot;
    slot = hIcon;
    // Qt takes one icon here, and the big one is preferred. Setting the small icon while a big one
    // exists changes the stored slot but not what is shown.
    HICON shown = record->bigIcon != nullptr ? record->bigIcon : record->smallIcon;
    if (record->widget) {
        record->widget->setWindowIcon(shown != nullptr ? shown->icon : QIcon());
    }
    return previous;
}

LRESULT CWnd::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

// The previous message is saved and put back because a handler can send this window another
// message and so re-enter here. Without that, a later call to Default in the outer handler would
// forward the inner message.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const CurrentMessage saved = m_current;
    m_current = CurrentMessage{message, wParam, lParam};
    LRESULT result = 0;
    if (!platform::ReflectToControl(message, wParam, lParam, &result)) {
        const platform::MessageMapEntry* entry =
            platform::FindMessageMapEntry(GetMessageMap(), message, wParam, lParam);
        // A thunk that returns false declines the message, which then gets default handling as if
        // it had no entry.
        if (entry == nullptr || !entry->thunk(this, wParam, lParam, &result)) {
            result = DefWindowProc(message, wParam, lParam);
        }
    }
    m_current = saved;
    return result;
}

// Calls the class's procedure directly. Going through DeliverMessage would hand the message back
// to WindowProc of this same object and recurse without end.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record != nullptr && record->wndProc != nullptr) {
        return record->wndProc(m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the message as it arrived, so changes a handler made to its own arguments have no
// effect. Meaningful only while WindowProc is handling a message.
LRESULT CWnd::Default() {
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

// The base handlers ignore their unpacked arguments, since Default forwards the raw ones. A result
// of -1 makes CreateEx fail.
int CWnd::OnCreate(LPCREATESTRUCT) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
// The default result is passed back as a cursor handle, so 0 becomes null.
HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}

// Holds no entries of its own, so a derived class must list a message in its map to have the
// matching On... handler called.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()
