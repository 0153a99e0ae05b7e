// The user tracking of a scene session, driven by an application that answers every event the
// way OpenNI applications do (request calibration, or look for the pose first; track on
// success, try again on failure).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/scene_limits.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"

namespace {

using scene::TrackingStatus;
using scene::UserEventKind;

// One line of the application's diary: what happened and at which tick. The defaulted comparison
// lets a test compare a whole run with its expected list in one EXPECT_EQ.
struct Logged {
    int64_t tick;
    std::string event;
    bool operator==(const Logged&) const = default;
};

// GoogleTest uses this to print entries when two logs differ.
std::ostream& operator<<(std::ostream& out, const Logged& logged) {
    return out << "{" << logged.tick << ", " << logged.event << "}";
}

class TrackingApplication {
public:
    explicit TrackingApplication(const std::string& text) : playback_(Parse(text)) {}

    // Runs `ticks` ticks and answers the events of each.
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            const scene::TickResult result = playback_.Advance();
            if (!result.delivered) {
                // A failed tick is logged, but its events are not fetched. They stay with the
                // playback until a tick is delivered.
                log_.push_back({result.tick, "wait failed"});
                continue;
            }
            for (const scene::UserEvent& event : playback_.TakeEvents()) {
                Answer(result.tick, event);
            }
        }
    }

    const std::vector<Logged>& log() const { return log_; }
    scene::ScenePlayback& session() { return playback_; }
    scene::ScriptedUserTracking& tracking() { return playback_.tracking(); }

private:
    // Static because it runs in the constructor's initializer list, before playback_ exists. It
    // uses EXPECT since ASSERT can only be used in functions that return void.
    static scene::SceneDescription Parse(const std::string& text) {
        scene::SceneDescription description;
        const auto result = scene::ParseSceneText(text, "tracking.json", description);
        EXPECT_TRUE(result.ok()) << result.message;
        return description;
    }

    void LookForPoseOrCalibrate(int user) {
        if (playback_.scene().sensor.pose_required) {
            EXPECT_EQ(
                tracking().StartPoseDetection(user, playback_.scene().sensor.pose_name.c_str()),
                TrackingStatus::Ok);
        } else {
            EXPECT_EQ(tracking().RequestCalibration(user, true), TrackingStatus::Ok);
        }
    }

    void Answer(int64_t tick, const scene::UserEvent& event) {
        const std::string id = std::to_string(event.user);
        switch (event.kind) {
            case UserEventKind::NewUser:
                log_.push_back({tick, "new " + id});
                LookForPoseOrCalibrate(event.user);
                break;
            case UserEventKind::LostUser:
                log_.push_back({tick, "lost " + id});
                break;
            case UserEventKind::PoseDetected:
                log_.push_back({tick, "pose " + id});
                tracking().StopPoseDetection(event.user);
                tracking().RequestCalibration(event.user, true);
                break;
            case UserEventKind::OutOfPose:
                log_.push_back({tick, "out of pose " + id});
                break;
            case UserEventKind::CalibrationStart:
                log_.push_back({tick, "calibrating " + id});
                EXPECT_TRUE(tracking().IsCalibrating(event.user));
                break;
            case UserEventKind::CalibrationEnd:
                log_.push_back({tick, (event.success ? "calibrated " : "failed ") + id});
                EXPECT_FALSE(tracking().IsCalibrating(event.user));
                if (event.success) {
                    EXPECT_EQ(tracking().StartTracking(event.user), TrackingStatus::Ok);
                } else {
                    LookForPoseOrCalibrate(event.user);
                }
                break;
        }
    }

    scene::ScenePlayback playback_;
    std::vector<Logged> log_;
};

TEST(UserTracking, UserWalksInIsCalibratedAndLost) {
    TrackingApplication app(
        R"({"length": 100, "users": [{"enter": 3, "exit": 60, "calibration": {"frames": 10}}]})");
    app.Run(70);
    const std::vector<Logged> expected = {
        {3, "new 1"}, {4, "calibrating 1"}, {14, "calibrated 1"}, {60, "lost 1"}};
    EXPECT_EQ(app.log(), expected);
    EXPECT_FALSE(app.tracking().IsTracking(1));
}

