// Users from depth alone: regions of person size found against the learned background, their
// ids across frames, and what the label map and centres of mass say.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "depth_fixture.h"
#include "tracker/background_model.h"
#include "tracker/depth_tracker.h"

namespace {

using tracker::BackgroundModel;
using tracker::DepthTracker;
using tracker::TrackerEvent;
using tracker::UserSegmenter;
using tracker_test::DepthFixture;
using tracker_test::FlatBox;
using tracker_test::Person;
using tracker_test::PersonWithLegs;
using Kind = TrackerEvent::Kind;

class UserSegmentation : public ::testing::Test {
protected:
    // Runs the empty room through the learning frames.
    void SetUp() override {
        for (int k = 0; k < BackgroundModel::kLearningFrames; ++k) {
            EXPECT_TRUE(Process({}).empty()) << "nobody is found while the background is learned";
        }
    }
    std::vector<TrackerEvent> Process(const std::vector<FlatBox>& boxes) {
        return tracker_.ProcessFrame(fixture_.Draw(boxes));
    }
    uint16_t LabelAt(float x_mm, float y_mm, float z_mm) const {
        const tracker::FrameProjection projection(last());
        const tracker::Point3 p = projection.ToProjective({x_mm, y_mm, z_mm});
        return tracker_
            .labels()[static_cast<size_t>(p.y) * DepthFixture::kWidth + static_cast<size_t>(p.x)];
    }
    const tracker::DepthFrame& last() const { return lastFrame_; }

    DepthFixture fixture_;
    DepthTracker tracker_;
    tracker::DepthFrame lastFrame_ = fixture_.Draw({});
};

TEST_F(UserSegmentation, PersonIsNewUserWithExactlyItsPixels) {
    fixture_.Draw({});
    const std::vector<uint16_t> room = fixture_.depth();
    EXPECT_EQ(Process({Person(-200, 2500)}), (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
    const std::vector<uint16_t>& depth = fixture_.depth();
    const std::vector<uint16_t>& labels = tracker_.labels();
    ASSERT_EQ(labels.size(), depth.size());
    for (size_t p = 0; p < depth.size(); ++p) {
        // Where the feet meet the floor, the person is too near the floor to tell apart.
        const bool apart = room[p] - depth[p] > BackgroundModel::ForegroundMargin(depth[p]);
        ASSERT_EQ(labels[p], depth[p] == 2500 && apart ? 1 : 0) << "pixel " << p;
    }
    const auto centre = tracker_.CentreOfMass(1);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, -200, 10);
    EXPECT_NEAR(centre->y, DepthFixture::kFloorY + 850, 15);
    EXPECT_NEAR(centre->z, 2500, 1);
    EXPECT_EQ(tracker_.Users(), (std::vector<uint16_t>{1}));
    EXPECT_FALSE(tracker_.CentreOfMass(2));
}

TEST_F(UserSegmentation, ThingsSmallerThanAPersonAreNoUsers) {
    const std::vector<FlatBox> cases[] = {
        {{-300, 0, 600, 2500}},       // knee-high: too low
        {{-40, 40, 1700, 2500}},      // a pole: too little surface
        {{-1500, -1300, 300, 3000}},  // a box on the floor
    };
    for (const auto& boxes : cases) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(Process(boxes).empty());
        }
        EXPECT_TRUE(tracker_.Users().empty());
    }
}

// A small player seated close to the sensor: the picture's bottom edge cuts the trunk, and
// what shows is well under a standing person's height. A head over a neck over shoulders makes
// it a person once clear of the picture's sides; a thing of that size without them is none.
TEST_F(UserSegmentation, UpperBodyAtThePicturesBottomIsAUserByItsHead) {
    constexpr float z = 1000;  // the bottom edge lies some 500 mm above the floor here
    const std::vector<FlatBox> seated = {
        {-200, 200, 800, z}, {-50, 50, 860, z, 800}, {-100, 100, 1060, z, 860}};
    const struct {
        const char* what;
        std::vector<FlatBox> boxes;
        bool user;
    } cases[] = {
        {"head, neck and shoulders", seated, true},
        {"a box as tall", {{-200, 200, 1060, z}}, false},
        {"head, neck and shoulders the picture's side cuts (someone coming in)",
         {{250, 650, 800, z}, {400, 500, 860, z, 800}, {350, 550, 1060, z, 860}},
         false},
        {"head and shoulders too low to be a person",
         {{-200, 200, 600, z}, {-50, 50, 640, z, 600}, {-100, 100, 740, z, 640}},
         false},
    };
    for (const auto& c : cases) {
        tracker_ = DepthTracker{};  // a tracker of its own, the empty room learned
        SetUp();
        for (int k = 0; k < 3; ++k) {
            Process(c.boxes);
        }
        EXPECT_EQ(tracker_.Users().size(), c.user ? 1u : 0u) << c.what;
    }
}

