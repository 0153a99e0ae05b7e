#pragma once
// The dialogs whose modal loops run, innermost last.

#include <vector>

#include "platform/runtime/win_types.h"

namespace platform {

std::vector<HWND>& ModalDialogs();

}  // namespace platform
