#pragma once
// Everything the program draws with: device contexts, bitmaps, pens, blits and outlines.

#include "platform/drawing/gdi_bitmap_loading.h"
#include "platform/drawing/gdi_blit.h"
#include "platform/drawing/gdi_device_context.h"
#include "platform/drawing/gdi_handles.h"
#include "platform/drawing/gdi_lines.h"
#include "platform/drawing/gdi_objects.h"
#include "platform/drawing/gdi_selection_guard.h"
#include "platform/drawing/gdi_types.h"
