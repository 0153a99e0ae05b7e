#include "base/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Escape {
    std::string text;
    std::string shown;
};

class PrintableTextOf : public ::testing::TestWithParam<Escape> {};

TEST_P(PrintableTextOf, EscapesWhatATerminalActsOn) {
    EXPECT_EQ(base::PrintableText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, PrintableTextOf,
    ::testing::Values(Escape{"plain name.bmp", "plain name.bmp"}, Escape{"s\nsor", "s\\nsor"},
                      Escape{"a\r\tb", "a\\r\\tb"}, Escape{"a\x1b[2Jb", "a\\u001b[2Jb"},
                      Escape{std::string("nul\0end", 7), "nul\\u0000end"},
                      Escape{"del\x7f", "del\\u007f"},
                      // A literal backslash stays distinguishable from an escape.
                      Escape{"back\\nslash", "back\\\\nslash"},
                      // Printable UTF-8 is kept; C1 controls (here CSI) are escaped.
                      Escape{"顔 café", "顔 café"},
                      Escape{"\xc2\x9b"
                             "2J",
                             "\\u009b2J"},
                      // Bytes that are not UTF-8: lone, cut short, overlong, a surrogate.
                      Escape{"a\xff", "a\\xff"}, Escape{"\xe9t\xe9", "\\xe9t\\xe9"},
                      Escape{"\xc0\xaf", "\\xc0\\xaf"}, Escape{"\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      Escape{"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}));

TEST(PrintableText, KeepsTheBackslashesOfJsonTextWhenAsked) {
    EXPECT_EQ(base::PrintableText(R"("a\n\\b)"
                                  "\x7f\"",
                                  base::Backslashes::Keep),
              R"("a\n\\b\u007f")");
}

TEST(PrintableLines, KeepTheirBreaksAndNothingElseRaw) {
    EXPECT_EQ(base::PrintableLines("one\ntwo\x1b[0m\n\nend\r\n"), "one\ntwo\\u001b[0m\n\nend\\r\n");
    EXPECT_EQ(base::PrintableLines(""), "");
}

TEST(ShortPrintableText, CutsOnlyBetweenWholeCharactersAndEscapes) {
    EXPECT_EQ(base::ShortPrintableText("short", 10), "short");
    EXPECT_EQ(base::ShortPrintableText("exactly10!", 10), "exactly10!");
    EXPECT_EQ(base::ShortPrintableText("one more than 10", 10), "one mor...");
    // The escape that would straddle the cut is left out whole.
    EXPECT_EQ(base::ShortPrintableText("abcde\x1b[2J", 10), "abcde...");
    EXPECT_EQ(base::ShortPrintableText("abcd\\\\\\\\", 10), "abcd\\\\...");
    // So is a character of several bytes.
    EXPECT_EQ(base::ShortPrintableText("abcde顔顔", 10), "abcde...");
    // A text of any length is looked at only as far as it can be shown.
    const std::string huge(1 << 20, '\n');
    std::string shown;
    for (int i = 0; i < 18; ++i) {
        shown += "\\n";
    }
    EXPECT_EQ(base::ShortPrintableText(huge, 40), shown + "...");
}

}  // namespace
