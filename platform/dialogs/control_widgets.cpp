/*
 * Gives the up-down control and the trackbar their Qt behaviour. Neither widget holds a pointer to
 * another window: it keeps its HWND, looks the record up when it needs the buddy or the owner, and
 * skips that part when there is no record. Arrow clicks and the buddy's Up and Down keys both go
 * through SpinWidget::Step, which works out the next position and passes it on to the buddy's
 * text. The trackbar asks its dialog by message before painting and obeys the answer.
 */
#include "platform/dialogs/control_widgets.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <optional>

#include "platform/runtime/qt_text.h"
#include "platform/runtime/text.h"
#include "platform/windows/window_records.h"

namespace platform {
namespace {

constexpr LRESULT kCustomDrawSkipDefault = 0x4;

// The buddy's text as a whole decimal number (surrounding blanks allowed), if it is one.
std::optional<int> BuddyNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

SpinWidget::SpinWidget(HWND hwnd, DWORD style, QWidget* parent)
    : QWidget(parent), m_hwnd(hwnd), m_style(style) {
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Step(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(false); });
}

// The ends may come in either order, as in the fresh range of 100 to 0, so they are sorted before
// the clamp, which needs its low bound first. The buddy's text is left alone.
void SpinWidget::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
}

void SpinWidget::Step(bool up) {
    WindowRecord* record = FindWindowRecord(m_hwnd);
    QLineEdit* buddy = nullptr;
    if (record != nullptr) {
        if (WindowRecord* buddyRecord = FindWindowRecord(record->buddy)) {
            buddy = qobject_cast<QLineEdit*>(buddyRecord->widget.data());
        }
    }
    const bool setsBuddy = (m_style & UDS_SETBUDDYINT) && buddy != nullptr;
    int current = m_pos;
    if (setsBuddy) {
        current = BuddyNumber(buddy->text()).value_or(m_pos);
    }
    // With the range 100 to 0 the top arrow counts down: 5 becomes 4. A typed number outside the
    // range is pulled in: with 0 to 10 and the text 50, a step up clamps 51 to 10, which differs
    // from 50 and so gets written.
    const int towardsUpper = m_upper >= m_lower ? 1 : -1;
    const int next = std::clamp(current + (up ? towardsUpper : -towardsUpper),
                                std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    m_pos = next;
    if (next == current) {
        return;  // at the end of the range: the text stays as it is
    }
    if (setsBuddy) {
        // A found buddy implies a found record, so record is not null here. m_pos is already set,
        // so a handler of the text change reads the new position.
        SetWindowTextW(record->buddy, DecimalText(next).c_str());
    }
}

void SpinWidget::AttachBuddy(QWidget* buddy) {
    if (buddy != nullptr && (m_style & UDS_ARROWKEYS)) {
        buddy->installEventFilter(this);
    }
}

bool SpinWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SpinWidget::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

TrackbarWidget::TrackbarWidget(HWND hwnd, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_hwnd(hwnd) {
    setTickPosition(QSlider::NoTicks);
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(20);
}

void TrackbarWidget::paintEvent(QPaintEvent* event) {
    // Stays 0 when there is no record, so the slider then paints itself.
    LRESULT answer = 0;
    if (WindowRecord* record = FindWindowRecord(m_hwnd)) {
        NMCUSTOMDRAW draw;
        draw.hdr.hwndFrom = m_hwnd;
        draw.hdr.idFrom = static_cast<UINT_PTR>(record->controlId);
        draw.hdr.code = NM_CUSTOMDRAW;
        draw.dwDrawStage = CDDS_PREPAINT;
        draw.rc = RECT{0, 0, width(), height()};
        answer = DeliverMessage(record->owner, WM_NOTIFY, static_cast<WPARAM>(record->controlId),
                                reinterpret_cast<LPARAM>(&draw));
    }
    if ((answer & kCustomDrawSkipDefault) == 0) {
        QSlider::paintEvent(event);
    }
}

}  // namespace platform
