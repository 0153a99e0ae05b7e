/*
 * Carries out the control classes' calls on the Qt widgets behind them. A call finds the window
 * record for m_hWnd, casts its widget to the expected kind and reads or changes it there, so the
 * view objects hold no control state of their own. A handle without a record, or with another kind
 * of widget, gives a neutral answer such as 0 or CB_ERR and changes no control. Setters that would
 * make a slider or list emit a Qt signal block its signals meanwhile.
 */
#include "platform/dialogs/controls.h"

#include <QCheckBox>
#include <QComboBox>

#include "platform/dialogs/control_widgets.h"
#include "platform/runtime/qt_text.h"
#include "platform/windows/window_records.h"

namespace {

template <typename Widget>
Widget* WidgetAs(HWND hwnd) {
    platform::WindowRecord* record = platform::FindWindowRecord(hwnd);
    return record != nullptr ? qobject_cast<Widget*>(record->widget.data()) : nullptr;
}

// SpinWidget and TrackbarWidget declare no Q_OBJECT, so qobject_cast cannot tell them from their
// Qt base classes; dynamic_cast can.
template <typename Widget>
Widget* WidgetCast(HWND hwnd) {
    platform::WindowRecord* record = platform::FindWindowRecord(hwnd);
    return record != nullptr ? dynamic_cast<Widget*>(record->widget.data()) : nullptr;
}

}  // namespace

int CButton::GetCheck() const {
    auto* button = WidgetAs<QAbstractButton>(m_hWnd);
    return button != nullptr && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck) {
    // A plain push button is not checkable, so the call leaves it alone. Any value other than
    // BST_CHECKED clears a check box.
    if (auto* button = WidgetAs<QAbstractButton>(m_hWnd);
        button != nullptr && button->isCheckable()) {
        button->setChecked(nCheck == BST_CHECKED);
    }
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
    if (auto* spin = WidgetCast<platform::SpinWidget>(m_hWnd)) {
        spin->SetRange(nLower, nUpper);
    }
}

void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const {
    nLower = 0;
    nUpper = 0;
    if (auto* spin = WidgetCast<platform::SpinWidget>(m_hWnd)) {
        nLower = spin->Lower();
        nUpper = spin->Upper();
    }
}

int CSpinButtonCtrl::GetPos32() const {
    auto* spin = WidgetCast<platform::SpinWidget>(m_hWnd);
    return spin != nullptr ? spin->Pos() : 0;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    platform::WindowRecord* record = platform::FindWindowRecord(m_hWnd);
    return record != nullptr ? CWnd::FromHandle(record->buddy) : nullptr;
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) {
    if (auto* slider = WidgetCast<platform::TrackbarWidget>(m_hWnd)) {
        const QSignalBlocker quiet(slider);
        slider->setRange(nMin, nMax);
        // A page is a fifth of the range and at least 1: 0 to 100 gives 20, while 0 to 3 gives 3 /
        // 5 = 0, raised to 1.
        slider->setPageStep(std::max((nMax - nMin) / 5, 1));
        if (bRedraw) {
            slider->update();
        }
    }
}

int CSliderCtrl::GetRangeMin() const {
    auto* slider = WidgetCast<platform::TrackbarWidget>(m_hWnd);
    return slider != nullptr ? slider->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const {
    auto* slider = WidgetCast<platform::TrackbarWidget>(m_hWnd);
    return slider != nullptr ? slider->maximum() : 0;
}

void CSliderCtrl::SetPos(int nPos) {
    if (auto* slider = WidgetCast<platform::TrackbarWidget>(m_hWnd)) {
        const QSignalBlocker quiet(slider);
        slider->setValue(nPos);
        slider->update();
    }
}

int CSliderCtrl::GetPos() const {
    auto* slider = WidgetCast<platform::TrackbarWidget>(m_hWnd);
    return slider != nullptr ? slider->value() : 0;
}

int CComboBox::AddString(LPCWSTR lpszString) {
    auto* combo = WidgetAs<QComboBox>(m_hWnd);
    if (combo == nullptr) {
        return CB_ERR;
    }
    const QSignalBlocker quiet(combo);
    const int selected = combo->currentIndex();
    combo->addItem(platform::ToQString(lpszString));
    // The first item does not select itself, as it does in Qt.
    combo->setCurrentIndex(selected);
    return combo->count() - 1;
}

int CComboBox::SetCurSel(int nSelect) {
    auto* combo = WidgetAs<QComboBox>(m_hWnd);
    if (combo == nullptr) {
        return CB_ERR;
    }
    const QSignalBlocker quiet(combo);
    // An index out of range, -1 included, also clears the current selection, so CB_ERR here does
    // not mean that the list was left as it was.
    if (nSelect < 0 || nSelect >= combo->count()) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(nSelect);
    return nSelect;
}

int CComboBox::GetCurSel() const {
    auto* combo = WidgetAs<QComboBox>(m_hWnd);
    return combo != nullptr && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::GetCount() const {
    auto* combo = WidgetAs<QComboBox>(m_hWnd);
    return combo != nullptr ? combo->count() : CB_ERR;
}

// On failure rString keeps its old content. An item with empty text gives 0, which is distinct
// from CB_ERR.
int CComboBox::GetLBText(int nIndex, CString& rString) const {
    auto* combo = WidgetAs<QComboBox>(m_hWnd);
    if (combo == nullptr || nIndex < 0 || nIndex >= combo->count()) {
        return CB_ERR;
    }
    rString = platform::FromQString(combo->itemText(nIndex));
    return static_cast<int>(rString.size());
}
