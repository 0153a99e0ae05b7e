// The panel's setting controls, driven as a user drives them.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "app/display_mode_choice.h"
#include "res/resource.h"
#include "tests/app/panel_harness.h"
#include "viewer/kinect_obj.h"

namespace {

using saltiro_test::Click;
using saltiro_test::ControlOf;
using saltiro_test::RunPanel;

// One user action with the mode it must lead to. The action text serves only to name the step in a
// failure message.
struct ModeStep {
    const char* action;
    std::function<void(CSaltiroDlg&)> act;
    int nExpectedMode;
};

// The item is a zero-based list index: 0 is None, 1 is Diff and 2 is Laplacian.
void ChooseEffect(CSaltiroDlg& dlg, int nItem) {
    platform::ChooseComboItem(ControlOf(dlg, IDC_EFFECT), nItem);
}

// One sequence, as the steps depend on the boxes and the list left by the ones before.
const std::vector<ModeStep>& ModeSteps() {
    // The sequence starts from a new panel, with Image ticked, Depth unticked and None chosen. It
    // ends with both boxes ticked and Diff chosen, so a second pass over the same panel would fail
    // at once: its first click would untick Depth and give DISPLAY_IMAGE instead of
    // DISPLAY_IMAGE_DEPTH.
    static const std::vector<ModeStep> steps = {
        {"tick Depth", [](CSaltiroDlg& d) { Click(d, IDC_DEPTH); }, DISPLAY_IMAGE_DEPTH},
        {"untick Depth", [](CSaltiroDlg& d) { Click(d, IDC_DEPTH); }, DISPLAY_IMAGE},
        {"choose Diff", [](CSaltiroDlg& d) { ChooseEffect(d, 1); }, DISPLAY_DIFF},
        // A box click replaces the effect although the list still shows it.
        {"untick Image", [](CSaltiroDlg& d) { Click(d, IDC_IMAGE); }, DISPLAY_NONE},
        {"choose Laplacian", [](CSaltiroDlg& d) { ChooseEffect(d, 2); }, DISPLAY_LAPLACIAN},
        {"choose None", [](CSaltiroDlg& d) { ChooseEffect(d, 0); }, DISPLAY_NONE},
        {"tick Depth", [](CSaltiroDlg& d) { Click(d, IDC_DEPTH); }, DISPLAY_DEPTH},
        {"choose Diff", [](CSaltiroDlg& d) { ChooseEffect(d, 1); }, DISPLAY_DIFF},
        {"tick Image", [](CSaltiroDlg& d) { Click(d, IDC_IMAGE); }, DISPLAY_IMAGE_DEPTH},
    };
    return steps;
}

// Moves the trackbar as the user does and lets it repaint, which is when it reports.
void DragTransparencyTo(CSaltiroDlg& dlg, int nPos) {
    platform::DragTrackbarTo(ControlOf(dlg, IDC_TRANSPARENCY), nPos);
    // The limit keeps a report that never comes from hanging the test; the caller's own check of
    // the value then fails.
    platform::PumpMessagesUntil([&] { return dlg.m_nAlpha == nPos; }, 1000);
}

// A viewer with its window but no sensor, standing in for a running one: the handlers write
// to it as to any running viewer. The panel's Stop tears it down.
CKinectObj* AttachViewer(CSaltiroDlg& dlg) {
    dlg.m_pViewer = new CKinectObj(&dlg);
    dlg.m_pViewer->CreateOverlayWindow(64, 48);
    return dlg.m_pViewer;
}

TEST(PanelSettings, BoxesAndEffectListChooseTheDisplayMode) {
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        for (const ModeStep& step : ModeSteps()) {
            step.act(dlg);
            EXPECT_EQ(dlg.m_nDisplayMode, step.nExpectedMode) << step.action;
        }
    });
}