TEST_F(UserSegmentation, IdsFollowTheirUsersWhileOneWalksInFrontOfTheOther) {
    // The larger (nearer) region takes the smaller id.
    EXPECT_EQ(Process({Person(-600, 3000), Person(-700, 2000)}),
              (std::vector<TrackerEvent>{{Kind::NewUser, 1}, {Kind::NewUser, 2}}));
    EXPECT_EQ(LabelAt(-700, -200, 2000), 1);
    EXPECT_EQ(LabelAt(-510, -200, 3000), 2) << "the far one's part beside the near one";
    // The near one walks right, past the far one standing at x = -600 and beyond.
    for (int step = 1; step <= 40; ++step) {
        const float x = -700 + 35.0f * step;
        ASSERT_TRUE(Process({Person(-600, 3000), Person(x, 2000)}).empty()) << "step " << step;
        ASSERT_EQ(LabelAt(x, -200, 2000), 1) << "step " << step;
    }
    EXPECT_EQ(LabelAt(-600, -200, 3000), 2);
}

TEST_F(UserSegmentation, HiddenUserKeepsItsIdThenIsLost) {
    Process({Person(0, 2500)});
    // Out of sight, then back near where it was: the same user, no event.
    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(Process({}).empty());
    }
    EXPECT_TRUE(tracker_.CentreOfMass(1)) << "still present while hidden";
    EXPECT_TRUE(Process({Person(300, 2600)}).empty());
    EXPECT_EQ(LabelAt(300, -200, 2600), 1);
    // Gone for good: lost after exactly kLostAfterFrames frames out of sight.
    for (int k = 0; k < UserSegmenter::kLostAfterFrames; ++k) {
        ASSERT_TRUE(Process({}).empty()) << "frame " << k;
    }
    EXPECT_EQ(Process({}), (std::vector<TrackerEvent>{{Kind::LostUser, 1}}));
    EXPECT_TRUE(tracker_.Users().empty());
    // A newcomer far from where the lost one was takes the freed id.
    EXPECT_EQ(Process({Person(1200, 3000)}), (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
}

TEST_F(UserSegmentation, UserWalkingWhollyBehindAnotherComesOutUnderItsId) {
    // A wide user near the sensor hides a stretch of about 1.4 m at 3.4 m; the far one walks
    // through it at 60 mm a frame and comes out more than a metre from where it was last seen.
    const FlatBox near{-400, 400, 1800, 2000};
    float x = -1400;
    ASSERT_EQ(Process({near, Person(x, 3400)}),
              (std::vector<TrackerEvent>{{Kind::NewUser, 1}, {Kind::NewUser, 2}}));
    int hiddenFrames = 0;
    for (; x < 1400; x += 60) {
        ASSERT_TRUE(Process({near, Person(x, 3400)}).empty()) << "at x = " << x;
        const auto& labels = tracker_.labels();
        if (std::find(labels.begin(), labels.end(), 2) == labels.end()) {
            ++hiddenFrames;
            ASSERT_TRUE(tracker_.CentreOfMass(2)) << "present while hidden, at x = " << x;
        }
    }
    EXPECT_GT(hiddenFrames, 10) << "the far user was wholly hidden for a while";
    EXPECT_EQ(LabelAt(1350, -200, 3400), 2);
    EXPECT_EQ(LabelAt(0, -200, 2000), 1);
    EXPECT_EQ(tracker_.Users(), (std::vector<uint16_t>{1, 2}));
}

TEST_F(UserSegmentation, UserPassingCloseBehindAnotherKeepsWhatShowsOfIt) {
    // The far user walks behind the near one only 250 mm deeper: as it comes out on the other
    // side, the strip of it that shows first is too small to be a person and lies right beside
    // the near one, yet it is the far user's, never the near one's.
    const FlatBox near{-300, 300, 1800, 2500};
    const float farZ = 2750;
    float x = -900;
    ASSERT_EQ(Process({near, Person(x, farZ)}),
              (std::vector<TrackerEvent>{{Kind::NewUser, 1}, {Kind::NewUser, 2}}));
    for (; x <= 900; x += 30) {
        ASSERT_TRUE(Process({near, Person(x, farZ)}).empty()) << "at x = " << x;
        const std::vector<uint16_t>& depth = fixture_.depth();
        const std::vector<uint16_t>& labels = tracker_.labels();
        for (size_t p = 0; p < depth.size(); ++p) {
            if (depth[p] == farZ) {
                ASSERT_NE(labels[p], 1) << "the far user's pixel " << p << " at x = " << x;
            }
        }
    }
    EXPECT_EQ(LabelAt(900, -200, farZ), 2);
    EXPECT_EQ(LabelAt(0, -200, 2500), 1);
    EXPECT_EQ(tracker_.Users(), (std::vector<uint16_t>{1, 2}));
}

TEST_F(UserSegmentation, BodyTouchingAnotherFromBehindKeepsWhatShowsOfIt) {
    // The far user stands 150 mm behind the near one's shoulder, half hidden; the near one's
    // edge curves back to the far one's depth in steps under the continuity margin, so both
    // are one region. Each keeps its own pixels: also the near one's arm held out across the
    // far one (at the depth of the near one's edge, in front of the far one), and the far
    // one's pixels once the arm is lowered again.
    const float nearZ = 2500, farZ = 2650, armZ = nearZ + 55;
    auto scene = [&](float farX, float armReach) {
        std::vector<FlatBox> boxes{FlatBox{-550, -50, 1700, nearZ}, FlatBox{-50, -30, 1650, armZ},
                                   FlatBox{-30, -10, 1600, nearZ + 105}, Person(farX, farZ, 1650)};
        if (armReach > 0) {
            boxes.push_back(FlatBox{-50, armReach, 1350, armZ, 1250});
        }
        return boxes;
    };
    // Of the near body, the arm beyond its edge, and the far body: how many pixels show, how
    // many their own user holds and how many the other one.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const tracker::FrameProjection projection(last());
        const float edge = projection.ToProjective({0, 0, armZ}).x;
        const std::vector<uint16_t>& depth = fixture_.depth();
        const std::vector<uint16_t>& labels = tracker_.labels();
        std::array<int, 3> pixels{}, own{}, taken{};
        for (size_t p = 0; p < depth.size(); ++p) {
            const bool arm =
                depth[p] == armZ && static_cast<float>(p % DepthFixture::kWidth) > edge;
            const int part = depth[p] == nearZ ? 0 : arm ? 1 : depth[p] == farZ ? 2 : -1;
            if (part >= 0) {
                const uint16_t user = part < 2 ? 1 : 2;
                ++pixels[part];
                own[part] += labels[p] == user ? 1 : 0;
                taken[part] += labels[p] == 3 - user ? 1 : 0;
            }
        }
        for (int part = 0; part < 3; ++part) {
            SCOPED_TRACE(part == 0 ? "near body" : part == 1 ? "arm" : "far body");
            EXPECT_EQ(taken[part], 0) << "of " << pixels[part];
            // Where a body meets the floor it is too near the floor to tell apart.
            EXPECT_GE(own[part], pixels[part] * 97 / 100) << "of " << pixels[part];
        }
    };
    float farX = 1100;
    ASSERT_EQ(Process(scene(farX, 0)).size(), 2u) << "two users while apart";
    for (; farX > 0; farX -= 25) {
        Process(scene(farX, 0));
    }
    for (int k = 0; k < 30; ++k) {
        Process(scene(farX, 0));
    }
    check("standing");
    for (float reach = 50; reach <= 500; reach += 50) {
        Process(scene(farX, reach));
    }
    for (int k = 0; k < 10; ++k) {
        Process(scene(farX, 500));
    }
    check("the arm held out");
    for (float reach = 450; reach > 0; reach -= 50) {
        Process(scene(farX, reach));
    }
    for (int k = 0; k < 10; ++k) {
        Process(scene(farX, 0));
    }
    check("the arm lowered");
    EXPECT_EQ(tracker_.Users(), (std::vector<uint16_t>{1, 2}));
}

