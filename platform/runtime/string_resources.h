#pragma once
// The program's string table in the user-interface language, and how that language is chosen.

#include "platform/runtime/framework_types.h"
#include "res/ui_language.h"

// String `nID` of the string table; empty when there is none.
CString LoadString(UINT nID);

namespace platform {

// The language the session's locale asks for: the first of LANGUAGE (its first non-empty
// colon-separated entry), LC_ALL, LC_MESSAGES and LANG that is set and not empty decides;
// Japanese when it names Japanese ("ja", "ja_JP.UTF-8", "japanese", ...), English otherwise.
// Null arguments count as unset.
res::UiLanguage UiLanguageFromLocale(const char* language, const char* lcAll,
                                     const char* lcMessages, const char* lang);

// The language in use: the one SetUiLanguage chose, else the process environment's.
res::UiLanguage CurrentUiLanguage();
void SetUiLanguage(res::UiLanguage language);

}  // namespace platform
