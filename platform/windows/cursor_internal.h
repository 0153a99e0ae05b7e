#pragma once
// What stands behind a cursor handle; for the layer's own sources only.

#include <QCursor>

#include "platform/windows/cursor.h"

struct PlatformCursor {
    Qt::CursorShape shape = Qt::ArrowCursor;
    bool system = false;
};

namespace platform {
// The cursor behind a live handle; null for anything else.
const PlatformCursor* FindCursor(HCURSOR hCursor);
}  // namespace platform