TEST_F(UserSegmentation, MoreBodiesThanIdsTakeEveryIdAndNoMore) {
    // Sixteen narrow bodies (150 mm by 1.7 m, person-sized) in a row at 3 m, 50 mm apart:
    // fifteen become users, each with an id of its own, the last is no one; on the next
    // frames they keep their ids.
    std::vector<FlatBox> row;
    for (int k = 0; k < 16; ++k) {
        const float left = -1600 + 200.0f * k;
        row.push_back({left, left + 150, 1700, 3000});
    }
    const auto events = Process(row);
    EXPECT_EQ(events.size(), static_cast<size_t>(tracker::kMaxUsers));
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(Process(row).empty());
    }
    std::vector<uint16_t> all(tracker::kMaxUsers);
    for (int id = 1; id <= tracker::kMaxUsers; ++id) {
        all[id - 1] = static_cast<uint16_t>(id);
    }
    EXPECT_EQ(tracker_.Users(), all);
    std::vector<uint16_t> seen;
    for (const FlatBox& body : row) {
        const uint16_t label = LabelAt((body.left_mm + body.right_mm) / 2, -200, 3000);
        if (label != 0) {
            seen.push_back(label);
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, all) << "one body each";
}

TEST(UserSegmentationOverHoles, UserInFrontOfWhatNeverReadKeepsItsPixels) {
    // The wall behind reads 0 over the upper middle of the picture (out of range, a dark
    // screen) while the room is learned; a person steps in front of it and stands still for
    // longer than anything still is taken into the background.
    DepthFixture fixture;
    fixture.AddHole({100, 0, 220, 150});
    DepthTracker tracker;
    for (int k = 0; k < BackgroundModel::kLearningFrames; ++k) {
        tracker.ProcessFrame(fixture.Draw({}));
    }
    // The hole reaches the picture's top, but it is no edge of the picture: the user is whole.
    const int frames = BackgroundModel::kAdoptFrames + 30;
    bool calibrated = false;
    for (int k = 0; k < frames; ++k) {
        const auto events = tracker.ProcessFrame(fixture.Draw({Person(0, 2500)}));
        if (k == 0) {
            ASSERT_EQ(events, (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
            tracker.RequestCalibration(1);
        }
        for (const TrackerEvent& event : events) {
            calibrated |= event.kind == Kind::CalibrationEnd && event.success;
        }
        if (k != 0 && k != 1 && k != frames - 1) {
            continue;
        }
        const std::vector<uint16_t>& depth = fixture.depth();
        const std::vector<uint16_t>& labels = tracker.labels();
        int person = 0, labelled = 0;
        for (int j = 0; j <= 150; ++j) {
            for (int i = 100; i <= 220; ++i) {
                const size_t p = static_cast<size_t>(j) * DepthFixture::kWidth + i;
                person += depth[p] == 2500 ? 1 : 0;
                labelled += depth[p] == 2500 && labels[p] == 1 ? 1 : 0;
            }
        }
        ASSERT_GT(person, 1000);
        EXPECT_EQ(labelled, person) << "frame " << k;
    }
    EXPECT_TRUE(calibrated);
    // Gone again: the hole is no one, and comes back as no depth.
    for (int k = 0; k < 3; ++k) {
        tracker.ProcessFrame(fixture.Draw({}));
    }
    EXPECT_EQ(std::count(tracker.labels().begin(), tracker.labels().end(), 1), 0);
}

TEST_F(UserSegmentation, BodiesThatTouchAndPartAreTwoUsersAgain) {
    // Two users walk together until they touch at the same depth (one region), stand so,
    // and part again; or walk in together from the start, one region from their first frame.
    struct Case {
        bool apartFirst;
        const char* what;
    };
    for (const Case c : {Case{true, "apart first"}, Case{false, "together from the start"}}) {
        SCOPED_TRACE(c.what);
        tracker_.Reset();
        SetUp();
        auto bodies = [](float gap) {
            return std::vector<FlatBox>{Person(-250 - gap / 2, 2500), Person(250 + gap / 2, 2500)};
        };
        float gap = c.apartFirst ? 800 : 0;
        Process(bodies(gap));
        if (c.apartFirst) {
            ASSERT_EQ(tracker_.Users(), (std::vector<uint16_t>{1, 2}));
            for (; gap > 0; gap -= 40) {
                Process(bodies(gap));
            }
            for (int k = 0; k < 60; ++k) {
                Process(bodies(0));
                ASSERT_EQ(tracker_.Users(), (std::vector<uint16_t>{1, 2})) << "touching " << k;
                const uint16_t left = LabelAt(-400, -200, 2500), right = LabelAt(400, -200, 2500);
                ASSERT_NE(left, 0);
                ASSERT_NE(right, 0);
                ASSERT_NE(left, right) << "touching, frame " << k;
            }
        } else {
            for (int k = 0; k < 30; ++k) {
                Process(bodies(0));
            }
        }
        // Apart within half a second (15 frames), each body a user of its own.
        const uint16_t leftBefore = LabelAt(-400, -200, 2500);
        int frame = 0;
        for (; gap < 600; gap += 40, ++frame) {
            Process(bodies(gap));
        }
        const uint16_t left = LabelAt(-250 - gap / 2, -200, 2500);
        const uint16_t right = LabelAt(250 + gap / 2, -200, 2500);
        EXPECT_NE(left, 0);
        EXPECT_NE(right, 0);
        EXPECT_NE(left, right);
        EXPECT_EQ(left, leftBefore);
        EXPECT_EQ(tracker_.Users().size(), 2u);
        if (c.apartFirst) {
            EXPECT_EQ(tracker_.Users(), (std::vector<uint16_t>{1, 2})) << "each its own id";
        }
    }
}

TEST_F(UserSegmentation, TwoWhoArriveTouchingAreTwoUsersBeforeTheyPart) {
    // Two people who come into view shoulder to shoulder are one region from their first
    // frame; their legs tell them apart within half a second, while they still touch. One
    // person with the arms spread as wide stays one user.
    struct Case {
        const char* what;
        std::vector<FlatBox> boxes;
        bool two;
    };
    auto pair = [] {
        std::vector<FlatBox> boxes = PersonWithLegs(-250, 2500);
        const std::vector<FlatBox> right = PersonWithLegs(250, 2500);
        boxes.insert(boxes.end(), right.begin(), right.end());
        return boxes;
    };
    auto spread = [] {
        std::vector<FlatBox> boxes = PersonWithLegs(0, 2500);
        boxes.push_back(FlatBox{-550, 550, 1500, 2500, 1350});
        return boxes;
    };
    for (const Case& c :
         {Case{"two touching", pair(), true}, Case{"arms spread", spread(), false}}) {
        SCOPED_TRACE(c.what);
        tracker_.Reset();
        SetUp();
        for (int k = 0; k < 15; ++k) {
            Process(c.boxes);
        }
        const uint16_t left = LabelAt(-200, 300, 2500), right = LabelAt(200, 300, 2500);
        EXPECT_NE(left, 0);
        EXPECT_NE(right, 0);
        EXPECT_EQ(left != right, c.two);
        EXPECT_EQ(tracker_.Users().size(), c.two ? 2u : 1u);
    }
}

TEST(UnusableFrames, FieldsOfViewThatDoNotProjectAreRefused) {
    DepthFixture fixture;
    DepthTracker tracker;
    for (int k = 0; k < BackgroundModel::kLearningFrames; ++k) {
        tracker.ProcessFrame(fixture.Draw({}));
    }
    const double degree = 3.14159265358979323846 / 180.0;
    const double nan = std::nan(""), inf = HUGE_VAL;
    for (const double fov :
         {0.0, 0.5 * degree, 179.5 * degree, 180 * degree, -57 * degree, nan, inf}) {
        SCOPED_TRACE(fov);
        tracker::DepthFrame frame = fixture.Draw({Person(0, 2500)});
        for (double* angle : {&frame.fov_h_rad, &frame.fov_v_rad}) {
            const double kept = *angle;
            *angle = fov;
            EXPECT_FALSE(DepthTracker::UsableFrame(frame));
            EXPECT_TRUE(tracker.ProcessFrame(frame).empty());
            EXPECT_TRUE(tracker.Users().empty());
            *angle = kept;
        }
    }
    EXPECT_EQ(tracker.ProcessFrame(fixture.Draw({Person(0, 2500)})),
              (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
}

TEST(BackgroundModel, StillObjectOutsideUsersBecomesBackground) {
    DepthFixture fixture;
    BackgroundModel model;
    std::vector<uint8_t> foreground;
    const std::vector<uint16_t> noUsers(DepthFixture::kWidth * DepthFixture::kHeight, 0);
    for (int k = 0; k < BackgroundModel::kLearningFrames; ++k) {
        const tracker::DepthFrame& frame = fixture.Draw({});
        model.Classify(frame, foreground);
        model.Update(frame, foreground, noUsers);
    }
    const FlatBox chair{-400, 0, 800, 2800};
    auto chairIsForeground = [&]() {
        const tracker::DepthFrame& frame = fixture.Draw({chair});
        model.Classify(frame, foreground);
        model.Update(frame, foreground, noUsers);
        int count = 0;
        for (uint8_t f : foreground) {
            count += f;
        }
        return count;
    };
    const int chairPixels = chairIsForeground();
    EXPECT_GT(chairPixels, 1000);
    for (int k = 1; k < BackgroundModel::kAdoptFrames; ++k) {
        ASSERT_EQ(chairIsForeground(), chairPixels) << "frame " << k;
    }
    EXPECT_EQ(chairIsForeground(), 0);
}

}  // namespace
