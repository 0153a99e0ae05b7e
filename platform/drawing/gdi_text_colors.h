#pragma once
// Text colours, background modes, system colours and brushes of device contexts, and the stock
// objects (fonts and brushes). Brushes are the layer's own: the stock ones and one per system
// colour, alive for the whole run; the program makes none. User-interface thread only.

#include "platform/drawing/gdi_handles.h"
#include "platform/runtime/win_types.h"

struct PlatformBrush : PlatformGdiObject {
protected:
    PlatformBrush() = default;
};

inline constexpr int TRANSPARENT = 1;  // text leaves its background alone
inline constexpr int OPAQUE = 2;       // text fills its background with the background colour

inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_BTNFACE = 15;

// GetStockObject indices.
inline constexpr int NULL_BRUSH = 5;  // the hollow brush: fills nothing
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int DEFAULT_GUI_FONT = 17;

// The previous value; CLR_INVALID (or 0 for the mode) for a handle that is not a live device
// context.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetTextColor(HDC hDC, COLORREF color);
COLORREF GetTextColor(HDC hDC);
COLORREF SetBkColor(HDC hDC, COLORREF color);
COLORREF GetBkColor(HDC hDC);
int SetBkMode(HDC hDC, int mode);  // TRANSPARENT or OPAQUE; 0 for any other mode
int GetBkMode(HDC hDC);

// The desktop's colour for a display element (from the application's palette); 0 for indexes
// this layer does not know.
COLORREF GetSysColor(int nIndex);
// The layer's brush of that colour; null for unknown indexes.
HBRUSH GetSysColorBrush(int nIndex);
// NULL_BRUSH, DEFAULT_GUI_FONT and ANSI_VAR_FONT; null for anything else (and the fonts without
// a running application).
HGDIOBJ GetStockObject(int i);

// Fills the rectangle (clipped to the drawing target) with the brush's colour; the hollow
// brush fills nothing. FALSE for a device context without pixels or an unknown brush.
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);

namespace platform {
// The colour a brush paints, if it paints one.
bool BrushColor(HBRUSH brush, COLORREF* color);
}  // namespace platform
