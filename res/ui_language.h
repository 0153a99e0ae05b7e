#pragma once
// The user-interface languages the program's resources exist in.

namespace res {

enum class UiLanguage { English, Japanese };

}  // namespace res
