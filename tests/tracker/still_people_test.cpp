// Someone standing still in view from the first frame: found in the learned background, made
// a user once it is learned, and what they hid guessed well enough that no one is left behind
// where they stood.

#include <gtest/gtest.h>

#include "depth_fixture.h"
#include "tracker/background_model.h"
#include "tracker/depth_tracker.h"
#include "tracker/still_people.h"

namespace {

using tracker::BackgroundModel;
using tracker::DepthTracker;
using tracker::TrackerEvent;
using tracker_test::DepthFixture;
using tracker_test::FlatBox;
using tracker_test::Person;
using tracker_test::PersonWithHead;
using Kind = TrackerEvent::Kind;

std::vector<FlatBox> Join(std::vector<FlatBox> a, const std::vector<FlatBox>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StillPeople, OnlyPeopleStandingInFrontOfTheRoomAreFound) {
    const FlatBox cupboard{700, 1500, 1900, 3200};
    const struct {
        const char* what;
        std::vector<FlatBox> boxes;
        int people;
    } cases[] = {
        {"a person", PersonWithHead(-300, 2500), 1},
        {"a person beside a cupboard", Join(PersonWithHead(-300, 2500), {cupboard}), 1},
        {"two people", Join(PersonWithHead(-700, 2500), PersonWithHead(600, 3000)), 2},
        {"a cupboard: no head", {cupboard}, 0},
        {"a box of a person's size: no head", {Person(0, 2500)}, 0},
        {"a low box with a vase on it", {{-600, 600, 800, 2800}, {-100, 100, 1100, 2800}}, 0},
        {"a person cut by the picture's edge", PersonWithHead(-1350, 2500), 0},
        {"a child's height", PersonWithHead(0, 2500, 900), 0},
    };
    for (const auto& c : cases) {
        DepthFixture fixture;
        const tracker::DepthFrame& frame = fixture.Draw(c.boxes);
        std::vector<uint16_t> behind;
        EXPECT_EQ(tracker::FindStillPeople(frame, fixture.depth(), DepthFixture::kFloorY, behind),
                  c.people)
            << c.what;
        // What they hide is the wall, or the floor where the feet stand.
        DepthFixture room;
        room.Draw({});
        int guessed = 0;
        for (size_t p = 0; p < behind.size(); ++p) {
            if (behind[p] != 0) {
                ++guessed;
                ASSERT_NEAR(behind[p], room.depth()[p], 15) << c.what << ", pixel " << p;
            }
        }
        EXPECT_EQ(guessed > 0, c.people > 0) << c.what;
    }
}

// A registered camera's band over the picture's top: the top edge cuts the head of someone
// standing near, whose head still shows narrower than the shoulders under the cut.
TEST(StillPeople, HeadCutByTheTopBandStillShowsAPerson) {
    const struct {
        const char* what;
        std::vector<FlatBox> boxes;
        int people;
    } cases[] = {
        {"a person whose head the band cuts", PersonWithHead(0, 2500, 1850), 1},
        {"a box of a person's size the band cuts: no head", {Person(0, 2500, 1850)}, 0},
        {"a person cut by the band and the picture's side", PersonWithHead(-1350, 2500, 1850), 0},
    };
    for (const auto& c : cases) {
        DepthFixture fixture;
        fixture.AddBand({0, 0, DepthFixture::kWidth - 1, 9});
        const tracker::DepthFrame& frame = fixture.Draw(c.boxes);
        tracker::ValidArea valid;
        valid.Update(frame);
        std::vector<uint16_t> behind;
        EXPECT_EQ(
            tracker::FindStillPeople(frame, fixture.depth(), DepthFixture::kFloorY, behind, &valid),
            c.people)
            << c.what;
    }
}

TEST(StillPeople, PersonInViewFromTheStartIsAUserOnceTheBackgroundIsLearned) {
    DepthFixture fixture;
    DepthTracker tracker;
    const std::vector<FlatBox> person = PersonWithHead(-300, 2500);
    for (int k = 0; k < BackgroundModel::kLearningFrames; ++k) {
        ASSERT_TRUE(tracker.ProcessFrame(fixture.Draw(person)).empty()) << "frame " << k;
    }
    EXPECT_EQ(tracker.ProcessFrame(fixture.Draw(person)),
              (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
    const auto centre = tracker.CentreOfMass(1);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, -300, 20);
    EXPECT_NEAR(centre->z, 2500, 1);

    // Walking away to the right: the wall where they stood is no one.
    for (int step = 1; step <= 30; ++step) {
        ASSERT_TRUE(
            tracker.ProcessFrame(fixture.Draw(PersonWithHead(-300 + 35.0f * step, 2500))).empty())
            << "step " << step;
    }
    EXPECT_EQ(tracker.Users(), (std::vector<uint16_t>{1}));
    EXPECT_NEAR(tracker.CentreOfMass(1)->x, 750, 20);
}

}  // namespace
