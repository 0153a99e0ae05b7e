#pragma once
// The part of the system registry the program reads, answered from the desktop's own records:
// under HKEY_CLASSES_ROOT, the key ".htm" (and ".html") holds as its default value the desktop
// entry id of the default application for text/html (xdg_mime.h), and the key
// "<desktop entry id>\shell\open\command" holds that entry's Exec line. Nothing else exists.
// Read only. Any thread; a key is used by the thread that opened it.

#include "platform/runtime/framework_types.h"

struct PlatformRegistryKey;
using HKEY = PlatformRegistryKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using PLONG = LONG*;

HKEY HKeyClassesRoot();
#define HKEY_CLASSES_ROOT (HKeyClassesRoot())

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_MORE_DATA = 234;

// Opens `lpSubKey` of an open key (only HKEY_CLASSES_ROOT has keys); the new key is closed with
// RegCloseKey. ERROR_FILE_NOT_FOUND when there is no such key.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult);
// Reads the default value of the key (`lpSubKey` null or empty) into `lpData` as a terminated
// text; *lpcbData is the buffer's size in bytes before and the bytes written (terminator
// included) after. ERROR_MORE_DATA, and nothing copied, when it does not fit; with a null
// `lpData`, the size needed.
LONG RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData);
LONG RegCloseKey(HKEY hKey);

namespace platform {
// Keys opened and not closed yet (for tests).
int OpenRegistryKeyCount();
}  // namespace platform
