/*
 * Fetches interface strings through a registered lookup function, in a language taken from the
 * environment on first need and then kept. LoadString passes that language to the lookup with each
 * request. Both settings are plain globals without a lock, so calls must not race with one
 * another.
 */
#include "platform/runtime/string_resources.h"

#include <cstdlib>

namespace {

std::optional<platform::UiLanguage> g_chosen;
platform::StringTableLookup g_stringTableLookup = nullptr;

bool IsSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// "ja", "ja_JP", "ja_JP.UTF-8", "ja@...", "japanese" (any case for the long name).
bool NamesJapanese(std::string_view locale) {
    if (locale.size() >= 2 && (locale[0] == 'j' || locale[0] == 'J') &&
        (locale[1] == 'a' || locale[1] == 'A')) {
        if (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@' ||
            locale[2] == '-') {
            return true;
        }
        // Only the first eight characters are compared, so "Japanese.eucJP" matches while "jav_ID"
        // does not.
        std::string lower(locale.substr(0, 8));
        for (char& c : lower) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        return lower == "japanese";
    }
    return false;
}

}  // namespace

CString LoadString(UINT nID) {
    if (g_stringTableLookup == nullptr) {
        return CString();
    }
    const auto text = g_stringTableLookup(nID, platform::CurrentUiLanguage());
    return text ? CString(*text) : CString();
}

namespace platform {

void RegisterStringTables(StringTableLookup lookup) {
    g_stringTableLookup = lookup;
}

UiLanguage UiLanguageFromLocale(const char* language, const char* lcAll, const char* lcMessages,
                                const char* lang) {
    std::string_view decisive;
    if (IsSet(language)) {
        std::string_view list(language);
        // Empty entries are skipped: ":ja:en" is decided by "ja". A list of nothing but colons
        // leaves `decisive` empty, and the variables below get their turn.
        while (!list.empty() && decisive.empty()) {
            const size_t colon = list.find(':');
            decisive = list.substr(0, colon);
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    // The order is the precedence; once a value has been taken, the later ones are ignored.
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (decisive.empty() && IsSet(value)) {
            decisive = value;
        }
    }
    return NamesJapanese(decisive) ? UiLanguage::Japanese : UiLanguage::English;
}

UiLanguage CurrentUiLanguage() {
    // The environment is read only while no language is set, so later changes to it have no
    // effect, whereas SetUiLanguage takes over at any time.
    if (!g_chosen) {
        g_chosen = UiLanguageFromLocale(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                        std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    }
    return *g_chosen;
}

void SetUiLanguage(UiLanguage language) {
    g_chosen = language;
}

}  // namespace platform