TEST(UserTracking, TrackedAfterCalibrationUntilLost) {
    TrackingApplication app(
        R"({"length": 100, "users": [{"exit": 30, "calibration": {"frames": 5}}]})");
    app.Run(7);  // found at 0, calibrating from 1, calibrated at 6
    EXPECT_TRUE(app.tracking().IsTracking(1));
    EXPECT_TRUE(app.tracking().IsCalibrated(1));
    app.Run(30);
    EXPECT_FALSE(app.tracking().IsPresent(1));
    EXPECT_FALSE(app.tracking().IsTracking(1));
    EXPECT_EQ(app.tracking().StartTracking(1), TrackingStatus::NoSuchUser);
}

// Each attempt lasts 4 frames and the next starts one frame after a failure: 1 to 5, 6 to 10 and
// 11 to 15. The two failures are used up before the third attempt succeeds.
TEST(UserTracking, FailedAttemptsComeFirstThenSuccess) {
    TrackingApplication app(
        R"({"length": 100, "users": [{"calibration": {"frames": 4, "failures": 2}}]})");
    app.Run(20);
    const std::vector<Logged> expected = {
        {0, "new 1"},     {1, "calibrating 1"},  {5, "failed 1"},      {6, "calibrating 1"},
        {10, "failed 1"}, {11, "calibrating 1"}, {15, "calibrated 1"},
    };
    EXPECT_EQ(app.log(), expected);
}

// The log has no "out of pose" for the arms dropping at 39, because detection was stopped when the
// pose was found at 35. Calibrations take 6 frames: 36 to 42 and 96 to 102.
TEST(UserTracking, NeededPoseHoldsEverythingBackUntilTheUserTakesIt) {
    TrackingApplication app(R"({"length": 200,
        "sensor": {"pose_required": true, "pose_name": "Psi"},
        "users": [{"calibration": {"frames": 6, "failures": 1}, "timeline": [
            {"at": 30, "move": "calibration_pose", "frames": 5},
            {"at": 38, "move": "stand", "frames": 5},
            {"at": 90, "move": "calibration_pose", "frames": 5}]}]})");
    app.Run(120);
    // The hands pass the head on the last frame of the raise (35) and drop below it on the
    // first frame of lowering (39). The calibration started then fails, and the pose is
    // looked for again: found only when the user raises the arms a second time.
    const std::vector<Logged> expected = {
        {0, "new 1"},   {35, "pose 1"},        {36, "calibrating 1"}, {42, "failed 1"},
        {95, "pose 1"}, {96, "calibrating 1"}, {102, "calibrated 1"},
    };
    EXPECT_EQ(app.log(), expected);
}

TEST(UserTracking, WrongPoseNameIsRefused) {
    TrackingApplication app(R"({"length": 10, "sensor": {"pose_required": true}, "users": [{}]})");
    app.Run(1);
    EXPECT_EQ(app.tracking().StartPoseDetection(1, "Wave"), TrackingStatus::WrongPose);
    EXPECT_EQ(app.tracking().StartPoseDetection(2, "Psi"), TrackingStatus::NoSuchUser);
}

TEST(UserTracking, TrackingNeedsACalibration) {
    TrackingApplication app(R"({"length": 10, "users": [{"calibration": {"frames": 5}}]})");
    app.session().Advance();  // the user is found; nobody asks for a calibration
    EXPECT_EQ(app.tracking().StartTracking(1), TrackingStatus::NotCalibrated);
    EXPECT_EQ(app.tracking().RequestCalibration(7, false), TrackingStatus::NoSuchUser);
}

TEST(UserTracking, AbortEndsTheAttemptAsFailedAtTheNextFrame) {
    scene::SceneDescription description;
    ASSERT_TRUE(
        scene::ParseSceneText(R"({"length": 50, "users": [{"calibration": {"frames": 10}}]})",
                              "abort.json", description)
            .ok());
    scene::ScenePlayback session(std::move(description));
    session.Advance();
    session.TakeEvents();
    session.tracking().RequestCalibration(1, false);
    session.Advance();
    ASSERT_TRUE(session.tracking().IsCalibrating(1));
    session.TakeEvents();
    session.tracking().AbortCalibration(1);
    session.Advance();
    const std::vector<scene::UserEvent> events = session.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, UserEventKind::CalibrationEnd);
    EXPECT_FALSE(events[0].success);
    EXPECT_TRUE(events[0].aborted);
    EXPECT_FALSE(session.tracking().IsCalibrating(1));
}

