#pragma once
// Icons of the program's resources, and the painting of the minimised panel.

#include "platform/runtime/framework_types.h"

class CWnd;

// A device context for painting a window inside its WM_PAINT handler. Only what a minimised
// dialog paints is offered: its icon. The handle is null; painting goes through the window.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    // Draws the icon at its standard size (GetSystemMetrics SM_CXICON x SM_CYICON) with its
    // top-left corner at (x, y) in client coordinates.
    BOOL DrawIcon(int x, int y, HICON hIcon);

    HDC m_hDC = nullptr;

private:
    CWnd* m_pWnd = nullptr;
    void* m_painter = nullptr;  // the layer's painter on the window while it paints
};
