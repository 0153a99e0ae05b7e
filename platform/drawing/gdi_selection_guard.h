#pragma once
// Selects an object into a device context for the guard's lifetime and puts the previous
// object of the same kind back at the end.

#include "platform/drawing/gdi_device_context.h"
#include "platform/runtime/win_types.h"

namespace platform {

class SelectionGuard {
public:
    SelectionGuard(HDC hDC, HGDIOBJ hObject)
        : m_hDC(hDC), m_hPrevious(SelectObject(hDC, hObject)) {}
    ~SelectionGuard() {
        if (m_hPrevious != nullptr) {
            SelectObject(m_hDC, m_hPrevious);
        }
    }
    SelectionGuard(const SelectionGuard&) = delete;
    SelectionGuard& operator=(const SelectionGuard&) = delete;

    // False when the selection was refused; then nothing is put back.
    bool Selected() const { return m_hPrevious != nullptr; }
    HGDIOBJ Previous() const { return m_hPrevious; }

private:
    HDC m_hDC;
    HGDIOBJ m_hPrevious;
};

}  // namespace platform
