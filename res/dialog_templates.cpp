// The control panel's dialog template (102) in English and Japanese. The About box's template
// (100) joins these with its own feature.

#include "res/dialog_templates.h"

#include <array>

#include "platform/windows/win_styles.h"
#include "res/resource.h"

namespace res {
namespace {

using platform::ControlClass;
using platform::DialogItemTemplate;
using platform::DialogTemplate;
using platform::UiLanguage;

// Every control below starts from these two flags, so each is visible once the dialog is.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kPushButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// The default button is the one that Enter presses.
constexpr uint32_t kDefaultButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
// The AUTO style flips the tick on a click without help from a handler.
constexpr uint32_t kCheckBox = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr uint32_t kThresholdEdit = kChild | WS_TABSTOP | WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL;
// UDS_AUTOBUDDY pairs the spin control with the control just before it, so each spin row must
// directly follow its edit row. UDS_SETBUDDYINT then writes the position into that edit.
constexpr uint32_t kSpin =
    kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
constexpr uint32_t kTrackbar = kChild | WS_TABSTOP | TBS_HORZ | TBS_BOTH | TBS_NOTICKS;
// The list offers fixed choices only; its text cannot be typed over.
constexpr uint32_t kDropDownList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Read-only, yet still a tab stop, so the value can be selected and copied.
constexpr uint32_t kFpsEdit =
    kChild | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL | ES_READONLY | ES_NUMBER;
constexpr uint32_t kLabel = kChild | SS_LEFT;
// A group box is a Button by class but only draws a frame and caption, so it gets no tab stop.
constexpr uint32_t kGroupBox = kChild | BS_GROUPBOX;

// DS_SETFONT makes the template's font name and point size count. WS_SYSMENU is needed for
// GetSystemMenu to return a menu.
constexpr uint32_t kPanelStyle =
    DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;

using C = ControlClass;

// The last four numbers of a row are x, y, width and height. The size 19 must match the rows: one
// too many does not compile, while one too few leaves a default-filled item at the end.
constexpr std::array<DialogItemTemplate, 19> kControlPanelEnglish{{
    {IDOK, C::Button, u"&Start", kDefaultButton, 0, 266, 6, 50, 14},
    {IDCANCEL, C::Button, u"&Close", kPushButton, 0, 266, 24, 50, 14},
    {IDC_IMAGE, C::Button, u"Image", kCheckBox, 0, 10, 11, 49, 9},
    {IDC_IMAGE_VALUE, C::Edit, u"", kThresholdEdit, 0, 13, 24, 28, 14},
    {IDC_IMAGE_SPIN, C::UpDown, u"", kSpin, 0, 42, 25, 12, 12},
    {IDC_DEPTH, C::Button, u"Depth", kCheckBox, 0, 71, 12, 48, 9},
    {IDC_DEPTH_VALUE, C::Edit, u"", kThresholdEdit, 0, 69, 23, 28, 14},
    {IDC_DEPTH_SPIN, C::UpDown, u"", kSpin, 0, 98, 25, 12, 12},
    {IDC_TRANSPARENCY, C::Trackbar, u"", kTrackbar, 0, 56, 40, 59, 22},
    {IDC_EFFECT, C::ComboBox, u"", kDropDownList, 0, 123, 11, 47, 51},
    {IDC_LABELING, C::Button, u"Labeling", kCheckBox, 0, 124, 28, 48, 9},
    {IDC_SKELETON, C::Button, u"Skelton", kCheckBox, 0, 124, 40, 48, 9},
    {IDC_ROCK_PAPER_SCISSORS, C::Button, u"Rock Paper Scissors", kCheckBox, 0, 185, 20, 72, 9},
    {IDC_REVEAL, C::Button, u"TREVASI", kCheckBox, 0, 185, 33, 66, 9},
    {IDC_FPS, C::Edit, u"", kFpsEdit, 0, 230, 51, 24, 12},
    {IDC_STATIC, C::Static, u"FPS:", kLabel, 0, 212, 51, 13, 10},
    {IDC_STATIC, C::Static, u"Transparency", kLabel, 0, 10, 43, 40, 8},
    {IDC_STATIC, C::Button, u"Output Effects", kGroupBox, 0, 7, 4, 171, 60},
    {IDC_STATIC, C::Button, u"Games", kGroupBox, 0, 179, 4, 83, 43},
}};

// Keep ids and order in step with the English table. The geometry differs where text lengths do:
// the transparency label is 22 wide instead of 40, so the trackbar starts at 37 instead of 56 and
// is 83 wide instead of 59.
constexpr std::array<DialogItemTemplate, 19> kControlPanelJapanese{{
    {IDOK, C::Button, u"開始", kDefaultButton, 0, 266, 6, 50, 14},
    {IDCANCEL, C::Button, u"閉じる", kPushButton, 0, 266, 24, 50, 14},
    {IDC_IMAGE, C::Button, u"イメージ画像", kCheckBox, 0, 10, 11, 49, 9},
    {IDC_IMAGE_VALUE, C::Edit, u"", kThresholdEdit, 0, 13, 24, 28, 14},
    {IDC_IMAGE_SPIN, C::UpDown, u"", kSpin, 0, 42, 25, 12, 12},
    {IDC_DEPTH, C::Button, u"深度画像", kCheckBox, 0, 71, 12, 48, 9},
    {IDC_DEPTH_VALUE, C::Edit, u"", kThresholdEdit, 0, 69, 23, 28, 14},
    {IDC_DEPTH_SPIN, C::UpDown, u"", kSpin, 0, 98, 25, 12, 12},
    {IDC_TRANSPARENCY, C::Trackbar, u"", kTrackbar, 0, 37, 40, 83, 22},
    {IDC_EFFECT, C::ComboBox, u"", kDropDownList, 0, 123, 11, 47, 51},
    {IDC_LABELING, C::Button, u"ラベル付け", kCheckBox, 0, 124, 28, 48, 9},
    {IDC_SKELETON, C::Button, u"スケルトン", kCheckBox, 0, 124, 40, 48, 9},
    {IDC_ROCK_PAPER_SCISSORS, C::Button, u"じゃんけん", kCheckBox, 0, 185, 20, 48, 9},
    {IDC_REVEAL, C::Button, u"トレヴァシ", kCheckBox, 0, 185, 33, 66, 9},
    {IDC_FPS, C::Edit, u"", kFpsEdit, 0, 230, 51, 24, 12},
    {IDC_STATIC, C::Static, u"FPS:", kLabel, 0, 212, 51, 13, 10},
    {IDC_STATIC, C::Static, u"透過度", kLabel, 0, 10, 43, 22, 8},
    {IDC_STATIC, C::Button, u"効果", kGroupBox, 0, 7, 4, 171, 60},
    {IDC_STATIC, C::Button, u"ゲーム", kGroupBox, 0, 179, 4, 83, 43},
}};

// FindDialogTemplate indexes this by language, so English must stay first and Japanese second. The
// controls reach 266 + 50 = 316 across and 4 + 60 = 64 down, inside the 323 by 69 client area.
constexpr DialogTemplate kControlPanel[] = {
    {IDD_CONTROL_PANEL, kPanelStyle, WS_EX_APPWINDOW, 323, 69, u"Trevasi", u"MS UI Gothic", 9,
     kControlPanelEnglish},
    {IDD_CONTROL_PANEL, kPanelStyle, WS_EX_APPWINDOW, 323, 69, u"トレヴァシ", u"MS UI Gothic", 9,
     kControlPanelJapanese},
};

}  // namespace

// A language other than Japanese gets the English template. The result points to constant data, so
// the caller must not free it.
const DialogTemplate* FindDialogTemplate(int id, UiLanguage language) {
    if (id == IDD_CONTROL_PANEL) {
        return &kControlPanel[language == UiLanguage::Japanese ? 1 : 0];
    }
    return nullptr;
}

}  // namespace res
