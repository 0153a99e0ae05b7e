#pragma once
// What stands behind an icon handle.

#include <QIcon>
#include <QPixmap>

#include "platform/runtime/win_types.h"

struct PlatformIcon {
    QIcon icon;
};

namespace platform {

// The picture of the application icon (resource 128); empty when it is missing.
QIcon ApplicationIcon();

}  // namespace platform
