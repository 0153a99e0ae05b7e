#pragma once
// The framework's device-context and pen objects, thin wrappers over the handles of gdi.h.
// User-interface thread only.

#include "platform/runtime/win_types.h"

// A pen object. One made by the program owns its pen and deletes it at the end; one returned by
// FromHandle (or by CDC::SelectObject) only refers to a pen and lives as long as that pen.
class CPen {
public:
    CPen() = default;
    // Deletes the pen it holds. A pen still selected into a device context cannot be deleted and
    // is left alive, as DeleteObject leaves it.
    ~CPen();
    CPen(const CPen&) = delete;
    CPen& operator=(const CPen&) = delete;

    // FALSE when this object already holds a pen or the pen cannot be made.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    // FALSE when there is no pen or it is still selected (then it stays held).
    BOOL DeleteObject();
    HPEN GetSafeHandle() const { return m_hPen; }
    // Lets go of the pen without deleting it.
    HPEN Detach();

    // Null for a handle that is not a live pen.
    static CPen* FromHandle(HPEN hPen);

private:
    HPEN m_hPen = nullptr;
};

// A device-context object. Only FromHandle makes them; each lives as long as its handle.
class CDC {
public:
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Null for a handle that is not a live device context.
    static CDC* FromHandle(HDC hDC);

    HDC GetSafeHdc() const { return m_hDC; }
    // Returns the previous current position.
    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    // Returns the previously selected pen, or null when the selection was refused.
    CPen* SelectObject(CPen* pPen);
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

private:
    explicit CDC(HDC hDC) : m_hDC(hDC) {}
    HDC m_hDC;
};
