#include "app/display_mode_choice.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct BoxCase {
    BOOL bImage;
    BOOL bDepth;
    int expected;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << "image " << c.bImage << ", depth " << c.bDepth;
}

class DisplayModeFromBoxesTest : public testing::TestWithParam<BoxCase> {};

TEST_P(DisplayModeFromBoxesTest, FollowsTheBoxTable) {
    const BoxCase& c = GetParam();
    EXPECT_EQ(DisplayModeFromBoxes(c.bImage, c.bDepth), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Boxes, DisplayModeFromBoxesTest,
                         testing::Values(BoxCase{TRUE, TRUE, DISPLAY_IMAGE_DEPTH},
                                         BoxCase{TRUE, FALSE, DISPLAY_IMAGE},
                                         BoxCase{FALSE, TRUE, DISPLAY_DEPTH},
                                         BoxCase{FALSE, FALSE, DISPLAY_NONE}));

struct SelectionCase {
    int nSelection;
    BOOL bImage;
    BOOL bDepth;
    int expected;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << "item " << c.nSelection << ", image " << c.bImage << ", depth " << c.bDepth;
}

class DisplayModeFromEffectSelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(DisplayModeFromEffectSelectionTest, EffectsWinOverTheBoxes) {
    const SelectionCase& c = GetParam();
    EXPECT_EQ(DisplayModeFromEffectSelection(c.nSelection, c.bImage, c.bDepth), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Selections, DisplayModeFromEffectSelectionTest,
                         testing::Values(SelectionCase{1, FALSE, FALSE, DISPLAY_DIFF},
                                         SelectionCase{1, TRUE, TRUE, DISPLAY_DIFF},
                                         SelectionCase{2, TRUE, FALSE, DISPLAY_LAPLACIAN},
                                         SelectionCase{2, FALSE, TRUE, DISPLAY_LAPLACIAN},
                                         // "None" and no selection at all fall back to the boxes.
                                         SelectionCase{0, TRUE, FALSE, DISPLAY_IMAGE},
                                         SelectionCase{0, FALSE, FALSE, DISPLAY_NONE},
                                         SelectionCase{-1, TRUE, TRUE, DISPLAY_IMAGE_DEPTH},
                                         SelectionCase{-1, FALSE, TRUE, DISPLAY_DEPTH}));

}  // namespace
