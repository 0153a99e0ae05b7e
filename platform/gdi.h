#pragma once
// Everything the program draws with: device contexts, bitmaps, pens, blits and outlines.

#include "platform/gdi_bitmap_loading.h"
#include "platform/gdi_blit.h"
#include "platform/gdi_device_context.h"
#include "platform/gdi_handles.h"
#include "platform/gdi_lines.h"
#include "platform/gdi_objects.h"
#include "platform/gdi_selection_guard.h"
#include "platform/gdi_types.h"
