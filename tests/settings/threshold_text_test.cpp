/*
 * Checks how ParseThresholdText turns typed text into a number, from one table of texts and
 * expected values.
 */
#include "app/threshold_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ParseCase {
    std::u16string text;
    int expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"';
    for (char16_t ch : c.text) {
        if (ch >= 0x20 && ch < 0x7f) {
            *os << static_cast<char>(ch);
        } else {
            *os << "\\u" << std::hex << static_cast<int>(ch) << std::dec;
        }
    }
    *os << '"';
}

class ParseThresholdTextTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseThresholdTextTest, ReadsTheLeadingNumber) {
    EXPECT_EQ(ParseThresholdText(GetParam().text), GetParam().expected);
}

// Values beyond an int are expected at its nearest limit: 2147483648 gives 2147483647. The lower
// limit is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseThresholdTextTest,
    testing::Values(ParseCase{u"", 0}, ParseCase{u"abc", 0}, ParseCase{u"-5", -5},
                    ParseCase{u"+7", 7}, ParseCase{u"300", 300}, ParseCase{u"12abc", 12},
                    ParseCase{u"0200", 200}, ParseCase{u"  \t\r\n42", 42}, ParseCase{u"4 2", 4},
                    ParseCase{u"-", 0}, ParseCase{u"+-3", 0}, ParseCase{u"--3", 0},
                    ParseCase{u"- 3", 0}, ParseCase{u"x12", 0},
                    ParseCase{u"\u00e912", 0},      // a non-ASCII letter is no blank
                    ParseCase{u"\uff11\uff12", 0},  // full-width digits are not digits
                    ParseCase{u"2147483647", 2147483647}, ParseCase{u"2147483648", 2147483647},
                    ParseCase{u"-2147483648", -2147483647 - 1},
                    ParseCase{u"-2147483649", -2147483647 - 1},
                    ParseCase{u"99999999999999999999999999", 2147483647},
                    ParseCase{u"-99999999999999999999999999", -2147483647 - 1},
                    ParseCase{u"000000000000000000000000255", 255}));

}  // namespace
