#pragma once
// The registered window classes.

#include "platform/windows/window_handle_functions.h"

namespace platform {

// The class a window is created with: the one registered for the program's instance, else one
// registered for any instance. FALSE when there is none.
bool FindClassForCreation(LPCWSTR className, WNDCLASSW* windowClass);

}  // namespace platform
