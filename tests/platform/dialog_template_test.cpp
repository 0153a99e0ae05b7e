// The control panel's template built in both languages: ids, texts, kinds and positions, with
// dialog units converted by the dialog font's base units.

#include <gtest/gtest.h>

#include <QFont>
#include <QGroupBox>
#include <QWidget>

#include "panel_dialog.h"
#include "platform/dialogs/dialog_font.h"
#include "platform/dialogs/dialog_units.h"
#include "platform/runtime/string_resources.h"

namespace {

// Opens the control panel and compares what was built with a table of expected controls. The panel
// tests run once for each language: the fixture selects the language before the dialog is created,
// and the callback given to RunModal inspects the controls while they exist. Expected places are
// kept in dialog units and converted with base units measured from the dialog's own font, so they
// follow whatever font is in use. Separate tests check the unit arithmetic, the font and the
// string table on which those comparisons rest.
struct ExpectedControl {
    int id;
    bool holdsText;  // a label or check box, which may widen to fit its text
    const char16_t* english;
    const char16_t* japanese;
    int x, y, w, h;
    int japaneseX, japaneseW;  // where the Japanese layout differs; -1 when it does not
};

// The panel's controls with their ids, texts and places in dialog units.
const ExpectedControl kControls[] = {
    {IDOK, false, u"&Start", u"開始", 266, 6, 50, 14, -1, -1},
    {IDCANCEL, false, u"&Close", u"閉じる", 266, 24, 50, 14, -1, -1},
    {IDC_IMAGE, true, u"Image", u"イメージ画像", 10, 11, 49, 9, -1, -1},
    {IDC_DEPTH, true, u"Depth", u"深度画像", 71, 12, 48, 9, -1, -1},
    {IDC_TRANSPARENCY, false, u"", u"", 56, 40, 59, 22, 37, 83},
    {IDC_LABELING, true, u"Labeling", u"ラベル付け", 124, 28, 48, 9, -1, -1},
    {IDC_SKELETON, true, u"Skelton", u"スケルトン", 124, 40, 48, 9, -1, -1},
    {IDC_ROCK_PAPER_SCISSORS, true, u"Rock Paper Scissors", u"じゃんけん", 185, 20, 72, 9, -1, 48},
    {IDC_REVEAL, true, u"TREVASI", u"トレヴァシ", 185, 33, 66, 9, -1, -1},
    {IDC_FPS, false, u"", u"", 230, 51, 24, 12, -1, -1},
};

}  // namespace

namespace platform {
// Placed in the enum's own namespace because GoogleTest finds PrintTo by argument-dependent
// lookup; inside the unnamed namespace it would not be found for this type.
void PrintTo(UiLanguage language, std::ostream* out) {
    *out << (language == UiLanguage::Japanese ? "Japanese" : "English");
}
}  // namespace platform