TEST(PanelSettings, EveryHandlerWritesPanelAndRunningViewer) {
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        // Attached before the first step, so that each handler finds a non-null m_pViewer and has
        // a viewer to write to.
        CKinectObj* pViewer = AttachViewer(dlg);
        for (const ModeStep& step : ModeSteps()) {
            step.act(dlg);
            EXPECT_EQ(pViewer->m_nDisplayMode, step.nExpectedMode) << step.action;
        }
        // Both numbers lie outside the spin controls' 0 to 255 and still have to arrive unchanged:
        // the range limits the arrows, not what is typed.
        platform::TypeText(ControlOf(dlg, IDC_IMAGE_VALUE), u"-5");
        platform::TypeText(ControlOf(dlg, IDC_DEPTH_VALUE), u"300");
        EXPECT_EQ(pViewer->m_nImageThreshold, -5);
        EXPECT_EQ(pViewer->m_nDepthThreshold, 300);

        // One click flips each box from its starting state, so the three that start ticked end
        // FALSE and rock paper scissors, which starts unticked, ends TRUE.
        Click(dlg, IDC_LABELING);
        Click(dlg, IDC_SKELETON);
        Click(dlg, IDC_ROCK_PAPER_SCISSORS);
        Click(dlg, IDC_REVEAL);
        EXPECT_EQ(pViewer->m_bLabeling, FALSE);
        EXPECT_EQ(pViewer->m_bSkeleton, FALSE);
        EXPECT_EQ(pViewer->m_bRockPaperScissors, TRUE);
        EXPECT_EQ(pViewer->m_bReveal, FALSE);
        Click(dlg, IDOK);  // Stop
    });
}

TEST(PanelSettings, ThresholdEditsParseWhatIsTyped) {
    struct Case {
        CString text;
        int nExpected;
    };
    // The leading number counts and the rest is dropped, so "12ab" gives 12, and text without
    // digits gives 0. Leading blanks and a plus sign are accepted. A number too large for int
    // stops at the limit: 99999999999 becomes INT_MAX, which is 2147483647.
    const Case cases[] = {
        {u"abc", 0},
        {u"-5", -5},
        {u"300", 300},
        {u"12ab", 12},
        {u"", 0},
        {u"  +7", 7},
        {u"99999999999", INT_MAX},
        {u"-", 0},
        {u"-99999999999", INT_MIN},
    };
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        for (const Case& c : cases) {
            // The same panel serves all cases, so each text replaces the one before. The depth
            // threshold starts at 200, so the 0 expected for "abc" has to come from parsing; the
            // image threshold is 0 already.
            platform::TypeText(ControlOf(dlg, IDC_IMAGE_VALUE), c.text);
            platform::TypeText(ControlOf(dlg, IDC_DEPTH_VALUE), c.text);
            // Narrowing character by character works because all the case texts are ASCII; other
            // text would be garbled in the failure message.
            const std::string shown(c.text.begin(), c.text.end());
            EXPECT_EQ(dlg.m_nImageThreshold, c.nExpected) << '"' << shown << '"';
            EXPECT_EQ(dlg.m_nDepthThreshold, c.nExpected) << '"' << shown << '"';
        }
    });
}

TEST(PanelSettings, SpinArrowsStepTheEditsWithinTheirRange) {
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        platform::ClickSpinArrow(ControlOf(dlg, IDC_DEPTH_SPIN), true);
        EXPECT_EQ(dlg.m_nDepthThreshold, 201);
        // The image threshold starts at 0, the lower bound, so the down arrow must leave it there,
        // and the up arrow that follows gives 1.
        platform::ClickSpinArrow(ControlOf(dlg, IDC_IMAGE_SPIN), false);
        EXPECT_EQ(dlg.m_nImageThreshold, 0);
        platform::ClickSpinArrow(ControlOf(dlg, IDC_IMAGE_SPIN), true);
        EXPECT_EQ(dlg.m_nImageThreshold, 1);

        // The arrows have to start from the typed text, not from the last arrow position of 201:
        // up from 255 stays at the upper bound, and down then gives 254.
        platform::TypeText(ControlOf(dlg, IDC_DEPTH_VALUE), u"255");
        platform::ClickSpinArrow(ControlOf(dlg, IDC_DEPTH_SPIN), true);
        EXPECT_EQ(dlg.m_nDepthThreshold, 255);
        platform::ClickSpinArrow(ControlOf(dlg, IDC_DEPTH_SPIN), false);
        EXPECT_EQ(dlg.m_nDepthThreshold, 254);
    });
}

