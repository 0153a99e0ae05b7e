// The causes of a failed Start in the string table: the English text is the sensor's own (the
// standard error's line), and the Japanese one fills the same fields.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/runtime/text.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "sensor/setup_cause.h"

namespace {

std::set<std::string> FieldsOf(const std::string& text) {
    std::set<std::string> fields;
    static const std::regex field("%[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), field);
         it != std::sregex_iterator(); ++it) {
        fields.insert(it->str());
    }
    return fields;
}

TEST(SetupCauseText, EveryKindHasBothLanguagesWithTheSameFields) {
    for (int nKind = 1; nKind < static_cast<int>(SetupCauseKind::Count); ++nKind) {
        SCOPED_TRACE(nKind);
        const std::string english = EnglishCauseTemplate(static_cast<SetupCauseKind>(nKind));
        ASSERT_FALSE(english.empty());
        const auto tableEnglish =
            res::FindString(IDS_SETUP_CAUSE_FIRST + nKind, platform::UiLanguage::English);
        const auto tableJapanese =
            res::FindString(IDS_SETUP_CAUSE_FIRST + nKind, platform::UiLanguage::Japanese);
        ASSERT_TRUE(tableEnglish && tableJapanese);
        EXPECT_EQ(platform::Utf8FromWide(*tableEnglish), english);
        EXPECT_EQ(FieldsOf(platform::Utf8FromWide(*tableJapanese)), FieldsOf(english));
    }
}

TEST(SetupCauseText, FillsEachFieldOnce) {
    EXPECT_EQ(FillCauseTemplate<std::string>("%2 then %1, %10 %1",
                                             {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j%1"}),
              "b then a, j%1 a");
    EXPECT_EQ(FillCauseTemplate<std::string>("%1 and %2", {"x"}), "x and %2");
    EXPECT_EQ(EnglishCauseLine({SetupCauseKind::RecordingMissing, {"/t/a.oni"}}),
              "The recording /t/a.oni is not there (or cannot be read)");
    EXPECT_EQ(EnglishCauseLine({}), "");
}

}  // namespace
