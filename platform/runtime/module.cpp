/*
 * Answers Windows-style questions about modules and the executable's path on Linux. Module handles
 * are the addresses of two static objects, so they are recognised by pointer comparison. The path
 * is read afresh from /proc/self/exe on each request, and the path and text helpers edit the
 * caller's buffer in place.
 */
#include "platform/runtime/module.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/runtime/utf.h"
#include "platform/runtime/win_app.h"
#include "platform/windows/layered_window.h"

struct PlatformModule {
    const char* name;
};

namespace {

PlatformModule g_programModule{"program"};
PlatformModule g_windowingModule{"USER32.DLL"};
std::atomic<bool> g_user32Available{true};

char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Only `text` is folded, so `expected` must be given in upper case. Folding covers ASCII letters
// alone, and `text` must not be null.
bool EqualsIgnoringCase(LPCWSTR text, std::u16string_view expected) {
    size_t i = 0;
    for (; text[i] != u'\0'; ++i) {
        if (i >= expected.size() || Upper(text[i]) != expected[i]) {
            return false;
        }
    }
    return i == expected.size();
}

// The executable's path as UTF-16; bytes that are not UTF-8 become lone surrogates.
std::u16string ExecutablePath() {
    std::string bytes(4096, '\0');
    for (;;) {
        // readlink adds no terminator and does not report truncation. A result that fills the
        // buffer may therefore be cut short, so the buffer doubles and the call is repeated until
        // some room is left over.
        const ssize_t length = readlink("/proc/self/exe", bytes.data(), bytes.size());
        if (length < 0) {
            return std::u16string();
        }
        if (static_cast<size_t>(length) < bytes.size()) {
            bytes.resize(static_cast<size_t>(length));
            break;
        }
        bytes.resize(bytes.size() * 2);
    }
    return platform::DecodeUtf8(bytes, true);
}

}  // namespace

HINSTANCE AfxGetInstanceHandle() {
    return &g_programModule;
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    if (lpModuleName == nullptr) {
        return &g_programModule;
    }
    // Module names ignore case, and ".DLL" may be left out.
    if (g_user32Available.load() && (EqualsIgnoringCase(lpModuleName, u"USER32.DLL") ||
                                     EqualsIgnoringCase(lpModuleName, u"USER32"))) {
        return &g_windowingModule;
    }
    return nullptr;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    if (hModule == &g_windowingModule && lpProcName != nullptr &&
        std::strcmp(lpProcName, "SetLayeredWindowAttributes") == 0) {
        // The pointer loses its real type here; the caller must cast it back to the exact
        // signature before calling it.
        return reinterpret_cast<FARPROC>(&platform::SetLayeredWindowAttributes);
    }
    return nullptr;
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    if ((hModule != nullptr && hModule != &g_programModule) || lpFilename == nullptr ||
        nSize == 0) {
        return 0;
    }
    const std::u16string path = ExecutablePath();
    if (path.empty()) {
        lpFilename[0] = u'\0';
        return 0;
    }
    // One unit is reserved for the terminator. A path of 10 units with nSize 8 yields 7 units and
    // returns 8, while nSize 11 holds it all and returns 10.
    const size_t copied = std::min<size_t>(path.size(), nSize - 1);
    std::copy_n(path.data(), copied, lpFilename);
    lpFilename[copied] = u'\0';
    return copied < path.size() ? nSize : static_cast<DWORD>(copied);
}

BOOL PathRemoveFileSpecW(LPWSTR pszPath) {
    if (pszPath == nullptr || pszPath[0] == u'\0') {
        return FALSE;
    }
    // "/usr/bin/app" becomes "/usr/bin", "/app" becomes "/", and "app" becomes empty. A trailing
    // slash counts as the cut point, so "/usr/bin/" loses only that slash.
    LPWSTR lastSlash = nullptr;
    for (LPWSTR p = pszPath; *p != u'\0'; ++p) {
        if (*p == u'/') {
            lastSlash = p;
        }
    }
    if (lastSlash == nullptr) {
        pszPath[0] = u'\0';
        return TRUE;
    }
    if (lastSlash == pszPath) {
        // The root stays.
        if (pszPath[1] == u'\0') {
            return FALSE;
        }
        pszPath[1] = u'\0';
        return TRUE;
    }
    *lastSlash = u'\0';
    return TRUE;
}

LPWSTR StrCatBuffW(LPWSTR pszDest, LPCWSTR pszSrc, int cchDestBuffSize) {
    if (pszDest == nullptr || pszSrc == nullptr || cchDestBuffSize <= 0) {
        return pszDest;
    }
    // The scan stops at the buffer's size, so a destination without a terminator is not read
    // beyond its end. Such a buffer gets its last unit replaced by a terminator and nothing
    // appended.
    int length = 0;
    while (length < cchDestBuffSize && pszDest[length] != u'\0') {
        ++length;
    }
    if (length == cchDestBuffSize) {
        pszDest[cchDestBuffSize - 1] = u'\0';
        return pszDest;
    }
    // With a size of 8, "abc" plus "defgh" gives "abcdefg": seven units, then the terminator.
    for (int i = 0; pszSrc[i] != u'\0' && length < cchDestBuffSize - 1; ++i) {
        pszDest[length++] = pszSrc[i];
    }
    pszDest[length] = u'\0';
    return pszDest;
}

namespace platform {

CString ExecutableFolder() {
    std::u16string path = ExecutablePath();
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos) {
        return CString();
    }
    // An executable directly under the root keeps "/" as its folder instead of an empty text,
    // which would mean failure.
    path.resize(slash == 0 ? 1 : slash);
    return path;
}

void SetUser32Available(bool available) {
    g_user32Available.store(available);
}

}  // namespace platform
