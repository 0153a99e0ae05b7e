#pragma once
// The program's string table in the user-interface language, and how that language is chosen.

#include <optional>
#include <string_view>

#include "platform/runtime/framework_types.h"
#include "platform/runtime/ui_language.h"

// String `nID` of the registered string table in the user-interface language; empty when there
// is none.
CString LoadString(UINT nID);

namespace platform {

// The program's string tables: string `id` in `language`, nothing when there is no such string.
using StringTableLookup = std::optional<std::u16string_view> (*)(unsigned id, UiLanguage language);

// Hands the layer the program's string tables; done once at start-up, before the user interface
// runs. Until then every string is empty.
void RegisterStringTables(StringTableLookup lookup);

// The language the session's locale asks for: the first of LANGUAGE (its first non-empty
// colon-separated entry), LC_ALL, LC_MESSAGES and LANG that is set and not empty decides;
// Japanese when it names Japanese ("ja", "ja_JP.UTF-8", "japanese", ...), English otherwise.
// Null arguments count as unset.
UiLanguage UiLanguageFromLocale(const char* language, const char* lcAll, const char* lcMessages,
                                const char* lang);

// The language in use: the one SetUiLanguage chose, else the process environment's.
UiLanguage CurrentUiLanguage();
void SetUiLanguage(UiLanguage language);

}  // namespace platform
