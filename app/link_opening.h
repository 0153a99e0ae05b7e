#pragma once
// Opening a link's target in the user's web browser: the desktop's opener first, then the
// command of the application that opens ".htm" files, and the message that explains a failure.
// User-interface thread.

#include "platform/framework.h"
#include "platform/shell/registry.h"

// Above 32: the target was opened. 32 or less: the error code of the opener or of the start of
// the ".htm" application (see ShowOpenError).
int OpenLink(const CString& address);

// Reads the default value of an open key into `text` (at most kRegValueChars - 1 characters),
// closes the key in every case, and returns the status of the read (ERROR_SUCCESS). On a failed
// read `text` is left as it was.
LONG ReadDefaultRegValue(HKEY hKey, CString& text);

// The message box of a failed OpenLink: "Unable to open hyperlink:", an empty line and the
// text for the code, with an exclamation-mark icon.
void ShowOpenError(int code);
// The text for the code, as ShowOpenError shows it.
CString OpenErrorText(int code);

// The ".htm" application's command line cut where the target is to go: at the opening quote
// of a quoted placeholder, else at the percent sign of a bare one, else whole. Placeholders are
// "%1" and a desktop entry's field codes %u %U %f %F.
CString CutAtPlaceholder(const CString& commandLine);

// Characters, terminator included, of the buffers of the fallback: the registry value, and the
// file-type name, then key path, then command line.
inline constexpr int kRegValueChars = 260;
inline constexpr int kCommandLineChars = 520;