namespace {

// The language is one setting shared by the whole program. It has to be chosen before a dialog is
// built, since the texts and the layout depend on it.
class PanelTemplateTest : public testing::TestWithParam<platform::UiLanguage> {
protected:
    void SetUp() override { platform::SetUiLanguage(GetParam()); }
    // Puts English back so that tests which set no language do not inherit the last parameter.
    void TearDown() override { platform::SetUiLanguage(platform::UiLanguage::English); }
    bool Japanese() const { return GetParam() == platform::UiLanguage::Japanese; }
};

TEST(DialogUnitsTest, ConvertsEachCoordinateWithRounding) {
    // With base units of 6 by 13, horizontal values are multiplied by 6 and divided by 4, vertical
    // ones multiplied by 13 and divided by 8.
    const platform::DialogBaseUnits units{6, 13};
    // 266 * 6 / 4 = 399; 6 * 13 / 8 = 9.75 -> 10; 50 * 6 / 4 = 75; 14 * 13 / 8 = 22.75 -> 23.
    const RECT start = platform::DialogUnitsToPixels(266, 6, 50, 14, units);
    EXPECT_EQ(start.left, 399);
    EXPECT_EQ(start.top, 10);
    EXPECT_EQ(start.right, 399 + 75);
    EXPECT_EQ(start.bottom, 10 + 23);
    // Halves round away from zero: 13 * 6 / 4 = 19.5 -> 20, 4 * 13 / 8 = 6.5 -> 7.
    const RECT edit = platform::DialogUnitsToPixels(13, 4, 0, 0, units);
    EXPECT_EQ(edit.left, 20);
    EXPECT_EQ(edit.top, 7);
    // -78 / 4 is -19.5, and the half goes away from zero to -20, not up to -19.
    EXPECT_EQ(platform::MulDiv(-13, 6, 4), -20);
    // A zero divisor gives -1 as the error result instead of a division fault.
    EXPECT_EQ(platform::MulDiv(1, 1, 0), -1);
}

TEST(DialogUnitsTest, BaseUnitsComeFromTheFontsLetters) {
    const QFont font = platform::DialogFont(u"MS UI Gothic", 9);
    const platform::DialogBaseUnits units = platform::BaseUnitsOf(font);
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // This is the average width of the 52 letters, rounded. Dividing by 26 gives twice the
    // average, and adding 1 before halving rounds it: a total of 310 gives 11, then 12 / 2 = 6.
    EXPECT_EQ(units.cx, (letters / 26 + 1) / 2);
    EXPECT_EQ(units.cy, metrics.height());
    // The comparisons above use metrics of the same font, so they would also agree on a font with
    // collapsed metrics; these floors rule that out.
    EXPECT_GT(units.cx, 2);
    EXPECT_GT(units.cy, 8);
}

TEST(DialogFontTest, JapaneseTextHasAJapaneseFont) {
    const QFont font = platform::DialogFont(u"MS UI Gothic", 9);
    const QFontMetrics metrics(font);
    for (QChar c : QStringLiteral("開始閉じるトレヴァシ透過度")) {
        // One QChar is a whole character here, because none of these characters needs a surrogate
        // pair.
        EXPECT_TRUE(metrics.inFontUcs4(c.unicode()))
            << "no glyph for U+" << std::hex << static_cast<int>(c.unicode());
    }
}

TEST_P(PanelTemplateTest, ControlsHaveTheirIdsTextsAndPlaces) {
    RecordingDialog dialog;
    RunModal(dialog, [this](HWND hwnd) {
        QWidget* widget = platform::WidgetOf(hwnd);
        ASSERT_NE(widget, nullptr);
        // Taken from the font the dialog really uses, so the expected pixels are not tied to one
        // machine's fonts.
        const platform::DialogBaseUnits units = platform::BaseUnitsOf(widget->font());
        // One unit more than the text length leaves room for the terminator, which the resize then
        // cuts off.
        CString caption(GetWindowTextLengthW(hwnd) + 1, u'\0');
        caption.resize(GetWindowTextW(hwnd, caption.data(), static_cast<int>(caption.size())));
        EXPECT_EQ(caption, Japanese() ? u"トレヴァシ" : u"Trevasi");
        // The panel is 323 by 69 dialog units. With base units of 6 by 13 that is 484.5, rounded
        // to 485, by 112.125, rounded to 112.
        EXPECT_EQ(widget->width(), platform::MulDiv(323, units.cx, 4));
        EXPECT_EQ(widget->height(), platform::MulDiv(69, units.cy, 8));

        for (const ExpectedControl& control : kControls) {
            // Adds the control's id to failure messages, which would otherwise not tell which row
            // of the table failed.
            SCOPED_TRACE(control.id);
            HWND item = GetDlgItem(hwnd, control.id);
            // On failure this leaves the callback, so the remaining rows are not checked for this
            // language.
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(GetDlgCtrlID(item), control.id);
            CString text(GetWindowTextLengthW(item) + 1, u'\0');
            text.resize(GetWindowTextW(item, text.data(), static_cast<int>(text.size())));
            EXPECT_EQ(text, Japanese() ? control.japanese : control.english);

            // A value of -1 falls back to the shared layout. The transparency slider moves from x
            // 56 to 37 and widens from 59 to 83 in Japanese, while the Rock Paper Scissors box
            // keeps x 185 and only narrows from 72 to 48.
            const int x = Japanese() && control.japaneseX >= 0 ? control.japaneseX : control.x;
            const int w = Japanese() && control.japaneseW >= 0 ? control.japaneseW : control.w;
            const RECT expected = platform::DialogUnitsToPixels(x, control.y, w, control.h, units);
            const QRect actual = platform::WidgetOf(item)->geometry();
            EXPECT_EQ(actual.x(), expected.left);
            EXPECT_EQ(actual.y(), expected.top);
            if (control.holdsText) {
                // Such a control may be wider than the template says, by an amount that depends on
                // the font, so only the lower bound is fixed. The overlap test below limits how
                // far it can grow.
                EXPECT_GE(actual.width(), expected.right - expected.left);
            } else {
                EXPECT_EQ(actual.width(), expected.right - expected.left);
            }
            EXPECT_EQ(actual.height(), expected.bottom - expected.top);
        }
    });
}

TEST_P(PanelTemplateTest, TextsThatWouldBeCutWidenOnlyIntoFreeRoom) {
    RecordingDialog dialog;
    RunModal(dialog, [](HWND hwnd) {
        std::vector<QWidget*> controls;
        for (QWidget* child : platform::WidgetOf(hwnd)->findChildren<QWidget*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            // A group box is meant to lie around other controls, so overlapping it is no sign of a
            // text that grew too far.
            if (qobject_cast<QGroupBox*>(child) == nullptr) {
                controls.push_back(child);
            }
        }
        // The same six controls that kControls marks as holding text.
        for (int id : {IDC_IMAGE, IDC_DEPTH, IDC_LABELING, IDC_SKELETON, IDC_ROCK_PAPER_SCISSORS,
                       IDC_REVEAL}) {
            QWidget* box = platform::WidgetOf(GetDlgItem(hwnd, id));
            for (QWidget* other : controls) {
                if (other != box) {
                    // QRect counts whole pixels, so controls that merely touch do not intersect;
                    // one shared column of pixels is enough to fail.
                    EXPECT_FALSE(other->geometry().intersects(box->geometry())) << id;
                }
            }
            EXPECT_LE(box->geometry().right(), platform::WidgetOf(hwnd)->width());
        }
    });
}

TEST_P(PanelTemplateTest, ControlsAreOfTheirKindsWithTheirStyles) {
    RecordingDialog dialog;
    RunModal(dialog, [&dialog](HWND hwnd) {
        // dynamic_cast looks at the object's real class, so a control wrapped as the wrong kind
        // gives null and fails here.
        EXPECT_NE(dynamic_cast<CButton*>(dialog.GetDlgItem(IDOK)), nullptr);
        EXPECT_NE(dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_REVEAL)), nullptr);
        EXPECT_NE(dynamic_cast<CEdit*>(dialog.GetDlgItem(IDC_IMAGE_VALUE)), nullptr);
        EXPECT_NE(dynamic_cast<CEdit*>(dialog.GetDlgItem(IDC_FPS)), nullptr);
        EXPECT_NE(dynamic_cast<CSliderCtrl*>(dialog.GetDlgItem(IDC_TRANSPARENCY)), nullptr);
        EXPECT_NE(dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_EFFECT)), nullptr);
        // The buddy check relies on the id of a spin being one above the id of its edit.
        for (int spinId : {IDC_IMAGE_SPIN, IDC_DEPTH_SPIN}) {
            auto* spin = dynamic_cast<CSpinButtonCtrl*>(dialog.GetDlgItem(spinId));
            ASSERT_NE(spin, nullptr);
            // Each up-down control takes the edit before it as its buddy.
            EXPECT_EQ(spin->GetBuddy(), dialog.GetDlgItem(spinId - 1));
        }
        // The control has to be read-only, limited to digits and without a border; the edit tests
        // of the dialog depend on the first two.
        const LONG fpsStyle = GetWindowLongW(GetDlgItem(hwnd, IDC_FPS), GWL_STYLE);
        EXPECT_TRUE(fpsStyle & ES_READONLY);
        EXPECT_TRUE(fpsStyle & ES_NUMBER);
        EXPECT_FALSE(fpsStyle & WS_BORDER);
        EXPECT_TRUE(GetWindowLongW(GetDlgItem(hwnd, IDC_IMAGE_VALUE), GWL_STYLE) & WS_BORDER);
        // The kind of a button is a number stored in the low style bits, not a single flag, so it
        // is masked out and compared as a whole.
        EXPECT_EQ(GetWindowLongW(GetDlgItem(hwnd, IDOK), GWL_STYLE) & BS_TYPEMASK,
                  static_cast<LONG>(BS_DEFPUSHBUTTON));
        EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & WS_SYSMENU);
        EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    });
}

