/*
 * Forwards pen and device-context calls to the global drawing functions and turns handles back
 * into objects. The object behind each handle stores its own wrapper, made at the first FromHandle
 * and returned again later, so callers borrow that pointer and must not delete it.
 */
#include "platform/drawing/framework_dc.h"

#include "platform/drawing/gdi_device_context.h"
#include "platform/drawing/gdi_internal.h"
#include "platform/drawing/gdi_lines.h"
#include "platform/drawing/gdi_objects.h"

CPen::~CPen() {
    DeleteObject();
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    // Overwriting a held handle would lose the only reference this object has to its pen.
    if (m_hPen != nullptr) {
        return FALSE;
    }
    m_hPen = ::CreatePen(nPenStyle, nWidth, crColor);
    return m_hPen != nullptr ? TRUE : FALSE;
}

BOOL CPen::DeleteObject() {
    // Cleared first because deleting a pen may destroy this very object, whose destructor calls
    // DeleteObject again and must find null.
    HPEN hPen = Detach();
    if (hPen == nullptr) {
        return FALSE;
    }
    if (::DeleteObject(hPen) == FALSE) {
        // The pen survived, so its wrapper did too and can take the handle back.
        m_hPen = hPen;
        return FALSE;
    }
    // When this object came from FromHandle it went with its pen: no member may be touched here.
    return TRUE;
}

HPEN CPen::Detach() {
    HPEN hPen = m_hPen;
    m_hPen = nullptr;
    return hPen;
}

CPen* CPen::FromHandle(HPEN hPen) {
    platform::gdi::PenObject* pen = platform::gdi::FindPen(hPen);
    if (pen == nullptr) {
        return nullptr;
    }
    if (!pen->wrapper) {
        pen->wrapper = std::make_unique<CPen>();
    }
    // Again on every call: deleting a stock pen through its wrapper detaches it, the pen stays.
    pen->wrapper->m_hPen = pen;
    return pen->wrapper.get();
}

CDC* CDC::FromHandle(HDC hDC) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    if (dc == nullptr) {
        return nullptr;
    }
    if (!dc->wrapper) {
        dc->wrapper.reset(new CDC(hDC));
    }
    return dc->wrapper.get();
}

POINT CDC::MoveTo(int x, int y) {
    POINT previous;
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}

CPen* CDC::SelectObject(CPen* pPen) {
    if (pPen == nullptr) {
        return nullptr;
    }
    HGDIOBJ previous = ::SelectObject(m_hDC, pPen->GetSafeHandle());
    // Yields the wrapper stored with the previous pen, not the CPen that created it, so comparing
    // the two pointers fails.
    return CPen::FromHandle(platform::gdi::FindPen(previous));
}

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
