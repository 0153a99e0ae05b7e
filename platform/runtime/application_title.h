#pragma once
// The application's title: the caption of its message boxes and its name on the desktop.

namespace platform {

inline constexpr char16_t kApplicationTitle[] = u"Saltiro";

}  // namespace platform