TEST_P(PanelTemplateTest, SpinSitsAgainstTheRightEdgeOfItsBuddy) {
    RecordingDialog dialog;
    RunModal(dialog, [](HWND hwnd) {
        const QRect edit = platform::WidgetOf(GetDlgItem(hwnd, IDC_DEPTH_VALUE))->geometry();
        const QRect spin = platform::WidgetOf(GetDlgItem(hwnd, IDC_DEPTH_SPIN))->geometry();
        const platform::DialogBaseUnits units =
            platform::BaseUnitsOf(platform::WidgetOf(hwnd)->font());
        // The depth edit's place in the template, before the spin took its share. With base units
        // of 6 by 13 the left edge is 103.5, rounded to 104, the width is 42 and the right edge is
        // 146.
        const RECT templateEdit = platform::DialogUnitsToPixels(69, 23, 28, 14, units);
        // QRect::right() is the last column inside the rectangle, while RECT::right is the first
        // one outside it, hence the 1.
        EXPECT_EQ(spin.right() + 1, templateEdit.right);
        // The edit gives up the width the spin takes: the two meet without a gap or an overlap,
        // and together they end where the edit alone would have.
        EXPECT_EQ(edit.right() + 1, spin.left());
        EXPECT_EQ(spin.top(), edit.top());
        EXPECT_EQ(spin.height(), edit.height());
    });
}

