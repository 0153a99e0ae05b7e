// The layer knows no dialog template and no string of its own: it builds and loads what the
// program registered at start-up, and nothing before that.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/dialogs/dialog_template.h"
#include "platform/framework.h"
#include "platform/testing/test_hooks.h"
#include "res/register_resources.h"
#include "res/resource.h"

namespace {

using platform::UiLanguage;

constexpr int kFixtureDialog = 700;
constexpr unsigned kFixtureString = 5;

constexpr platform::DialogItemTemplate kFixtureItems[] = {
    {IDOK, platform::ControlClass::Button, u"OK",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 10, 50, 14},
};
constexpr platform::DialogTemplate kFixture{kFixtureDialog,
                                            DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION,
                                            0,
                                            100,
                                            40,
                                            u"Fixture",
                                            u"MS UI Gothic",
                                            9,
                                            kFixtureItems};

const platform::DialogTemplate* FixtureTemplates(int id, UiLanguage) {
    return id == kFixtureDialog ? &kFixture : nullptr;
}

std::optional<std::u16string_view> FixtureStrings(unsigned id, UiLanguage language) {
    if (id != kFixtureString) {
        return std::nullopt;
    }
    return language == UiLanguage::Japanese ? u"五" : u"five";
}

// Runs `dialog` modally; inside its loop, records whether it has its OK button, then ends it.
INT_PTR RunAndEnd(CDialog& dialog, bool* hasOkButton) {
    platform::RunOnUiThread([&dialog, hasOkButton] {
        *hasOkButton = GetDlgItem(dialog.GetSafeHwnd(), IDOK) != nullptr;
        dialog.EndDialog(IDOK);
    });
    return dialog.DoModal();
}

class ResourceRegistrationTest : public testing::Test {
protected:
    // The program's own resources come back after each test, as the test main registered them.
    void TearDown() override {
        res::RegisterResources();
        platform::SetUiLanguage(m_language);
    }

    UiLanguage m_language = platform::CurrentUiLanguage();
};

TEST_F(ResourceRegistrationTest, StringsComeFromTheRegisteredTablesInTheCurrentLanguage) {
    EXPECT_FALSE(LoadString(IDS_START).empty());

    platform::RegisterStringTables(&FixtureStrings);
    platform::SetUiLanguage(UiLanguage::English);
    EXPECT_EQ(LoadString(kFixtureString), u"five");
    platform::SetUiLanguage(UiLanguage::Japanese);
    EXPECT_EQ(LoadString(kFixtureString), u"五");
    EXPECT_TRUE(LoadString(IDS_START).empty());

    platform::RegisterStringTables(nullptr);
    EXPECT_TRUE(LoadString(kFixtureString).empty());
}

TEST_F(ResourceRegistrationTest, DialogsAreBuiltFromTheRegisteredTemplates) {
    platform::RegisterDialogTemplates(&FixtureTemplates);
    CDialog fixture(kFixtureDialog);
    bool hasOkButton = false;
    EXPECT_EQ(RunAndEnd(fixture, &hasOkButton), IDOK);
    EXPECT_TRUE(hasOkButton);
    // The program's panel is not among the registered templates any more.
    CDialog panel(IDD_CONTROL_PANEL);
    EXPECT_EQ(panel.DoModal(), -1);

    platform::RegisterDialogTemplates(nullptr);
    CDialog unregistered(kFixtureDialog);
    EXPECT_EQ(unregistered.DoModal(), -1);
}

}  // namespace
