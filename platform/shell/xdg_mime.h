#pragma once
// The desktop's default applications (XDG MIME associations) and their desktop entries.
// Reads only; the locations come from the XDG base-directory variables of the environment
// (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CURRENT_DESKTOP, HOME)
// at every call.

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The mimeapps.list files in the order they are consulted: for the user's configuration
// folder, the system configuration folders, the user's data folder and the system data
// folders ("applications/" inside the data folders), the desktop's own
// "<desktop>-mimeapps.list" before the common one.
std::vector<std::string> MimeAppsListPaths();

// The path of a desktop entry (an id such as "firefox-esr.desktop") in the applications
// folders of the data folders; nothing when none holds it.
std::optional<std::string> DesktopEntryPath(const std::string& desktopId);

// The first installed application that a [Default Applications] entry names for `mimeType`,
// along the files of MimeAppsListPaths; nothing when there is none.
std::optional<std::string> DefaultApplicationFor(const std::string& mimeType);

// The Exec value of a desktop entry file's [Desktop Entry] group, with the file format's
// escapes (\s \n \t \r \\) resolved; nothing without one.
std::optional<std::u16string> DesktopEntryExec(const std::string& path);

}  // namespace platform
