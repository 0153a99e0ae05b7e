/*
 * Turns resource ids into Qt icons and paints them through a window's own painter.
 * CWinApp::LoadIcon goes through a process-wide cache keyed by id, while ApplicationIcon builds
 * its QIcon anew on each call. CPaintDC looks up the window's record on construction and borrows
 * the painter of a DialogWidget; DrawIcon needs both that painter and an icon handle.
 */
#include "platform/drawing/icon.h"

#include <QFile>
#include <QPainter>
#include <map>
#include <memory>

#include "platform/dialogs/dialog_widget.h"
#include "platform/drawing/icon_internal.h"
#include "platform/runtime/win_app.h"
#include "platform/windows/window_handle_functions.h"
#include "platform/windows/window_records.h"
#include "platform/windows/wnd.h"

namespace {

QString IconResourcePath(UINT id) {
    return QStringLiteral(":/res/images/icon_%1.png").arg(id);
}

// The icon's main picture and the sizes drawn for it (icon_<id>_<size>.png), if any.
QIcon IconFromResources(UINT id) {
    const QString path = IconResourcePath(id);
    if (!QFile::exists(path)) {
        return QIcon();
    }
    QIcon icon(path);
    for (int size : {16, 32, 48, 256}) {
        const QString sized = QStringLiteral(":/res/images/icon_%1_%2.png").arg(id).arg(size);
        if (QFile::exists(sized)) {
            icon.addFile(sized, QSize(size, size));
        }
    }
    return icon;
}

// Icons are shared: loaded once, never destroyed.
HICON SharedIcon(UINT id) {
    static std::map<UINT, std::unique_ptr<PlatformIcon>> icons;
    auto found = icons.find(id);
    if (found != icons.end()) {
        return found->second.get();
    }
    auto icon = std::make_unique<PlatformIcon>();
    icon->icon = IconFromResources(id);
    if (icon->icon.isNull()) {
        // A missing picture is not cached, so a later call with the same id looks in the resources
        // again.
        return nullptr;
    }
    // The map owns the object through a unique_ptr, so the address handed out stays valid as
    // entries are added; it has to be taken before the move empties `icon`.
    HICON handle = icon.get();
    icons.emplace(id, std::move(icon));
    return handle;
}

}  // namespace

namespace platform {

QIcon ApplicationIcon() {
    return IconFromResources(128);
}

}  // namespace platform

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return SharedIcon(nIDResource);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_pWnd(pWnd) {
    platform::WindowRecord* record =
        platform::FindWindowRecord(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr);
    if (record == nullptr) {
        return;
    }
    // For a window whose widget is no DialogWidget, m_painter stays null and DrawIcon returns
    // FALSE.
    if (auto* dialog = dynamic_cast<platform::DialogWidget*>(record->widget.data())) {
        m_painter = dialog->CurrentPainter();
    }
}

CPaintDC::~CPaintDC() = default;

BOOL CPaintDC::DrawIcon(int x, int y, HICON hIcon) {
    auto* painter = static_cast<QPainter*>(m_painter);
    if (painter == nullptr || hIcon == nullptr) {
        return FALSE;
    }
    const int width = GetSystemMetrics(SM_CXICON);
    const int height = GetSystemMetrics(SM_CYICON);
    painter->drawPixmap(x, y, hIcon->icon.pixmap(width, height));
    return TRUE;
}
