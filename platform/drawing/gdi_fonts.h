#pragma once
// Fonts: the logical-font record, font objects, and measuring text in a window's font. A font
// object made by the program (CFont) owns its font; the stock fonts and the fonts that windows
// report through WM_GETFONT belong to the layer and live for the whole run. User-interface
// thread only.

#include "platform/drawing/gdi_handles.h"
#include "platform/runtime/framework_types.h"

inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

struct LOGFONTW {
    LONG lfHeight = 0;  // negative: the character height in pixels
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};

struct PlatformFont : PlatformGdiObject {
protected:
    PlatformFont() = default;
};
using HFONT = PlatformFont*;

struct CSize : SIZE {
    constexpr CSize() = default;
    constexpr CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
};

// Fills `lf` from a live font; FALSE for anything else.
BOOL GetLogFontOf(HGDIOBJ hFont, LOGFONTW* lf);

class CFont {
public:
    CFont() = default;
    ~CFont();  // deletes the font it made
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // FALSE when this object already holds a font, or without a running application.
    BOOL CreateFontIndirectW(const LOGFONTW* lpLogFont);
    BOOL DeleteObject();
    HFONT GetSafeHandle() const { return m_hFont; }
    operator HFONT() const { return m_hFont; }

private:
    HFONT m_hFont = nullptr;
};

class CWnd;

// A device context on a window's client area, for measuring text in the font selected into it
// (at first the window's own font, WM_GETFONT).
class CClientDC {
public:
    explicit CClientDC(CWnd* pWnd);
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;

    // Returns the font selected before.
    HFONT SelectObject(HFONT hFont);
    // Width and height of the text on one line in the selected font (GetTextExtentPoint32W).
    CSize GetTextExtent(const CString& text) const;

private:
    HFONT m_hFont = nullptr;
};
