#pragma once
// The user-interface languages the program's resources exist in.

namespace platform {

enum class UiLanguage { English, Japanese };

}  // namespace platform
