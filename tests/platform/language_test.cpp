// The user-interface language from the session's locale variables.

#include <gtest/gtest.h>

#include "platform/runtime/string_resources.h"

namespace {

// Feeds UiLanguageFromLocale four locale strings per row and compares the language it picks with
// the expected one. The suite at the end hands the rows to the parameterized fixture, whose one
// test passes the strings on in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG. A null pointer
// stands for an unset variable.
struct LocaleCase {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    platform::UiLanguage expected;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of LocaleCase. Null is replaced first because streaming a null char pointer is undefined.
void PrintTo(const LocaleCase& c, std::ostream* out) {
    auto show = [out](const char* name, const char* value) {
        *out << name << "=" << (value != nullptr ? value : "(unset)") << " ";
    };
    show("LANGUAGE", c.language);
    show("LC_ALL", c.lcAll);
    show("LC_MESSAGES", c.lcMessages);
    show("LANG", c.lang);
}

class LocaleTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTest, FirstSetVariableDecides) {
    const LocaleCase& c = GetParam();
    EXPECT_EQ(platform::UiLanguageFromLocale(c.language, c.lcAll, c.lcMessages, c.lang),
              c.expected);
}

constexpr auto J = platform::UiLanguage::Japanese;
constexpr auto E = platform::UiLanguage::English;

// Rows with several values pin the precedence: LC_ALL "en_GB.UTF-8" beats two Japanese values
// after it. "jam_JM" gives English although it begins with "ja".
INSTANTIATE_TEST_SUITE_P(
    Variables, LocaleTest,
    testing::Values(LocaleCase{nullptr, nullptr, nullptr, nullptr, E},
                    LocaleCase{nullptr, nullptr, nullptr, "ja_JP.UTF-8", J},
                    LocaleCase{nullptr, nullptr, nullptr, "ja", J},
                    LocaleCase{nullptr, nullptr, nullptr, "japanese", J},
                    LocaleCase{nullptr, nullptr, nullptr, "jam_JM", E},
                    LocaleCase{nullptr, nullptr, nullptr, "en_US.UTF-8", E},
                    LocaleCase{nullptr, nullptr, nullptr, "C", E},
                    LocaleCase{nullptr, nullptr, "ja_JP.eucJP", "en_US.UTF-8", J},
                    LocaleCase{nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", E},
                    LocaleCase{nullptr, "", "", "ja_JP.UTF-8", J},  // empty counts as unset
                    LocaleCase{"ja:en", "en_US.UTF-8", nullptr, nullptr, J},
                    LocaleCase{"en:ja", nullptr, nullptr, "ja_JP.UTF-8", E},
                    LocaleCase{":ja_JP", nullptr, nullptr, "en_US", J},
                    LocaleCase{"", nullptr, nullptr, "ja_JP.UTF-8", J}));

}  // namespace
