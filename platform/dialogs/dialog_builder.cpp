/*
 * Turns a dialog template into window records and Qt widgets. BuildDialog registers the dialog
 * first, then walks the items in template order; for an item it registers a record with its view
 * object, makes the matching widget and sets its geometry, focus policy and state. Widgets report
 * user actions through NotifyParent with their own HWND, so the handle has to exist before the
 * widget. Once all items are placed, clipped texts are widened and group boxes are sent to the
 * back. The dialog itself is not shown here; DoModal does that after OnInitDialog.
 */
#include "platform/dialogs/dialog_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "platform/dialogs/control_widgets.h"
#include "platform/dialogs/controls.h"
#include "platform/dialogs/dialog_font.h"
#include "platform/dialogs/dialog_widget.h"
#include "platform/dialogs/system_menu.h"
#include "platform/runtime/qt_text.h"
#include "platform/windows/window_records.h"
#include "platform/windows/wnd_protected_access.h"

namespace platform {
namespace {

QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The object's class has to match the control's kind, because callers static_cast the CWnd* from
// GetDlgItem to it. A kind outside the switch gets a plain CWnd.
std::unique_ptr<CWnd> MakeViewObject(platform::ControlClass controlClass) {
    switch (controlClass) {
        case platform::ControlClass::Button:
            return std::make_unique<CButton>();
        case platform::ControlClass::Edit:
            return std::make_unique<CEdit>();
        case platform::ControlClass::Static:
            return std::make_unique<CStatic>();
        case platform::ControlClass::ComboBox:
            return std::make_unique<CComboBox>();
        case platform::ControlClass::UpDown:
            return std::make_unique<CSpinButtonCtrl>();
        case platform::ControlClass::Trackbar:
            return std::make_unique<CSliderCtrl>();
    }
    return std::make_unique<CWnd>();
}

QWidget* MakeButton(HWND hwnd, const platform::DialogItemTemplate& item, QWidget* parent) {
    const QString text = ToQString(item.text);
    // The button type is a number held in the masked bits, not a set of flags, so it is compared
    // as a whole. Types other than the check box and the group box become push buttons.
    switch (item.style & BS_TYPEMASK) {
        case BS_AUTOCHECKBOX: {
            auto* box = new QCheckBox(text, parent);
            // clicked comes from the user only; setChecked from code raises nothing.
            QObject::connect(box, &QCheckBox::clicked, box,
                             [hwnd] { NotifyParent(hwnd, BN_CLICKED); });
            return box;
        }
        case BS_GROUPBOX: {
            auto* group = new QGroupBox(text, parent);
            // A dialog's group box is a frame whose top edge runs through the middle of its
            // title, so the controls laid out in dialog units sit inside it.
            group->setStyleSheet(QStringLiteral(
                "QGroupBox { border: 1px solid palette(mid); margin-top: 0.5em; }"
                "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
            // The group box is a sibling of the controls inside its frame, not their parent, so it
            // lets mouse events through.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->setFocusPolicy(Qt::NoFocus);
            return group;
        }
        default: {
            auto* button = new QPushButton(text, parent);
            // Auto-default is off so that Qt does not hand the default role to whichever button
            // has the focus; here BS_DEFPUSHBUTTON alone sets it.
            button->setAutoDefault(false);
            button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            QObject::connect(button, &QPushButton::clicked, button,
                             [hwnd] { NotifyParent(hwnd, BN_CLICKED); });
            return button;
        }
    }
}

QWidget* MakeEdit(HWND hwnd, const platform::DialogItemTemplate& item, QWidget* parent) {
    auto* edit = new QLineEdit(ToQString(item.text), parent);
    edit->setAlignment((item.style & ES_RIGHT) ? Qt::AlignRight | Qt::AlignVCenter
                                               : Qt::AlignLeft | Qt::AlignVCenter);
    edit->setReadOnly((item.style & ES_READONLY) != 0);
    if (item.style & ES_READONLY) {
        // A read-only edit shows the dialog's face behind its text, as the platform draws it.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
    }
    edit->setFrame((item.style & WS_BORDER) != 0);
    if (item.style & ES_NUMBER) {
        // The pattern admits digits or nothing, so a minus sign cannot be typed. The edit is the
        // validator's parent and deletes it.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    // Typing notifies here; text set from code notifies in SetWindowTextW.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [hwnd] { NotifyParent(hwnd, EN_CHANGE); });
    return edit;
}

QWidget* MakeCombo(HWND hwnd, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    // activated comes from the user only (mouse or keys), as the platform's notification.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [hwnd] { NotifyParent(hwnd, CBN_SELCHANGE); });
    return combo;
}

QWidget* MakeStatic(const platform::DialogItemTemplate& item, QWidget* parent) {
    auto* label = new QLabel(ToQString(item.text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* MakeControlWidget(HWND hwnd, const platform::DialogItemTemplate& item, QWidget* parent) {
    switch (item.controlClass) {
        case platform::ControlClass::Button:
            return MakeButton(hwnd, item, parent);
        case platform::ControlClass::Edit:
            return MakeEdit(hwnd, item, parent);
        case platform::ControlClass::Static:
            return MakeStatic(item, parent);
        case platform::ControlClass::ComboBox:
            return MakeCombo(hwnd, parent);
        case platform::ControlClass::UpDown:
            return new SpinWidget(hwnd, item.style, parent);
        case platform::ControlClass::Trackbar:
            return new TrackbarWidget(hwnd, parent);
    }
    return new QWidget(parent);
}

// Places an up-down control against the right edge of its buddy, which gives up that width.
void AlignToBuddy(QWidget* spin, QWidget* buddy) {
    // A copy, so the spin's place is still worked out from the old rectangle after the buddy has
    // shrunk. With a buddy at x 10, 60 wide, and a spin 12 wide, the buddy becomes 48 wide and the
    // spin lands at 10 + 60 - 12 = 58, just where the buddy now ends.
    const QRect b = buddy->geometry();
    const int width = spin->width();
    buddy->setGeometry(b.x(), b.y(), std::max(0, b.width() - width), b.height());
    spin->setGeometry(b.x() + b.width() - width, b.y(), width, b.height());
}

// Picks the controls that WidenClippedTexts may stretch: static texts and automatic check boxes.
// Their text starts at the left, so room added on the right shows more of it.
bool HoldsText(const WindowRecord& control) {
    if (control.controlClass == platform::ControlClass::Static) {
        return true;
    }
    return control.controlClass == platform::ControlClass::Button &&
           (control.style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

bool IsGroupBox(const WindowRecord& control) {
    return control.controlClass == platform::ControlClass::Button &&
           (control.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// The templates were laid out for a font whose Latin letters run narrower than this desktop's
// fallbacks. A label or check box whose text would be cut widens to the right as far as its
// text needs, where that takes no room from another control (group boxes are frames, not
// controls) and stays inside the dialog.
void WidenClippedTexts(const WindowRecord& dialog, int dialogWidth) {
    for (HWND child : dialog.children) {
        WindowRecord* control = FindWindowRecord(child);
        if (control == nullptr || !HoldsText(*control)) {
            continue;
        }
        QWidget* widget = control->widget;
        // Capped at the dialog's right edge: at x 200 in a dialog 300 wide, a text that wants 120
        // gets 100. A control that is already that wide is left as it is.
        const int needed = std::min(widget->sizeHint().width(), dialogWidth - widget->x());
        if (needed <= widget->width()) {
            continue;
        }
        QRect wider = widget->geometry();
        wider.setWidth(needed);
        bool free = true;
        // Texts widened earlier in the outer loop count with their new size, so when two want the
        // same space the one that comes first in the template gets it. Hidden controls block the
        // space too.
        for (HWND otherHwnd : dialog.children) {
            WindowRecord* other = FindWindowRecord(otherHwnd);
            if (other != nullptr && other != control && !IsGroupBox(*other) &&
                other->widget->geometry().intersects(wider)) {
                free = false;
                break;
            }
        }
        if (free) {
            widget->setGeometry(wider);
        }
    }
}

}  // namespace

// The dialog's record points to object without owning it, unlike the view objects of the controls,
// which their records own. A null owner, or one without a record, gives a dialog with no parent
// widget.
HWND BuildDialog(const platform::DialogTemplate& tmpl, CWnd& object, HWND owner) {
    WindowRecord* ownerRecord = FindWindowRecord(owner);
    QWidget* ownerWidget = ownerRecord != nullptr ? ownerRecord->widget.data() : nullptr;

    auto dialogRecord = std::make_unique<WindowRecord>();
    dialogRecord->kind = WindowKind::Dialog;
    dialogRecord->className = u"#32770";
    dialogRecord->style = tmpl.style;
    dialogRecord->exStyle = tmpl.exStyle;
    dialogRecord->owner = owner;
    dialogRecord->object = &object;
    // The plain pointer is taken before the move, which empties dialogRecord and hands the record
    // to AddWindow.
    WindowRecord* record = dialogRecord.get();
    HWND hwnd = AddWindow(std::move(dialogRecord));
    WindowAccess::Bind(object, hwnd);

    auto* dialog = new DialogWidget(hwnd, ownerWidget);
    record->widget = dialog;
    if (tmpl.style & WS_SYSMENU) {
        record->systemMenu = MakeSystemMenu(hwnd);
    }
    const QFont font = DialogFont(tmpl.fontFace, tmpl.fontPointSize);
    dialog->setFont(font);
    dialog->setWindowTitle(ToQString(tmpl.caption));
    // The font that gives the units is also the one set on the dialog, and child widgets inherit
    // it, so texts and layout scale together.
    const DialogBaseUnits units = BaseUnitsOf(font);
    const RECT client = DialogUnitsToPixels(0, 0, tmpl.cx, tmpl.cy, units);
    dialog->setFixedSize(client.right, client.bottom);

    QWidget* previous = nullptr;
    HWND previousHwnd = nullptr;
    QWidget* lastTabStop = nullptr;
    for (const platform::DialogItemTemplate& item : tmpl.items) {
        auto controlRecord = std::make_unique<WindowRecord>();
        controlRecord->kind = WindowKind::Control;
        controlRecord->style = item.style;
        controlRecord->exStyle = item.exStyle;
        controlRecord->owner = hwnd;
        controlRecord->controlId = item.id;
        controlRecord->controlClass = item.controlClass;
        controlRecord->ownedObject = MakeViewObject(item.controlClass);
        controlRecord->object = controlRecord->ownedObject.get();
        WindowRecord* control = controlRecord.get();
        HWND controlHwnd = AddWindow(std::move(controlRecord));
        WindowAccess::Bind(*control->object, controlHwnd);
        // Kept in template order, which FocusFirstTabStop follows when it looks for the first
        // control to focus.
        record->children.push_back(controlHwnd);

        QWidget* widget = MakeControlWidget(controlHwnd, item, dialog);
        control->widget = widget;
        widget->setGeometry(ToQRect(DialogUnitsToPixels(item.x, item.y, item.cx, item.cy, units)));
        if (item.controlClass == platform::ControlClass::ComboBox) {
            // The template's height is that of the open list; the closed box takes its own.
            widget->resize(widget->width(), widget->sizeHint().height());
        }
        const bool tabStop = (item.style & WS_TABSTOP) != 0;
        // An edit without WS_TABSTOP is passed over by Tab but can still be clicked into; other
        // controls without the style take no focus at all.
        widget->setFocusPolicy(tabStop ? Qt::StrongFocus
                                       : (item.controlClass == platform::ControlClass::Edit
                                              ? Qt::ClickFocus
                                              : Qt::NoFocus));
        widget->setEnabled((item.style & WS_DISABLED) == 0);
        widget->setVisible((item.style & WS_VISIBLE) != 0);
        if (tabStop) {
            // Tab stops are chained in pairs, passing over the rest: of three items where the
            // second is no tab stop, the first is linked straight to the third.
            if (lastTabStop != nullptr) {
                QWidget::setTabOrder(lastTabStop, widget);
            }
            lastTabStop = widget;
        }
        // The buddy is the item just before this one in the template, whatever its kind, though
        // SpinWidget::Step reads and writes the text of a line edit only. Alignment has to come
        // after setGeometry, because it works from the rectangles both widgets already have.
        if (item.controlClass == platform::ControlClass::UpDown && (item.style & UDS_AUTOBUDDY) &&
            previous != nullptr) {
            control->buddy = previousHwnd;
            auto* spin = static_cast<SpinWidget*>(widget);
            spin->AttachBuddy(previous);
            if (item.style & UDS_ALIGNRIGHT) {
                AlignToBuddy(spin, previous);
            }
        }
        dialog->WatchControl(widget);
        previous = widget;
        previousHwnd = controlHwnd;
    }
    // Has to wait until the loop is done, because it compares the rectangles of all controls, and
    // spin alignment and combo box heights still change them there.
    WidenClippedTexts(*record, client.right);
    // Group boxes are frames behind the controls they hold.
    for (HWND child : record->children) {
        WindowRecord* control = FindWindowRecord(child);
        if (control->controlClass == platform::ControlClass::Button &&
            (control->style & BS_TYPEMASK) == BS_GROUPBOX) {
            control->widget->lower();
        }
    }
    return hwnd;
}

}  // namespace platform
