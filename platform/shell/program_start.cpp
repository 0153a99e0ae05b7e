#include "platform/shell/program_start.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QString>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/runtime/qt_text.h"

extern char** environ;

namespace {

constexpr INT_PTR kOpened = 42;  // any value above 32 means success
constexpr UINT kStarted = 33;    // any value above 31 means success

// How a failed start maps to the platform's codes.
//   errno of the start     code
//   ENOENT                 2   no such program
//   ENOTDIR                3   a folder of its path is missing
//   EACCES, EPERM          5   not allowed to run it
//   ENOMEM, EAGAIN         8   not enough memory
//   ENOEXEC                11  not a program
//   anything else          0   out of resources
INT_PTR CodeOfStartError(int error) {
    switch (error) {
        case ENOENT:
            return SE_ERR_FNF;
        case ENOTDIR:
            return SE_ERR_PNF;
        case EACCES:
        case EPERM:
            return SE_ERR_ACCESSDENIED;
        case ENOMEM:
        case EAGAIN:
            return SE_ERR_OOM;
        case ENOEXEC:
            return ERROR_BAD_FORMAT;
        default:
            return SE_ERR_OUT_OF_RESOURCES;
    }
}

// How the opener's exit status maps (xdg-open's documented statuses):
//   0 opened                                   42
//   1 error in its command line                27  association incomplete
//   2 the file does not exist                  2
//   3 a tool it needs is missing               31  nothing handles the address
//   4 the action failed                        31
//   anything else, or ended by a signal        31
INT_PTR CodeOfOpenerStatus(int status) {
    if (!WIFEXITED(status)) {
        return SE_ERR_NOASSOC;
    }
    switch (WEXITSTATUS(status)) {
        case 0:
            return kOpened;
        case 1:
            return SE_ERR_ASSOCINCOMPLETE;
        case 2:
            return SE_ERR_FNF;
        default:
            return SE_ERR_NOASSOC;
    }
}

// Starts argv[0] (searched on PATH) with the arguments; the pid, or -1 with the errno.
pid_t Spawn(const std::vector<std::string>& arguments, int* error) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (result != 0) {
        *error = result;
        return -1;
    }
    return pid;
}

// A child that runs on is waited for by a thread of its own, so that it leaves no zombie.
void ReapLater(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
}

std::string ToUtf8(LPCWSTR text) {
    return platform::ToQString(text).toStdString();
}

}  // namespace

INT_PTR ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR,
                      int) {
    if ((lpOperation != nullptr && CString(lpOperation) != u"open") ||
        (lpParameters != nullptr && *lpParameters != u'\0') || lpFile == nullptr) {
        return SE_ERR_NOASSOC;
    }
    int error = 0;
    const pid_t pid = Spawn({"xdg-open", ToUtf8(lpFile)}, &error);
    if (pid == -1) {
        return CodeOfStartError(error);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenerWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return CodeOfOpenerStatus(status);
        }
        if (done == -1 && errno != EINTR) {
            return kOpened;  // reaped elsewhere: nothing more to learn
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ReapLater(pid);
    return kOpened;
}

UINT WinExecWithArgument(LPCWSTR lpCmdLine, LPCWSTR lpArgument, UINT) {
    std::vector<std::string> arguments;
    if (lpCmdLine == nullptr || !platform::SplitCommandLine(lpCmdLine, &arguments)) {
        return SE_ERR_ASSOCINCOMPLETE;
    }
    if (arguments.empty()) {
        return SE_ERR_FNF;
    }
    arguments.push_back(ToUtf8(lpArgument));
    int error = 0;
    const pid_t pid = Spawn(arguments, &error);
    if (pid == -1) {
        return static_cast<UINT>(CodeOfStartError(error));
    }
    ReapLater(pid);
    return kStarted;
}

namespace platform {

bool SplitCommandLine(const std::u16string& commandLine, std::vector<std::string>* arguments) {
    arguments->clear();
    const QString line = ToQString(commandLine);
    QString current;
    bool inArgument = false;
    bool quoted = false;
    auto finish = [&] {
        if (inArgument) {
            // A field code standing alone expands to nothing here: the address is added on
            // its own, and icon, name and location fields are not passed on.
            static const QStringList kFieldCodes = {
                QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                QStringLiteral("%U"), QStringLiteral("%i"), QStringLiteral("%c"),
                QStringLiteral("%k"), QStringLiteral("%d"), QStringLiteral("%D"),
                QStringLiteral("%n"), QStringLiteral("%N"), QStringLiteral("%v"),
                QStringLiteral("%m")};
            if (!kFieldCodes.contains(current)) {
                current.replace(QStringLiteral("%%"), QStringLiteral("%"));
                arguments->push_back(current.toStdString());
            }
        }
        current.clear();
        inArgument = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < line.size()) {
                current += line[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t') {
            finish();
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted) {
        arguments->clear();
        return false;
    }
    finish();
    return true;
}

}  // namespace platform