TEST(PanelSettings, SwitchesFollowTheirBoxes) {
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        const std::pair<int, BOOL CSaltiroDlg::*> switches[] = {
            {IDC_LABELING, &CSaltiroDlg::m_bLabeling},
            {IDC_SKELETON, &CSaltiroDlg::m_bSkeleton},
            {IDC_ROCK_PAPER_SCISSORS, &CSaltiroDlg::m_bRockPaperScissors},
            {IDC_REVEAL, &CSaltiroDlg::m_bReveal},
        };
        for (const auto& [nID, pField] : switches) {
            // Reading the state first lets one loop serve boxes that start ticked and boxes that
            // start unticked. The second click brings the starting value back.
            const BOOL bBefore = dlg.*pField;
            Click(dlg, nID);
            EXPECT_EQ(dlg.*pField, bBefore ? FALSE : TRUE) << nID;
            Click(dlg, nID);
            EXPECT_EQ(dlg.*pField, bBefore) << nID;
        }
        EXPECT_EQ(dlg.m_pViewer, nullptr);
    });
}

TEST(PanelSettings, TransparencyWhileStoppedChangesOnlyThePanel) {
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        DragTransparencyTo(dlg, 100);
        EXPECT_EQ(dlg.m_nAlpha, 100);
        EXPECT_EQ(dlg.m_pViewer, nullptr);
    });
}

TEST(PanelSettings, TransparencyAppliesToTheRunningOverlayOnlyWhenItChanges) {
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        CKinectObj* pViewer = AttachViewer(dlg);
        const HWND hOverlay = pViewer->GetSafeHwnd();
        // The count is taken before the first drag, so the checks below do not depend on how often
        // creating the window applied the attributes.
        const int nAppliedAtCreation = platform::LayeredAttributesOf(hOverlay)->nApplied;

        DragTransparencyTo(dlg, 80);
        auto attributes = platform::LayeredAttributesOf(hOverlay);
        // Reading through an empty optional is undefined, so the test stops here if the overlay
        // has no layered attributes.
        ASSERT_TRUE(attributes.has_value());
        EXPECT_EQ(attributes->bAlpha, 80);
        // The overlay needs both flags at once: black pixels vanish through the colour key, and
        // the others are blended at 80 of 255. Setting the alpha alone would lose the key.
        EXPECT_EQ(attributes->crKey, RGB(0, 0, 0));
        EXPECT_EQ(attributes->dwFlags, LWA_COLORKEY | LWA_ALPHA);
        EXPECT_EQ(attributes->nApplied, nAppliedAtCreation + 1);
        EXPECT_EQ(pViewer->m_nAlpha, 80);
        EXPECT_EQ(dlg.m_nAlpha, 80);

        // A repaint at the same position is no change.
        platform::RepaintWindow(ControlOf(dlg, IDC_TRANSPARENCY));
        platform::PumpMessagesFor(20);
        EXPECT_EQ(platform::LayeredAttributesOf(hOverlay)->nApplied, nAppliedAtCreation + 1);

        // Zero is the lowest position and a real setting, so it has to be applied like any other.
        DragTransparencyTo(dlg, 0);
        EXPECT_EQ(platform::LayeredAttributesOf(hOverlay)->bAlpha, 0);
        Click(dlg, IDOK);  // Stop
    });
}

}  // namespace
