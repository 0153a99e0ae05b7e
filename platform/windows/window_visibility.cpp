/*
 * Keeps the latest show or hide request of a top-level window in its record until a queued call or
 * an early ApplyAskedVisibility carries it out.
 */
#include "platform/windows/window_visibility.h"

#include <QMetaObject>

namespace platform {

void AskVisibility(WindowRecord& record, bool visible) {
    QWidget* widget = record.widget;
    if (widget == nullptr) {
        return;
    }
    if (!widget->isWindow()) {
        widget->setVisible(visible);
        return;
    }
    // A waiting value means a call is already queued: show, hide, show queues one call and ends
    // shown.
    const bool scheduled = record.visibilityAsked.has_value();
    record.visibilityAsked = visible;
    if (!scheduled) {
        const HWND hwnd = record.hwnd;
        QMetaObject::invokeMethod(
            widget,
            [hwnd] {
                if (WindowRecord* current = FindWindowRecord(hwnd)) {
                    ApplyAskedVisibility(*current);
                }
            },
            Qt::QueuedConnection);
    }
}

void ApplyAskedVisibility(WindowRecord& record) {
    if (!record.visibilityAsked.has_value()) {
        return;
    }
    const bool visible = *record.visibilityAsked;
    // Cleared before setVisible, so a request made by a handler during that call is kept and
    // queued.
    record.visibilityAsked.reset();
    if (record.widget && record.widget->isVisible() != visible) {
        record.widget->setVisible(visible);
    }
}

bool IsShownAsAsked(const WindowRecord& record) {
    if (record.visibilityAsked.has_value()) {
        return *record.visibilityAsked;
    }
    return record.widget && record.widget->isVisible();
}

}  // namespace platform
