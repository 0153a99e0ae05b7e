/*
 * Runs static controls through window messages in place of Qt's own label behaviour, and answers
 * the font and click messages controls handle by default. AttachStaticControl installs an event
 * filter on the widget; from then on its paint events go to PaintStatic and its pointer events
 * become mouse messages carrying client and screen positions. ControlDefaultMessage works on the
 * receiving side, for messages no handler has answered. Both sides find the widget and style
 * through the window record, and the font set by WM_SETFONT reaches the painting through the
 * widget.
 */
#include "platform/dialogs/static_control.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <map>

#include "platform/drawing/gdi_device_context.h"
#include "platform/drawing/gdi_font_internal.h"
#include "platform/drawing/gdi_internal.h"
#include "platform/drawing/gdi_objects.h"
#include "platform/drawing/gdi_text_colors.h"
#include "platform/runtime/qt_text.h"
#include "platform/windows/control_messages.h"
#include "platform/windows/cursor_internal.h"
#include "platform/windows/timers.h"
#include "platform/windows/window_records.h"

namespace platform {
namespace {

// Fonts given to controls with WM_SETFONT; a control without one answers its widget's font.
std::map<HWND, HFONT>& ControlFonts() {
    // Holds handles without owning the fonts, so a handle may outlive its font; WM_GETFONT checks
    // it again before answering with it.
    static std::map<HWND, HFONT> fonts;
    return fonts;
}

QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Qt's buttons() is the state after the event, so a release of the left button no longer carries
// MK_LBUTTON while its press does.
UINT KeyFlagsOf(const QMouseEvent& event) {
    UINT flags = 0;
    if (event.buttons() & Qt::LeftButton) {
        flags |= MK_LBUTTON;
    }
    if (event.buttons() & Qt::RightButton) {
        flags |= MK_RBUTTON;
    }
    if (event.buttons() & Qt::MiddleButton) {
        flags |= MK_MBUTTON;
    }
    if (event.modifiers() & Qt::ShiftModifier) {
        flags |= MK_SHIFT;
    }
    if (event.modifiers() & Qt::ControlModifier) {
        flags |= MK_CONTROL;
    }
    return flags;
}

int TextFlagsOf(DWORD style) {
    // Without SS_NOPREFIX an ampersand marks a mnemonic: "&Name" is drawn with the N underlined.
    int flags = (style & SS_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    switch (style & SS_TYPEMASK) {
        case SS_CENTER:
            flags |= Qt::AlignHCenter;
            break;
        case SS_RIGHT:
            flags |= Qt::AlignRight;
            break;
        default:
            flags |= Qt::AlignLeft;
            break;
    }
    // Vertical placement is independent of the type bits: SS_RIGHT with SS_CENTERIMAGE gives
    // AlignRight and AlignVCenter together.
    flags |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    return flags;
}

// A memory device context over a picture of the control's size, for the handlers of
// WM_ERASEBKGND and WM_CTLCOLORSTATIC; given back at the end of the paint.
class PaintDC {
public:
    PaintDC(int width, int height) {
        m_hdc = CreateCompatibleDC(nullptr);
        // A control of zero width or height still gets a bitmap of at least one pixel each way, so
        // handlers have something to draw on.
        m_bitmap = CreateCompatibleBitmap(m_hdc, std::max(width, 1), std::max(height, 1));
        m_previous = SelectObject(m_hdc, m_bitmap);
    }
    ~PaintDC() {
        // The order matters: the bitmap must be out of the device context before it is deleted,
        // and the context goes last because the first step still needs it.
        SelectObject(m_hdc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_hdc);
    }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;

    HDC Handle() const { return m_hdc; }
    // Points into the bitmap object itself, not at a copy, so it shows what handlers draw later.
    // It must not be used after this PaintDC is destroyed.
    const QImage* Pixels() const {
        gdi::BitmapObject* bitmap = gdi::FindBitmap(m_bitmap);
        return bitmap != nullptr ? &bitmap->image : nullptr;
    }

private:
    HDC m_hdc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
};

// Paints in layers: background from WM_ERASEBKGND or the palette, then the brush from
// WM_CTLCOLORSTATIC, then the text. The memory context carries the handlers' drawing and colour
// choices, while the widget's painter does the visible work.
void PaintStatic(HWND hwnd, QWidget& widget) {
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr) {
        return;
    }
    QPainter painter(&widget);
    PaintDC dc(widget.width(), widget.height());
    const QImage* pixels = dc.Pixels();
    // The picture was fetched before the message but is read after it, so it holds what the
    // handler drew. A zero answer discards that drawing and uses the palette's window colour.
    if (pixels != nullptr &&
        DeliverMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Handle()), 0) != 0) {
        painter.drawImage(0, 0, *pixels);
    } else {
        painter.fillRect(widget.rect(), widget.palette().window());
    }
    // The dialog's colours for its static texts, as the platform's defaults start them.
    SetTextColor(dc.Handle(), GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc.Handle(), GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc.Handle(), OPAQUE);
    // The owner answers with a brush and may change the text colour, background colour and
    // background mode on the way; those are read back below. Anything it draws into the context
    // here is not shown, since the picture has already been copied.
    auto brush = reinterpret_cast<HBRUSH>(DeliverMessage(record->owner, WM_CTLCOLORSTATIC,
                                                         reinterpret_cast<WPARAM>(dc.Handle()),
                                                         reinterpret_cast<LPARAM>(hwnd)));
    // When BrushColor yields no colour, the background painted above stays visible.
    if (COLORREF fill = 0; BrushColor(brush, &fill)) {
        painter.fillRect(widget.rect(), ToQColor(fill));
    }
    auto* label = qobject_cast<QLabel*>(&widget);
    const QString text = label != nullptr ? label->text() : QString();
    const int flags = TextFlagsOf(record->style);
    painter.setFont(widget.font());
    // The opaque mode fills just the text's bounding rectangle, not the whole control. An owner
    // that wants the background to show behind the letters must set another mode in
    // WM_CTLCOLORSTATIC.
    if (GetBkMode(dc.Handle()) == OPAQUE) {
        painter.fillRect(painter.boundingRect(widget.rect(), flags, text),
                         ToQColor(GetBkColor(dc.Handle())));
    }
    painter.setPen(ToQColor(GetTextColor(dc.Handle())));
    painter.drawText(widget.rect(), flags, text);
}

