#include "ni_module/module/skeleton_capability.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The skeleton capability of a node that knows user 1 alone; the rest answered plainly.
class TestSkeleton : public ni_module::SkeletonCapability {
public:
    XnStatus GetSkeletonJointPosition(XnUserID, XnSkeletonJoint,
                                      XnSkeletonJointPosition& position) override {
        position = XnSkeletonJointPosition{{1, 2, 3}, 1.0f};
        return XN_STATUS_OK;
    }
    XnBool NeedPoseForCalibration() override { return FALSE; }
    XnStatus GetCalibrationPose(XnChar* pose) override {
        pose[0] = '\0';
        return XN_STATUS_OK;
    }

    using SkeletonCapability::RaiseCalibrationEnd;
    using SkeletonCapability::RaiseCalibrationStart;

    std::vector<ni_module::UserChange> changes;

protected:
    bool KnowsUser(XnUserID user) override { return user == 1; }
    bool UserIs(XnUserID user, ni_module::UserState state) override {
        return user == 1 && state == ni_module::UserState::Tracking;
    }
    XnStatus Change(XnUserID, ni_module::UserChange change, bool) override {
        changes.push_back(change);
        return XN_STATUS_OK;
    }
};

std::set<XnSkeletonJoint> ActiveJoints(TestSkeleton& skeleton) {
    XnSkeletonJoint joints[ni_module::kJointNumberLimit];
    XnUInt16 count = ni_module::kJointNumberLimit;
    EXPECT_EQ(skeleton.EnumerateActiveJoints(joints, count), XN_STATUS_OK);
    std::set<XnSkeletonJoint> active(joints, joints + count);
    for (int number = 0; number < ni_module::kJointNumberLimit; ++number) {
        const auto joint = static_cast<XnSkeletonJoint>(number);
        EXPECT_EQ(skeleton.IsJointActive(joint) != FALSE, active.count(joint) == 1) << number;
    }
    return active;
}

void XN_CALLBACK_TYPE CountChange(void* cookie) {
    ++*static_cast<int*>(cookie);
}

TEST(SkeletonCapability, EachProfileActivatesItsJointsAndTellsTheHandlers) {
    struct Case {
        XnSkeletonProfile profile;
        std::set<XnSkeletonJoint> joints;
    };
    const std::vector<Case> cases = {
        {XN_SKEL_PROFILE_NONE, {}},
        {XN_SKEL_PROFILE_HEAD_HANDS, {XN_SKEL_HEAD, XN_SKEL_LEFT_HAND, XN_SKEL_RIGHT_HAND}},
        {XN_SKEL_PROFILE_UPPER,
         {XN_SKEL_HEAD, XN_SKEL_NECK, XN_SKEL_TORSO, XN_SKEL_LEFT_SHOULDER, XN_SKEL_LEFT_ELBOW,
          XN_SKEL_LEFT_HAND, XN_SKEL_RIGHT_SHOULDER, XN_SKEL_RIGHT_ELBOW, XN_SKEL_RIGHT_HAND}},
        {XN_SKEL_PROFILE_LOWER,
         {XN_SKEL_TORSO, XN_SKEL_LEFT_HIP, XN_SKEL_LEFT_KNEE, XN_SKEL_LEFT_FOOT, XN_SKEL_RIGHT_HIP,
          XN_SKEL_RIGHT_KNEE, XN_SKEL_RIGHT_FOOT}},
    };
    TestSkeleton skeleton;
    int changes = 0;
    XnCallbackHandle handle = nullptr;
    ASSERT_EQ(skeleton.RegisterToJointConfigurationChange(CountChange, &changes, handle),
              XN_STATUS_OK);
    EXPECT_EQ(ActiveJoints(skeleton).size(), static_cast<size_t>(ni_module::kBodyJointCount));
    for (const Case& c : cases) {
        const int before = changes;
        EXPECT_EQ(skeleton.SetSkeletonProfile(c.profile), XN_STATUS_OK) << c.profile;
        EXPECT_EQ(ActiveJoints(skeleton), c.joints) << c.profile;
        EXPECT_EQ(changes, before + 1) << c.profile;
    }
    EXPECT_EQ(skeleton.SetSkeletonProfile(XN_SKEL_PROFILE_ALL), XN_STATUS_OK);
    EXPECT_EQ(ActiveJoints(skeleton).size(), static_cast<size_t>(ni_module::kBodyJointCount));

    // What is refused changes nothing and tells nobody.
    const int before = changes;
    EXPECT_EQ(skeleton.SetSkeletonProfile(static_cast<XnSkeletonProfile>(99)), XN_STATUS_BAD_PARAM);
    EXPECT_EQ(skeleton.SetJointActive(XN_SKEL_WAIST, TRUE), XN_STATUS_BAD_PARAM);
    EXPECT_FALSE(skeleton.IsJointAvailable(XN_SKEL_WAIST));
    EXPECT_EQ(changes, before);
    EXPECT_EQ(ActiveJoints(skeleton).size(), static_cast<size_t>(ni_module::kBodyJointCount));

    skeleton.UnregisterFromJointConfigurationChange(handle);
    EXPECT_EQ(skeleton.SetJointActive(XN_SKEL_HEAD, FALSE), XN_STATUS_OK);
    EXPECT_EQ(changes, before);
    EXPECT_FALSE(skeleton.IsJointActive(XN_SKEL_HEAD));
}

