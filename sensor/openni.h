#pragma once
// The sensor framework's C interface. Include this rather than <XnOpenNI.h>: the framework
// defines TRUE and FALSE as macros unless they exist, so the platform's own constants must be
// declared first.

#include "platform/runtime/win_types.h"

#include <XnOpenNI.h>