// Asks the control for its cursor (WM_SETCURSOR) and shows what it set; without an answer
// the pointer keeps the shape of what lies below.
void UpdateCursor(HWND hwnd, QWidget& widget, UINT mouseMessage) {
    // Discards a cursor left from earlier, so that the one taken after the message was set by this
    // handler.
    TakeCursorSet();
    const LRESULT handled = DeliverMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                                           MAKELPARAM(HTCLIENT, static_cast<WORD>(mouseMessage)));
    const PlatformCursor* cursor = FindCursor(TakeCursorSet());
    // An answered message without a known cursor falls through both branches and leaves the
    // current shape alone.
    if (handled != 0 && cursor != nullptr) {
        widget.setCursor(cursor->shape);
    } else if (handled == 0) {
        widget.unsetCursor();
    }
}

class StaticControlFilter : public QObject {
public:
    // The widget is the filter's parent, so Qt deletes the filter along with it.
    StaticControlFilter(HWND hwnd, QWidget* widget) : QObject(widget), m_hwnd(hwnd) {}

protected:
    // Returning true ends the event here and keeps QLabel from acting on it, which is what stops
    // it painting over PaintStatic's result. False lets the widget carry on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::Paint:
                PaintStatic(m_hwnd, *widget);
                return true;
            case QEvent::Enter: {
                // The pointer arriving is a move over the control, as the platform reports it.
                const auto& enter = static_cast<QEnterEvent&>(*event);
                // The cursor is settled before the move is delivered, in the same order as for
                // later moves.
                UpdateCursor(m_hwnd, *widget, WM_MOUSEMOVE);
                Deliver(WM_MOUSEMOVE, enter.position().toPoint(), enter.globalPosition().toPoint(),
                        0);
                return false;
            }
            case QEvent::ToolTip:
                return true;  // tooltips come from CToolTipCtrl
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                DeliverMouse(*widget, static_cast<QMouseEvent&>(*event));
                return true;
            default:
                return false;
        }
    }

private:
    void DeliverMouse(QWidget& widget, const QMouseEvent& event) {
        UINT message = WM_MOUSEMOVE;
        if (event.type() == QEvent::MouseButtonPress ||
            event.type() == QEvent::MouseButtonRelease) {
            const bool press = event.type() == QEvent::MouseButtonPress;
            if (event.button() == Qt::LeftButton) {
                message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            } else if (event.button() == Qt::RightButton) {
                // Other buttons produce no message, yet the caller still consumes their events.
                message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            } else {
                return;
            }
        }
        if (message == WM_MOUSEMOVE) {
            UpdateCursor(m_hwnd, widget, message);
        }
        Deliver(message, event.position().toPoint(), event.globalPosition().toPoint(),
                KeyFlagsOf(event));
    }

    void Deliver(UINT message, QPoint local, QPoint global, UINT keyFlags) {
        DispatchQueuedMessage(
            m_hwnd, message, keyFlags,
            MAKELPARAM(static_cast<WORD>(local.x()), static_cast<WORD>(local.y())),
            POINT{global.x(), global.y()});
    }

    HWND m_hwnd;
};

}  // namespace

void AttachStaticControl(HWND hwnd) {
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr || record->widget == nullptr ||
        record->controlClass != platform::ControlClass::Static) {
        return;
    }
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    record->widget->setMouseTracking(true);
    // Tells Qt not to clear the background first. PaintStatic must therefore cover the whole
    // widget, which its first layer does.
    record->widget->setAttribute(Qt::WA_OpaquePaintEvent);
    // Call this once per control: a second filter would deliver the Enter event's messages twice,
    // because that event is passed on.
    record->widget->installEventFilter(new StaticControlFilter(hwnd, record->widget));
}

// The result is written only when true is returned; on false the caller's value is untouched.
bool ControlDefaultMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr || record->kind != WindowKind::Control || record->widget == nullptr) {
        return false;
    }
    switch (message) {
        case WM_SETFONT: {
            auto hFont = reinterpret_cast<HFONT>(wParam);
            const QFont* font = FontOf(hFont);
            // An unknown font handle changes neither the remembered handle nor the widget.
            if (font == nullptr) {
                return false;
            }
            ControlFonts()[hwnd] = hFont;
            record->widget->setFont(*font);
            if (lParam != 0) {
                record->widget->update();
            }
            *result = 0;
            return true;
        }
        case WM_GETFONT: {
            // The remembered handle is returned while it still names a font, so the caller gets
            // back the one it set. Otherwise LayerFontFor supplies a handle for the widget's
            // current font.
            auto found = ControlFonts().find(hwnd);
            *result = reinterpret_cast<LRESULT>(found != ControlFonts().end() &&
                                                        FontOf(found->second) != nullptr
                                                    ? found->second
                                                    : LayerFontFor(record->widget->font()));
            return true;
        }
        case WM_LBUTTONDOWN:
            if (record->controlClass != platform::ControlClass::Static ||
                (record->style & SS_NOTIFY) == 0) {
                return false;
            }
            NotifyParent(hwnd, STN_CLICKED);
            *result = 0;
            return true;
        default:
            return false;
    }
}

}  // namespace platform
