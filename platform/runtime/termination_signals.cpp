#include "platform/runtime/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <vector>

#include "platform/dialogs/dialog_widget.h"
#include "platform/dialogs/modal_stack.h"
#include "platform/windows/window_handle_functions.h"
#include "platform/windows/window_records.h"

namespace platform {
namespace {

// SIGHUP is a terminal closed under the program: as much an end of its session as SIGTERM.
constexpr int kHandledSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_signalPipe[2] = {-1, -1};
QSocketNotifier* g_notifier = nullptr;
struct sigaction g_previous[std::size(kHandledSignals)];

void OnTerminationSignal(int) {
    // Only what is safe in a signal handler: one write, errno kept.
    const int savedErrno = errno;
    const char byte = 1;
    // The pipe does not block, so a full one makes the write fail at once. That loses nothing, as
    // the bytes already waiting will wake the loop.
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void CloseAsTheUserWould() {
    // Menus and message boxes run loops of their own inside the dialogs' loops: they end first.
    constexpr int kMostNestedPopups = 16;
    // The active popup is asked for anew each round, because closing one can make another active.
    // The limit ends the loop even if a popup stays active.
    for (int i = 0; i < kMostNestedPopups; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) {
            break;
        }
        if (!popup->close()) {
            popup->hide();
        }
    }
    // Qt dialogs that are not DialogWidget are rejected directly; the layer's own dialogs are left
    // for the IDCANCEL command below.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(widget);
        if (box != nullptr && box->isVisible() && dynamic_cast<DialogWidget*>(box) == nullptr) {
            box->done(QDialog::Rejected);
        }
    }
    const std::vector<HWND> dialogs = ModalDialogs();
    if (dialogs.empty()) {
        QCoreApplication::quit();
        return;
    }
    // Walks the list from its end. A handle may have died while an earlier dialog handled its
    // command, so each is checked just before use.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (IsLiveWindow(*it)) {
            ::SendMessageW(*it, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(*it, IDCANCEL)));
        }
    }
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return;
    }
    g_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(g_signalPipe[0], bytes, sizeof(bytes)) > 0) {
        }
        CloseAsTheUserWould();
    });
    // A write to a pipe whose reader has gone (a launcher that closed its end, `| head`) fails
    // with EPIPE and the line is dropped, instead of ending the program before its orderly
    // stop. Not put back at the end: lines may still be written after the user interface.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
        sigaction(kHandledSignals[i], &action, &g_previous[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    if (g_signalPipe[0] < 0) {
        return;
    }
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
        sigaction(kHandledSignals[i], &g_previous[i], nullptr);
    }
    delete g_notifier;
    g_notifier = nullptr;
    close(g_signalPipe[0]);
    close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

}  // namespace platform
