/*
 * Opens an address through the shell and, if that fails, through the command registered for ".htm"
 * files. The fallback follows the registry from the extension to its file type and on to that
 * type's open command, cuts the command at its placeholder and starts it with the address as
 * argument. Results above 32 mean success, and OpenErrorText turns the others into a message.
 */
#include "app/link_opening.h"

#include <array>
#include <string_view>

#include "platform/shell/program_start.h"

namespace {

constexpr char16_t kOpenCommandKey[] = u"\\shell\\open\\command";

struct OpenError {
    int code;
    std::u16string_view text;
};

// The first match wins. The array size must follow the number of rows, because rows left unfilled
// would have code 0 and an empty text.
constexpr std::array<OpenError, 13> kOpenErrors{{
    {0, u"The operating system is out\nof memory or resources."},
    {2, u"The specified file was not found."},
    {3, u"The specified path was not found."},
    {5, u"The operating system denied\naccess to the specified file."},
    {8, u"There was not enough memory to complete the operation."},
    {11, u"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, u"A sharing violation occurred. "},
    {27, u"The filename association is\nincomplete or invalid."},
    {28, u"The DDE transaction could not\nbe completed because the request timed out."},
    {29, u"The DDE transaction failed."},
    {30,
     u"The DDE transaction could not\nbe completed because other DDE transactions\nwere "
     u"being processed."},
    {31, u"There is no application associated\nwith the given filename extension."},
    {32, u"The specified dynamic-link library was not found."},
}};

constexpr std::array<std::u16string_view, 5> kPlaceholders{u"%1", u"%u", u"%U", u"%f", u"%F"};

// The first place where `pattern(placeholder)` occurs, over all placeholders.
template <typename Pattern>
size_t FirstOccurrence(const CString& text, Pattern pattern) {
    // npos is the largest size_t, so a placeholder that is absent never wins the minimum, and npos
    // remains if none occurs.
    size_t first = CString::npos;
    for (std::u16string_view placeholder : kPlaceholders) {
        first = std::min(first, text.find(pattern(placeholder)));
    }
    return first;
}

}  // namespace

// A quoted placeholder is looked for first, even if a bare one stands earlier, so that no stray
// opening quote is left behind. Whatever follows the cut is dropped: app "%1" -x becomes app and a
// space.
CString CutAtPlaceholder(const CString& commandLine) {
    const size_t quoted = FirstOccurrence(commandLine, [](std::u16string_view placeholder) {
        return u"\"" + CString(placeholder) + u"\"";
    });
    if (quoted != CString::npos) {
        return commandLine.substr(0, quoted);
    }
    const size_t bare = FirstOccurrence(
        commandLine, [](std::u16string_view placeholder) { return CString(placeholder); });
    return bare != CString::npos ? commandLine.substr(0, bare) : commandLine;
}

LONG ReadDefaultRegValue(HKEY hKey, CString& text) {
    WCHAR value[kRegValueChars] = {};
    // The size is in bytes, not characters: 260 two-byte characters make 520.
    LONG cbValue = sizeof(value);
    const LONG status = RegQueryValueW(hKey, nullptr, value, &cbValue);
    if (status == ERROR_SUCCESS) {
        text = value;
    }
    RegCloseKey(hKey);
    return status;
}

int OpenLink(const CString& address) {
    const auto shellResult = static_cast<int>(
        ShellExecuteW(nullptr, u"open", address.c_str(), nullptr, nullptr, SW_SHOW));
    if (static_cast<UINT>(shellResult) > 32) {
        return shellResult;
    }

    HKEY hKey = nullptr;
    CString key;  // the file-type name, then the key path, then the command line
    // hKey can be reused below because ReadDefaultRegValue closes it even when the read fails. If
    // a lookup fails, the caller gets the shell's original error.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u".htm", 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS ||
        ReadDefaultRegValue(hKey, key) != ERROR_SUCCESS) {
        return shellResult;
    }
    // A file type named htmlfile gives htmlfile\shell\open\command.
    key += kOpenCommandKey;
    if (key.size() >= kCommandLineChars ||
        RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS ||
        ReadDefaultRegValue(hKey, key) != ERROR_SUCCESS) {
        return shellResult;
    }

    const CString command = CutAtPlaceholder(key);
    // The command line with " " and the address must fit its buffer; one that would not is
    // refused rather than cut short.
    if (command.size() + 1 + address.size() >= kCommandLineChars) {
        // With a command of 10 characters, an address of 508 still fits (519), while one of 509
        // reaches 520 and is refused.
        return static_cast<int>(SE_ERR_OOM);
    }
    // The address goes to the program as one argument of its own, never through a shell.
    return static_cast<int>(WinExecWithArgument(command.c_str(), address.c_str(), SW_SHOW));
}

CString OpenErrorText(int code) {
    CString text = u"Unable to open hyperlink:\n\n";
    for (const OpenError& error : kOpenErrors) {
        if (error.code == code) {
            return text + CString(error.text);
        }
    }
    // Code 4, for instance, has no row and gives "Unknown Error (4) occurred."
    const std::string unknown = "Unknown Error (" + std::to_string(code) + ") occurred.";
    return text + CString(unknown.begin(), unknown.end());
}

void ShowOpenError(int code) {
    AfxMessageBox(OpenErrorText(code).c_str(), MB_ICONEXCLAMATION);
}
