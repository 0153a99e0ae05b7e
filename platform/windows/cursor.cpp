/*
 * Hands out cursor handles and tracks which are live: two static objects for the system's shapes,
 * plus heap copies registered in a set. SetCursor merely remembers a handle; TakeCursorSet fetches
 * and clears it.
 */
#include "platform/windows/cursor.h"

#include <QGuiApplication>
#include <memory>
#include <set>
#include <utility>

#include "platform/windows/cursor_internal.h"

namespace {

bool g_handAvailable = true;
HCURSOR g_cursorSet = nullptr;

std::set<HCURSOR>& Copies() {
    static std::set<HCURSOR> copies;
    return copies;
}

HCURSOR SystemCursor(Qt::CursorShape shape) {
    static PlatformCursor arrow{Qt::ArrowCursor, true};
    static PlatformCursor hand{Qt::PointingHandCursor, true};
    return shape == Qt::PointingHandCursor ? &hand : &arrow;
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    if (hInstance != nullptr || QGuiApplication::instance() == nullptr) {
        return nullptr;
    }
    if (lpCursorName == IDC_ARROW) {
        return SystemCursor(Qt::ArrowCursor);
    }
    // Turning the hand off affects later loads only; a hand handle already given out stays live.
    if (lpCursorName == IDC_HAND && g_handAvailable) {
        return SystemCursor(Qt::PointingHandCursor);
    }
    return nullptr;
}

HCURSOR CopyCursor(HCURSOR hCursor) {
    const PlatformCursor* cursor = platform::FindCursor(hCursor);
    if (cursor == nullptr) {
        return nullptr;
    }
    HCURSOR copy = new PlatformCursor{cursor->shape, false};
    Copies().insert(copy);
    return copy;
}

BOOL DestroyCursor(HCURSOR hCursor) {
    // Only registered copies pass, so a system cursor or a copy already destroyed never reaches
    // the delete.
    if (Copies().erase(hCursor) == 0) {
        return FALSE;
    }
    // Otherwise TakeCursorSet would return a freed cursor.
    if (g_cursorSet == hCursor) {
        g_cursorSet = nullptr;
    }
    delete hCursor;
    return TRUE;
}

HCURSOR SetCursor(HCURSOR hCursor) {
    return std::exchange(g_cursorSet, hCursor);
}

namespace platform {

const PlatformCursor* FindCursor(HCURSOR hCursor) {
    // The handle is compared by address and not dereferenced, so a stale one can be asked about.
    if (hCursor == SystemCursor(Qt::ArrowCursor) ||
        hCursor == SystemCursor(Qt::PointingHandCursor) || Copies().contains(hCursor)) {
        return hCursor;
    }
    return nullptr;
}

void SetHandCursorAvailable(bool available) {
    g_handAvailable = available;
}

HCURSOR TakeCursorSet() {
    return std::exchange(g_cursorSet, nullptr);
}

}  // namespace platform