TEST(SkeletonCapability, ActiveJointsNeedRoomForAll) {
    TestSkeleton skeleton;
    ASSERT_EQ(skeleton.SetSkeletonProfile(XN_SKEL_PROFILE_HEAD_HANDS), XN_STATUS_OK);
    XnSkeletonJoint joints[3];
    XnUInt16 count = 2;
    EXPECT_EQ(skeleton.EnumerateActiveJoints(joints, count), XN_STATUS_OUTPUT_BUFFER_OVERFLOW);
    count = 3;
    ASSERT_EQ(skeleton.EnumerateActiveJoints(joints, count), XN_STATUS_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(joints[0], XN_SKEL_HEAD);  // in the table's order
}

struct CalibrationLog {
    std::vector<std::string> calls;
};
void XN_CALLBACK_TYPE OnStart(XnUserID user, void* cookie) {
    static_cast<CalibrationLog*>(cookie)->calls.push_back("start " + std::to_string(user));
}
void XN_CALLBACK_TYPE OnEnd(XnUserID user, XnBool success, void* cookie) {
    static_cast<CalibrationLog*>(cookie)->calls.push_back("end " + std::to_string(user) +
                                                          (success ? " ok" : " failed"));
}
void XN_CALLBACK_TYPE OnComplete(XnUserID user, XnCalibrationStatus status, void* cookie) {
    static_cast<CalibrationLog*>(cookie)->calls.push_back("complete " + std::to_string(user) + " " +
                                                          std::to_string(status));
}

TEST(SkeletonCapability, CalibrationEventsReachBothKindsOfHandler) {
    TestSkeleton skeleton;
    CalibrationLog log;
    XnCallbackHandle pair = nullptr, start = nullptr, complete = nullptr;
    ASSERT_EQ(skeleton.RegisterCalibrationCallbacks(OnStart, OnEnd, &log, pair), XN_STATUS_OK);
    ASSERT_EQ(skeleton.RegisterToCalibrationStart(OnStart, &log, start), XN_STATUS_OK);
    ASSERT_EQ(skeleton.RegisterToCalibrationComplete(OnComplete, &log, complete), XN_STATUS_OK);
    skeleton.RaiseCalibrationStart(3);
    skeleton.RaiseCalibrationEnd(3, ni_module::kFailedCalibration);
    skeleton.RaiseCalibrationEnd(3, XN_CALIBRATION_STATUS_OK);
    const std::string failed = std::to_string(ni_module::kFailedCalibration);
    const std::string ok = std::to_string(XN_CALIBRATION_STATUS_OK);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"start 3", "start 3", "end 3 failed",
                                        "complete 3 " + failed, "end 3 ok", "complete 3 " + ok}));
    skeleton.UnregisterCalibrationCallbacks(pair);
    skeleton.UnregisterFromCalibrationStart(start);
    skeleton.UnregisterFromCalibrationComplete(complete);
    skeleton.RaiseCalibrationStart(4);
    skeleton.RaiseCalibrationEnd(4, XN_CALIBRATION_STATUS_OK);
    EXPECT_EQ(log.calls.size(), 6u);
}