// The next control the Tab key reaches.
QWidget* NextTabStop(QWidget* widget) {
    // Qt's focus chain is a ring, so coming back to the starting widget means that no other tab
    // stop exists.
    for (QWidget* next = widget->nextInFocusChain(); next != widget;
         next = next->nextInFocusChain()) {
        // Tests the tab bit alone, so policies that combine it with click or wheel focus count as
        // well.
        if (next->focusPolicy() & Qt::TabFocus) {
            return next;
        }
    }
    // The caller compares this with the expected widget, so a missing tab stop shows up as a
    // failed comparison.
    return nullptr;
}

TEST_P(PanelTemplateTest, TabOrderFollowsTheTemplate) {
    RecordingDialog dialog;
    RunModal(dialog, [](HWND hwnd) {
        // OnInitDialog returned TRUE: the first tab stop has the focus.
        QWidget* first = platform::WidgetOf(GetDlgItem(hwnd, IDOK));
        EXPECT_EQ(platform::WidgetOf(hwnd)->focusWidget(), first);
        // The first button stands at both ends so that the last step also checks the way round
        // from the frame rate edit. Controls missing from the list, such as the spins, must not be
        // tab stops, because NextTabStop would return them in place of the expected one.
        const int order[] = {IDOK,
                             IDCANCEL,
                             IDC_IMAGE,
                             IDC_IMAGE_VALUE,
                             IDC_DEPTH,
                             IDC_DEPTH_VALUE,
                             IDC_TRANSPARENCY,
                             IDC_EFFECT,
                             IDC_LABELING,
                             IDC_SKELETON,
                             IDC_ROCK_PAPER_SCISSORS,
                             IDC_REVEAL,
                             IDC_FPS,
                             IDOK};
        // Compares neighbours, so the 14 entries give 13 steps; the i + 1 in the condition keeps
        // the second index inside the array.
        for (size_t i = 0; i + 1 < std::size(order); ++i) {
            EXPECT_EQ(NextTabStop(platform::WidgetOf(GetDlgItem(hwnd, order[i]))),
                      platform::WidgetOf(GetDlgItem(hwnd, order[i + 1])))
                << "after " << order[i];
        }
    });
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, PanelTemplateTest,
                         testing::Values(platform::UiLanguage::English,
                                         platform::UiLanguage::Japanese),
                         [](const auto& info) {
                             // The returned word ends the test's name, where GoogleTest would
                             // otherwise put the parameter's index.
                             return info.param == platform::UiLanguage::Japanese ? "Japanese"
                                                                                 : "English";
                         });

// Uses no fixture, because one test needs both languages and switches between them itself.
TEST(StringTableTest, StringsInBothLanguages) {
    struct Row {
        int id;
        const char16_t* english;
        const char16_t* japanese;
    };
    const Row rows[] = {
        {IDS_ABOUT_ITEM, u"&About Saltiro...", u"バージョン情報 Saltiro(&A)..."},
        {IDS_INIT_FAILED, u"Failed to initialize Kinect", u"Kinectの初期化に失敗しました。"},
        {IDS_START, u"&Start", u"開始"},
        {IDS_STOP, u"&Stop", u"停止"},
        {IDS_EFFECT_NONE, u"None", u"なし"},
        {IDS_EFFECT_DIFF, u"Diff", u"差分"},
        {IDS_EFFECT_LAPLACIAN, u"Laplacian", u"ラプラシアン"},
    };
    // Changing the language twice per row shows that LoadString follows the setting at the time of
    // the call and does not hold on to an earlier text.
    for (const Row& row : rows) {
        platform::SetUiLanguage(platform::UiLanguage::English);
        EXPECT_EQ(LoadString(row.id), row.english);
        platform::SetUiLanguage(platform::UiLanguage::Japanese);
        EXPECT_EQ(LoadString(row.id), row.japanese);
    }
    EXPECT_EQ(LoadString(108), u"");  // no such string: an empty text
    // The checks above do not stop the test when they fail, so the language is put back even then.
    platform::SetUiLanguage(platform::UiLanguage::English);
}

}  // namespace