// Ticks keep counting while the scene starts over, so tick 20 is frame 0 again. The user is lost
// before being found, and has to be calibrated anew: nothing carries over from the first round.
TEST(UserTracking, LoopingSceneLosesAndFindsEveryoneAgain) {
    TrackingApplication app(R"({"length": 20, "users": [{"calibration": {"frames": 3}}]})");
    app.Run(25);
    const std::vector<Logged> expected = {
        {0, "new 1"},  {1, "calibrating 1"},  {4, "calibrated 1"},  {20, "lost 1"},
        {20, "new 1"}, {21, "calibrating 1"}, {24, "calibrated 1"},
    };
    EXPECT_EQ(app.log(), expected);
}

// Exit 10 and enter 10 meet in one frame because the exit frame no longer belongs to the user.
// User 2 leaves during calibration, which gives only "lost" and no "failed". Calibrations of 50
// frames keep any end event out of these 12 ticks.
TEST(UserTracking, LeavingAndArrivingInOneFrameAreReportedInThatOrder) {
    TrackingApplication app(R"({"length": 30, "loop": false, "users": [
        {"id": 2, "exit": 10, "calibration": {"frames": 50}},
        {"id": 17, "enter": 10, "calibration": {"frames": 50}}]})");
    app.Run(12);
    const std::vector<Logged> expected = {
        {0, "new 2"}, {1, "calibrating 2"}, {10, "lost 2"}, {10, "new 17"}, {11, "calibrating 17"}};
    EXPECT_EQ(app.log(), expected);
}

TEST(UserTracking, APlayerWhoLeavesAndComesBackUnderTheSameIdStartsAfresh) {
    TrackingApplication app(R"({"length": 40, "loop": false, "users": [
        {"id": 2, "exit": 10, "calibration": {"frames": 3}},
        {"id": 2, "enter": 15, "position": [500, 2500], "calibration": {"frames": 4}}]})");
    app.Run(12);
    EXPECT_FALSE(app.tracking().IsPresent(2));
    app.Run(10);
    const std::vector<Logged> expected = {
        {0, "new 2"},  {1, "calibrating 2"},  {4, "calibrated 2"}, {10, "lost 2"},
        {15, "new 2"}, {16, "calibrating 2"}, {20, "calibrated 2"}};
    EXPECT_EQ(app.log(), expected);
    EXPECT_TRUE(app.tracking().IsTracking(2));
    EXPECT_EQ(app.tracking().PresentUsers(), std::vector<int>{2});
}

// The fault covers ticks 5, 6 and 7; its "to" is the first tick that works again. The user who
// entered at 6 is therefore reported at 8.
TEST(UserTracking, WaitFailuresDeliverNothingAndEventsFollowAfterwards) {
    TrackingApplication app(R"({"length": 40,
        "users": [{"enter": 6, "calibration": {"frames": 2}}],
        "faults": [{"type": "wait_fails", "from": 5, "to": 8}]})");
    app.Run(12);
    // The user arrives during the failure; the scene's clock went on, so the calibration,
    // requested at frame 8, ends two frames later.
    const std::vector<Logged> expected = {
        {5, "wait failed"}, {6, "wait failed"},   {7, "wait failed"},
        {8, "new 1"},       {9, "calibrating 1"}, {11, "calibrated 1"},
    };
    EXPECT_EQ(app.log(), expected);
}

TEST(UserTracking, ScenesWithManyUsersTrackThemAll) {
    std::string users;
    for (size_t i = 0; i < scene::kMaxUsers; ++i) {
        users += std::string(users.empty() ? "" : ",") + R"({"calibration": {"frames": 2}})";
    }
    TrackingApplication app(R"({"length": 20, "users": [)" + users + "]}");
    app.Run(5);
    const std::vector<int> present = app.tracking().PresentUsers();
    ASSERT_EQ(present.size(), scene::kMaxUsers);
    for (int id : present) {
        EXPECT_TRUE(app.tracking().IsTracking(id)) << id;
    }
}

}  // namespace