TEST(SkeletonCapability, OrientationIsTheIdentityForKnownUsersAlone) {
    TestSkeleton skeleton;
    XnSkeletonJointTransformation transformation{};
    ASSERT_EQ(skeleton.GetSkeletonJoint(1, XN_SKEL_HEAD, transformation), XN_STATUS_OK);
    EXPECT_FLOAT_EQ(transformation.position.position.Z, 3.0f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(transformation.orientation.orientation.elements[i], i % 4 == 0 ? 1 : 0);
    }
    EXPECT_EQ(skeleton.GetSkeletonJoint(2, XN_SKEL_HEAD, transformation), XN_STATUS_NO_SUCH_USER);
}

TEST(SkeletonCapability, StatesAndRequestsGoThroughTheNode) {
    TestSkeleton skeleton;
    EXPECT_TRUE(skeleton.IsTracking(1));
    EXPECT_FALSE(skeleton.IsCalibrated(1));
    EXPECT_FALSE(skeleton.IsCalibrating(1));
    EXPECT_FALSE(skeleton.IsTracking(2));
    skeleton.RequestCalibration(1, TRUE);
    skeleton.AbortCalibration(1);
    skeleton.StartTracking(1);
    skeleton.StopTracking(1);
    skeleton.Reset(1);
    using C = ni_module::UserChange;
    EXPECT_EQ(skeleton.changes, (std::vector<C>{C::RequestCalibration, C::AbortCalibration,
                                                C::StartTracking, C::StopTracking, C::Reset}));
    EXPECT_EQ(skeleton.SetSmoothing(1.5f), XN_STATUS_BAD_PARAM);
    EXPECT_EQ(skeleton.SetSmoothing(0.5f), XN_STATUS_OK);
}

// Trackers in the two shapes the cores have: one that takes a forced calibration and knows
// wrong poses, one that does neither.
enum class PoseStatus { Ok, NoSuchUser, NotCalibrated, WrongPose };
enum class PlainStatus { Ok, NoSuchUser, NotCalibrated };

struct PoseTracker {
    PoseStatus answer = PoseStatus::Ok;
    bool forced = false;
    PoseStatus RequestCalibration(int, bool force) {
        forced = force;
        return answer;
    }
    PoseStatus AbortCalibration(int) { return answer; }
    PoseStatus StartTracking(int) { return answer; }
    PoseStatus StopTracking(int) { return answer; }
    PoseStatus ResetUser(int) { return answer; }
};

struct PlainTracker {
    PlainStatus answer = PlainStatus::Ok;
    int calls = 0;
    PlainStatus RequestCalibration(uint16_t) { return ++calls, answer; }
    PlainStatus AbortCalibration(uint16_t) { return answer; }
    PlainStatus StartTracking(uint16_t) { return answer; }
    PlainStatus StopTracking(uint16_t) { return answer; }
    PlainStatus ResetUser(uint16_t) { return answer; }
};

TEST(UserRequests, TrackersAnswersBecomeOpenNiStatuses) {
    using C = ni_module::UserChange;
    const struct {
        PoseStatus answer;
        XnStatus status;
    } cases[] = {{PoseStatus::Ok, XN_STATUS_OK},
                 {PoseStatus::NoSuchUser, XN_STATUS_NO_SUCH_USER},
                 {PoseStatus::NotCalibrated, XN_STATUS_INVALID_OPERATION},
                 {PoseStatus::WrongPose, XN_STATUS_BAD_PARAM}};
    for (const auto& c : cases) {
        PoseTracker pose;
        pose.answer = c.answer;
        EXPECT_EQ(ni_module::ChangeUserOf(pose, 1, C::RequestCalibration, true), c.status);
        EXPECT_TRUE(pose.forced);
        for (C change : {C::AbortCalibration, C::StartTracking, C::StopTracking, C::Reset}) {
            EXPECT_EQ(ni_module::ChangeUserOf(pose, 1, change, false), c.status);
        }
        if (c.answer != PoseStatus::WrongPose) {
            PlainTracker plain;
            plain.answer = static_cast<PlainStatus>(c.answer);
            EXPECT_EQ(ni_module::ChangeUserOf(plain, uint16_t{1}, C::RequestCalibration, true),
                      c.status);
            EXPECT_EQ(plain.calls, 1);
        }
    }
}

}  // namespace
