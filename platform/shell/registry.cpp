#include "platform/shell/registry.h"

#include <QString>
#include <memory>
#include <mutex>
#include <set>

#include "platform/runtime/qt_text.h"
#include "platform/shell/xdg_mime.h"

struct PlatformRegistryKey {
    CString defaultValue;  // empty when the key has none
};

namespace {

constexpr char16_t kOpenCommandSuffix[] = u"\\shell\\open\\command";

// The keys handed out and not closed yet, with the lock every use of the set takes: a link may
// be opened off the user-interface thread (hyper_link.h).
std::set<HKEY>& OpenKeys() {
    static std::set<HKEY> keys;
    return keys;
}

std::mutex& OpenKeysLock() {
    static std::mutex lock;
    return lock;
}

bool IsOpenKey(HKEY hKey) {
    std::lock_guard lock(OpenKeysLock());
    return OpenKeys().contains(hKey);
}

// What a key of HKEY_CLASSES_ROOT holds; false when it does not exist.
bool LookUpClassesKey(const QString& path, PlatformRegistryKey* key) {
    const QString lower = path.toLower();
    if (lower == QStringLiteral(".htm") || lower == QStringLiteral(".html")) {
        if (std::optional<std::string> id = platform::DefaultApplicationFor("text/html")) {
            key->defaultValue = platform::FromQString(QString::fromStdString(*id));
            return true;
        }
        return false;
    }
    const QString suffix = platform::ToQString(std::u16string_view(kOpenCommandSuffix));
    if (!lower.endsWith(suffix)) {
        return false;
    }
    // Cut from the path as given, not from the lowercased copy, because file names can differ by
    // case alone. In viewer.desktop\shell\open\command the suffix is 19 of 33 characters, which
    // leaves the 14 of viewer.desktop.
    const std::string id = path.left(path.size() - suffix.size()).toStdString();
    std::optional<std::string> entry = platform::DesktopEntryPath(id);
    if (!entry) {
        return false;
    }
    // An entry without an Exec line still opens; its default value stays empty.
    if (std::optional<std::u16string> exec = platform::DesktopEntryExec(*entry)) {
        key->defaultValue = *exec;
    }
    return true;
}

}  // namespace

HKEY HKeyClassesRoot() {
    static PlatformRegistryKey root;
    return &root;
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    if (phkResult == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    *phkResult = nullptr;
    if (hKey != HKEY_CLASSES_ROOT) {
        return IsOpenKey(hKey) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
    }
    auto key = std::make_unique<PlatformRegistryKey>();
    if (lpSubKey == nullptr || !LookUpClassesKey(platform::ToQString(lpSubKey), key.get())) {
        return ERROR_FILE_NOT_FOUND;
    }
    std::lock_guard lock(OpenKeysLock());
    *phkResult = key.release();
    OpenKeys().insert(*phkResult);
    return ERROR_SUCCESS;
}

LONG RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData) {
    if (!IsOpenKey(hKey) || lpcbData == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    if (lpSubKey != nullptr && *lpSubKey != u'\0') {
        return ERROR_FILE_NOT_FOUND;  // the keys here have no subkeys
    }
    const CString& value = hKey->defaultValue;
    const LONG needed = static_cast<LONG>((value.size() + 1) * sizeof(WCHAR));
    if (lpData == nullptr) {
        *lpcbData = needed;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < needed) {
        *lpcbData = needed;
        return ERROR_MORE_DATA;
    }
    value.copy(lpData, value.size());
    lpData[value.size()] = u'\0';
    *lpcbData = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    {
        std::lock_guard lock(OpenKeysLock());
        if (OpenKeys().erase(hKey) == 0) {
            return ERROR_INVALID_HANDLE;
        }
    }
    delete hKey;
    return ERROR_SUCCESS;
}

namespace platform {

int OpenRegistryKeyCount() {
    std::lock_guard lock(OpenKeysLock());
    return static_cast<int>(OpenKeys().size());
}

}  // namespace platform
