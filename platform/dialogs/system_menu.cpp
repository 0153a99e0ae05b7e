/*
 * Keeps a window's system menu as a list of items and builds a fresh QMenu from it each time it is
 * opened. AppendMenuW extends the list, RevertSystemMenu cuts it back to the Close item, and
 * OpenSystemMenu shows it. A chosen item comes back to the window later as WM_SYSCOMMAND with the
 * item's id.
 */
#include "platform/dialogs/system_menu.h"

#include <QAction>
#include <QMenu>

#include <QCoreApplication>

#include "platform/dialogs/menu.h"
#include "platform/runtime/qt_text.h"
#include "platform/runtime/string_resources.h"

namespace platform {
namespace {

CString CloseItemText() {
    return CurrentUiLanguage() == platform::UiLanguage::Japanese ? CString(u"閉じる(&C)")
                                                                 : CString(u"&Close");
}

}  // namespace

std::unique_ptr<PlatformMenu> MakeSystemMenu(HWND owner) {
    auto menu = std::make_unique<PlatformMenu>();
    menu->owner = owner;
    RevertSystemMenu(*menu);
    return menu;
}

// The Close text is fixed in the language current at this moment; a later language change shows
// after another revert.
void RevertSystemMenu(PlatformMenu& menu) {
    menu.items.clear();
    menu.items.push_back(MenuItem{SC_CLOSE, CloseItemText(), false});
}

void OpenSystemMenu(HWND hwnd, QPoint globalPos) {
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr || !record->systemMenu || !record->widget) {
        return;
    }
    PlatformMenu& menu = *record->systemMenu;
    // An earlier popup of this menu is closed first, so two are not open at once.
    if (menu.popup) {
        menu.popup->close();
    }
    auto* popup = new QMenu(record->widget);
    // Qt deletes the popup when it closes; the item list in the record stays for the next opening.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuItem& item : menu.items) {
        if (item.separator) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(ToQString(item.text));
        action->setData(QVariant::fromValue<qulonglong>(item.id));
        const UINT_PTR id = item.id;
        // The handle and id are captured by value, so the choice does not depend on the record or
        // the item list. The queued call belongs to the application object because the popup may
        // be deleted before it runs.
        QObject::connect(action, &QAction::triggered, popup, [hwnd, id] {
            // Delivered after the menu has closed, as the platform's menu loop does.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [hwnd, id] {
                    // The window may have been destroyed between the choice and this call.
                    if (IsLiveWindow(hwnd)) {
                        DeliverMessage(hwnd, WM_SYSCOMMAND, id, 0);
                    }
                },
                Qt::QueuedConnection);
        });
    }
    menu.popup = popup;
    // Returns at once without waiting for a choice.
    popup->popup(globalPos);
}

}  // namespace platform

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    if (hMenu == nullptr) {
        return FALSE;
    }
    // The separator bit is what decides, since MF_STRING is 0 and cannot be tested for.
    if (uFlags & MF_SEPARATOR) {
        hMenu->items.push_back(platform::MenuItem{0, CString(), true});
    } else {
        hMenu->items.push_back(platform::MenuItem{
            uIDNewItem, lpNewItem != nullptr ? CString(lpNewItem) : CString(), false});
    }
    return TRUE;
}
