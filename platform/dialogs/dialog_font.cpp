/*
 * Turns a template's face name and point size into a Qt font, and measures that font for the
 * dialog unit conversion.
 */
#include "platform/dialogs/dialog_font.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "platform/runtime/qt_text.h"

namespace platform {

QFont DialogFont(std::u16string_view face, int pointSize) {
    int dpi = 96;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        dpi = static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
    }
    QFont font;
    font.setFamilies({ToQString(face), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    // At 96 dpi a 9-point font becomes 9 * 96 / 72 = 12 pixels.
    font.setPixelSize(MulDiv(pointSize, dpi, 72));
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, so the halving can round: 338 pixels give 13,
    // then (13 + 1) / 2 = 7.
    return DialogBaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

}  // namespace platform
