#pragma once
// The program's string table in each user-interface language.

#include <optional>
#include <string_view>

#include "platform/runtime/ui_language.h"

namespace res {

// String `id` in `language`; nothing when the table has no such string.
std::optional<std::u16string_view> FindString(unsigned id, platform::UiLanguage language);

}  // namespace res
