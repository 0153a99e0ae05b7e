/*
 * Puts QFont objects behind font handles, converts them from and to LOGFONTW records, and measures
 * text with them. FindFont checks a handle against one set of live fonts before casting it. Fonts
 * enter that set from CFont, which owns and deletes its own, and from LayerFontFor, which keeps
 * its fonts. CClientDC merely stores a handle and resolves it at each measurement.
 */
#include "platform/drawing/gdi_fonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>
#include <map>
#include <memory>
#include <set>

#include "platform/windows/control_messages.h"
#include "platform/dialogs/dialog_font.h"
#include "platform/drawing/gdi_font_internal.h"
#include "platform/runtime/qt_text.h"
#include "platform/windows/wnd.h"

namespace {

struct FontObject final : PlatformFont {
    explicit FontObject(QFont qtFont) : font(std::move(qtFont)) {}
    QFont font;
};

// Every live font, so that a handle that was never issued or is gone is refused.
std::set<const PlatformGdiObject*>& LiveFonts() {
    static std::set<const PlatformGdiObject*> fonts;
    return fonts;
}

FontObject* FindFont(HGDIOBJ handle) {
    // The cast relies on AdoptFont, the one place that fills the set, taking nothing but
    // FontObject pointers.
    return LiveFonts().contains(handle) ? static_cast<FontObject*>(handle) : nullptr;
}

FontObject* AdoptFont(FontObject* font) {
    LiveFonts().insert(font);
    return font;
}

int PixelHeightOf(const QFont& font) {
    // pixelSize() is -1 for a font sized in points; QFontInfo then gives the size of the font
    // actually matched.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

}  // namespace

namespace platform {

const QFont* FontOf(HGDIOBJ hFont) {
    FontObject* font = FindFont(hFont);
    return font != nullptr ? &font->font : nullptr;
}

HFONT LayerFontFor(const QFont& font) {
    static std::map<QString, std::unique_ptr<FontObject>> fonts;
    std::unique_ptr<FontObject>& slot = fonts[font.key()];
    if (!slot) {
        slot = std::make_unique<FontObject>(font);
        AdoptFont(slot.get());
    }
    return slot.get();
}

}  // namespace platform

BOOL GetLogFontOf(HGDIOBJ hFont, LOGFONTW* lf) {
    FontObject* font = FindFont(hFont);
    if (font == nullptr || lf == nullptr) {
        return FALSE;
    }
    *lf = LOGFONTW{};
    lf->lfHeight = -PixelHeightOf(font->font);
    lf->lfWeight = font->font.weight();  // Qt's weights are the same 100 to 900 scale
    lf->lfItalic = font->font.italic() ? 1 : 0;
    lf->lfUnderline = font->font.underline() ? 1 : 0;
    lf->lfStrikeOut = font->font.strikeOut() ? 1 : 0;
    const QStringList families = font->font.families();
    const CString face =
        platform::FromQString(families.isEmpty() ? font->font.family() : families.front());
    // At most 31 characters are copied, so the cleared record keeps its closing zero.
    face.copy(lf->lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
    return TRUE;
}

CFont::~CFont() {
    DeleteObject();
}

BOOL CFont::CreateFontIndirectW(const LOGFONTW* lpLogFont) {
    if (m_hFont != nullptr || lpLogFont == nullptr || QApplication::instance() == nullptr) {
        return FALSE;
    }
    // The face with the desktop's fallbacks, as dialog fonts get them.
    QFont font = platform::DialogFont(lpLogFont->lfFaceName, 9);
    // The sign is dropped, so -16 and 16 both give 16 pixels, and 0 becomes 1 because Qt refuses
    // sizes that are not positive.
    font.setPixelSize(
        std::max<LONG>(1, lpLogFont->lfHeight < 0 ? -lpLogFont->lfHeight : lpLogFont->lfHeight));
    // A weight of 0 keeps what DialogFont chose; 1200 is cut to 1000.
    if (lpLogFont->lfWeight > 0) {
        font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(lpLogFont->lfWeight, 1, 1000)));
    }
    font.setItalic(lpLogFont->lfItalic != 0);
    font.setUnderline(lpLogFont->lfUnderline != 0);
    font.setStrikeOut(lpLogFont->lfStrikeOut != 0);
    m_hFont = AdoptFont(new FontObject(font));
    return TRUE;
}

BOOL CFont::DeleteObject() {
    FontObject* font = FindFont(m_hFont);
    // Cleared whether or not the font is found, so a later call, such as the destructor's, finds
    // nothing and returns FALSE.
    m_hFont = nullptr;
    if (font == nullptr) {
        return FALSE;
    }
    LiveFonts().erase(font);
    delete font;
    return TRUE;
}

CClientDC::CClientDC(CWnd* pWnd) {
    if (pWnd != nullptr) {
        m_hFont = reinterpret_cast<HFONT>(pWnd->SendMessageW(WM_GETFONT));
    }
}

HFONT CClientDC::SelectObject(HFONT hFont) {
    HFONT previous = m_hFont;
    m_hFont = hFont;
    return previous;
}

CSize CClientDC::GetTextExtent(const CString& text) const {
    const QFont* font = platform::FontOf(m_hFont);
    // A null or dead handle is measured in the application's font. The height is the font's, so
    // empty text gives width 0 but full height.
    const QFontMetrics metrics(font != nullptr ? *font : QApplication::font());
    return CSize(metrics.horizontalAdvance(platform::ToQString(text)), metrics.height());
}
