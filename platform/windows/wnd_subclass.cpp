// CWnd's side of controls that the program's own objects take over: subclassing, data
// exchange, reflected notifications, and the geometry and painting calls such controls make.

#include <QWidget>

#include "platform/windows/control_messages.h"
#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/static_control.h"
#include "platform/windows/wnd_protected_access.h"
#include "platform/windows/window_geometry.h"
#include "platform/windows/window_records.h"
#include "platform/windows/wnd.h"

using platform::FindWindowRecord;
using platform::WindowRecord;

// Puts this object in the place of the control's current one. It fails when this object already
// has a window, when hWnd is not a control, or when another object has taken the control over,
// which shows as record->object differing from ownedObject.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    if (m_hWnd != nullptr || record == nullptr || record->kind != platform::WindowKind::Control ||
        record->object != record->ownedObject.get()) {
        return FALSE;
    }
    // The replaced object loses its handle but stays alive in ownedObject, so pointers to it
    // remain valid.
    if (record->ownedObject) {
        platform::WindowAccess::Unbind(*record->ownedObject);
    }
    record->object = this;
    platform::WindowAccess::Bind(*this, hWnd);
    // Runs after the binding, so m_hWnd can already be used here.
    PreSubclassWindow();
    platform::AttachStaticControl(hWnd);
    return TRUE;
}

void CWnd::PreSubclassWindow() {}

// FALSE means the message was not consumed and goes on to normal dispatch.
BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
}

// Null when this object has no window record.
CWnd* CWnd::GetParent() const {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    return record != nullptr ? FromHandle(record->owner) : nullptr;
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record == nullptr || lpPoint == nullptr) {
        return;
    }
    // With the client origin at (100, 50), screen point (130, 70) becomes (30, 20).
    const POINT origin = platform::ClientOriginOf(*record);
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    if (lpRect == nullptr) {
        return;
    }
    // Both corners shift by the same origin, so the size is kept.
    POINT topLeft{lpRect->left, lpRect->top};
    POINT bottomRight{lpRect->right, lpRect->bottom};
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    *lpRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL) {
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record == nullptr || record->widget == nullptr) {
        return;
    }
    // A null rectangle means the whole widget. update() only schedules the repaint, and the erase
    // flag is ignored.
    if (lpRect == nullptr) {
        record->widget->update();
    } else {
        record->widget->update(QRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                                     lpRect->bottom - lpRect->top));
    }
}

// A control that is already bound is left alone, so repeated exchanges do not subclass it twice.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (pDX == nullptr || pDX->m_pDlgWnd == nullptr || rControl.GetSafeHwnd() != nullptr) {
        return;
    }
    rControl.SubclassWindow(::GetDlgItem(pDX->m_pDlgWnd->GetSafeHwnd(), nIDC));
}

namespace platform {

// Offers a notification meant for the parent to the control's own object; false means that no
// handler there took it.
bool ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UINT code = 0;
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
    } else if (message != WM_CTLCOLORSTATIC) {
        return false;
    }
    // Both messages carry the control's handle in lParam.
    WindowRecord* control = FindWindowRecord(reinterpret_cast<HWND>(lParam));
    if (control == nullptr || control->kind != WindowKind::Control || control->object == nullptr) {
        return false;
    }
    CWnd& object = *control->object;
    const UINT reflected = WM_REFLECT_BASE + message;
    // Searches from the most derived class towards the base. The first match decides, even if its
    // thunk returns false.
    for (const MessageMap* map = object.GetMessageMap(); map != nullptr;
         map = map->base != nullptr ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->thunk != nullptr; ++entry) {
            // The notification code only matters for WM_COMMAND.
            if (entry->message == reflected && (message != WM_COMMAND || entry->code == code)) {
                return entry->thunk(&object, wParam, lParam, result);
            }
        }
    }
    return false;
}

}  // namespace platform
