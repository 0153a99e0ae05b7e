// The tracker through OpenNI itself: found through the build tree's private registry
// (OPEN_NI_INSTALL_PATH, set by CTest) as the user node of a configuration, or created over
// the depth node of one, on the scene sensor's depth. Events, ids, labels and statuses are
// what OpenNI hands an application.

#include <XnCppWrapper.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scene/scene_file_frame.h"
#include "scene_test_files.h"

namespace {

// Vendor and name together pick one node among those registered; the depth and the image node of
// the configuration share this query.
constexpr const char* kSceneQuery =
    "<Query><Vendor>Saltiro</Vendor><Name>SceneSensor</Name></Query>";
constexpr const char* kTrackerQuery =
    "<Query><Vendor>Saltiro</Vendor><Name>DepthTracker</Name></Query>";
// The fixtures macro is a string literal, joined to the file name at compile time.
const std::string kWalkIn = SALTIRO_TRACKER_FIXTURES "/walk_in.json";

// Builds the configuration for Open. Mirroring is set on the depth node alone, and the user node,
// if wanted, is listed after the depth node it is to be built on.
std::string Configuration(bool withUser, bool mirror) {
    std::string xml = "<OpenNI><ProductionNodes>";
    // The std::string is needed for the sum: two character pointers cannot be added.
    xml += std::string("<Node type=\"Depth\" name=\"Depth1\">") + kSceneQuery +
           "<Configuration><Mirror on=\"" + (mirror ? "true" : "false") +
           "\"/></Configuration></Node>";
    xml += std::string("<Node type=\"Image\" name=\"Image1\">") + kSceneQuery + "</Node>";
    if (withUser) {
        xml += std::string("<Node type=\"User\" name=\"User1\">") + kTrackerQuery + "</Node>";
    }
    return xml + "</ProductionNodes></OpenNI>";
}

struct Event {
    XnUInt32 frame;
    std::string what;
    // Lets a whole log be compared with the expected one in a single EXPECT_EQ, frames included.
    bool operator==(const Event&) const = default;
};

// GoogleTest prints events through this when logs differ; it finds the operator because it stands
// in the namespace of Event.
std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << "{" << event.frame << ", " << event.what << "}";
}

// Holds one OpenNI context with its nodes and a log of the events. A test calls Open first, then
// registers callbacks on user_, then starts generating; the log grows while frames are updated.
// The handles are members so that TearDown can unregister whatever a test registered, even one
// that stopped early at a failed assertion.
class TrackerThroughOpenNI : public ::testing::Test {
protected:
    // Set before a test can call Open, so the scene is known by the time the nodes are created;
    // the final 1 replaces a value already in the environment.
    void SetUp() override { setenv("SALTIRO_SCENE", kWalkIn.c_str(), 1); }
    void TearDown() override {
        // OpenNI keeps a registration's memory until it is unregistered, also past its shutdown.
        if (userCallbacks_ != nullptr) {
            user_.UnregisterUserCallbacks(userCallbacks_);
        }
        if (calibrationCallbacks_ != nullptr) {
            user_.GetSkeletonCap().UnregisterCalibrationCallbacks(calibrationCallbacks_);
        }
        user_.Release();
        depth_.Release();
        script_.Release();
        // The context goes last, after the nodes that live in it.
        context_.Release();
        unsetenv("SALTIRO_SCENE");
    }

    // Returns the status of loading the configuration, and looks the nodes up only if that
    // succeeded.
    XnStatus Open(bool withUser, bool mirror = false) {
        const std::string config = folder_.Write("config.xml", Configuration(withUser, mirror));
        xn::EnumerationErrors errors;
        const XnStatus status = context_.InitFromXmlFile(config.c_str(), script_, &errors);
        if (status == XN_STATUS_OK) {
            context_.FindExistingNode(XN_NODE_TYPE_DEPTH, depth_);
            // The result of the lookup is not checked: without a user node in the configuration
            // user_ stays invalid, which is what the test that creates its own node expects.
            context_.FindExistingNode(XN_NODE_TYPE_USER, user_);
        }
        return status;
    }

    // As the program's callbacks do: calibration for a new user, tracking once calibrated,
    // another attempt after a failure.
    void RegisterApplicationCallbacks() {
        // The fixture itself travels as the cookie, which is how the static callbacks get back to
        // the log. A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_EQ(user_.RegisterUserCallbacks(OnNewUser, OnLostUser, this, userCallbacks_),
                  XN_STATUS_OK);
        ASSERT_EQ(user_.GetSkeletonCap().RegisterCalibrationCallbacks(
                      OnCalibrationStart, OnCalibrationEnd, this, calibrationCallbacks_),
                  XN_STATUS_OK);
        ASSERT_EQ(user_.GetSkeletonCap().SetSkeletonProfile(XN_SKEL_PROFILE_ALL), XN_STATUS_OK);
    }

    void Wait(int frames) {
        for (int k = 0; k < frames; ++k) {
            ASSERT_EQ(context_.WaitAnyUpdateAll(), XN_STATUS_OK);
        }
    }
    // Waits until an event comes or `limit` frames passed.
    void WaitForEvent(int limit) {
        // Any growth of the log ends the wait after the update that brought it. Running out of
        // frames is no failure here, so callers check the size of the log themselves.
        const size_t before = events_.size();
        for (int k = 0; k < limit && events_.size() == before; ++k) {
            ASSERT_EQ(context_.WaitAnyUpdateAll(), XN_STATUS_OK);
        }
    }

    // Stamps the event with the frame ID the user node has at the moment of the callback.
    void Log(const std::string& what) { events_.push_back({user_.GetFrameID(), what}); }

    // Static, because OpenNI takes plain function pointers. The request is made inside the
    // callback, so calibration can begin with the very next frame.
    static void XN_CALLBACK_TYPE OnNewUser(xn::UserGenerator& user, XnUserID id, void* self) {
        static_cast<TrackerThroughOpenNI*>(self)->Log("new " + std::to_string(id));
        EXPECT_EQ(user.GetSkeletonCap().RequestCalibration(id, TRUE), XN_STATUS_OK);
    }
    static void XN_CALLBACK_TYPE OnLostUser(xn::UserGenerator&, XnUserID id, void* self) {
        static_cast<TrackerThroughOpenNI*>(self)->Log("lost " + std::to_string(id));
    }
    static void XN_CALLBACK_TYPE OnCalibrationStart(xn::SkeletonCapability&, XnUserID id,
                                                    void* self) {
        static_cast<TrackerThroughOpenNI*>(self)->Log("calibrating " + std::to_string(id));
    }
    static void XN_CALLBACK_TYPE OnCalibrationEnd(xn::SkeletonCapability& skeleton, XnUserID id,
                                                  XnBool success, void* self) {
        static_cast<TrackerThroughOpenNI*>(self)->Log((success ? "calibrated " : "failed ") +
                                                      std::to_string(id));
        // Success leads straight to tracking and failure straight to the next attempt, so the log
        // alternates between a start and an end until one attempt succeeds.
        if (success) {
            EXPECT_EQ(skeleton.StartTracking(id), XN_STATUS_OK);
        } else {
            skeleton.RequestCalibration(id, TRUE);
        }
    }

    xn::Context context_;
    scene_test::TempFolder folder_;
    xn::ScriptNode script_;
    xn::DepthGenerator depth_;
    xn::UserGenerator user_;
    XnCallbackHandle userCallbacks_ = nullptr, calibrationCallbacks_ = nullptr;
    std::vector<Event> events_;
};

TEST_F(TrackerThroughOpenNI, ConfigurationUserNodeIsTheTrackerOnTheSceneDepth) {
    ASSERT_EQ(Open(true), XN_STATUS_OK);
    ASSERT_TRUE(user_.IsValid());
    const XnProductionNodeDescription& description = user_.GetInfo().GetDescription();
    EXPECT_STREQ(description.strVendor, "Saltiro");
    EXPECT_STREQ(description.strName, "DepthTracker");
    xn::NodeInfoList needed = user_.GetInfo().GetNeededNodes();
    ASSERT_FALSE(needed.IsEmpty());
    xn::NodeInfo depthInfo = *needed.Begin();
    EXPECT_STREQ(depthInfo.GetInstanceName(), "Depth1") << "built on the existing depth node";

    EXPECT_TRUE(user_.IsCapabilitySupported(XN_CAPABILITY_SKELETON));
    EXPECT_FALSE(user_.IsCapabilitySupported(XN_CAPABILITY_POSE_DETECTION));
    // No pose is needed, so the callbacks can ask for calibration as soon as a user is found.
    EXPECT_FALSE(user_.GetSkeletonCap().NeedPoseForCalibration());
    EXPECT_TRUE(user_.GetSkeletonCap().IsJointAvailable(XN_SKEL_LEFT_HAND));
    EXPECT_FALSE(user_.GetSkeletonCap().IsJointAvailable(XN_SKEL_LEFT_WRIST));
}

// The parameter says whether the depth map is mirrored.
class TrackerOnMirroredDepth : public TrackerThroughOpenNI,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(TrackerOnMirroredDepth, UserIsFoundCalibratedAndTrackedInOrder) {
    const bool mirror = GetParam();
    ASSERT_EQ(Open(true, mirror), XN_STATUS_OK);
    RegisterApplicationCallbacks();
    ASSERT_EQ(context_.StartGeneratingAll(), XN_STATUS_OK);
    WaitForEvent(120);
    // Exactly one event: the calibration requested in the callback must not be announced in the
    // same update.
    ASSERT_EQ(events_.size(), 1u);
    const XnUInt32 found = events_[0].frame;
    EXPECT_EQ(events_[0].what, "new 1");
    EXPECT_EQ(found, depth_.GetFrameID()) << "the user node shows the depth node's frame";
    // Attempts while the user is still cut by the picture's edge fail; each failure is
    // followed by another attempt at once, until one succeeds.
    for (int k = 0; k < 120 && events_.back().what != "calibrated 1"; ++k) {
        ASSERT_EQ(context_.WaitAnyUpdateAll(), XN_STATUS_OK);
    }
    ASSERT_EQ(events_.back().what, "calibrated 1");
    std::vector<Event> expected = {{found, "new 1"}};
    // After the first event each attempt logs two, a start and an end. Five events give (5 - 1) /
    // 2 = 2 attempts.
    const int attempts = static_cast<int>(events_.size() - 1) / 2;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // An attempt spans ten frames and the next begins on the frame after it. For a user found
        // in frame 40 the first runs from 41 to 50 and the second from 51 to 60.
        const XnUInt32 start = found + 1 + 10 * attempt;
        expected.push_back({start, "calibrating 1"});
        // Every attempt but the last must have failed, since the loop above stops at the first
        // success.
        expected.push_back({start + 9, attempt + 1 < attempts ? "failed 1" : "calibrated 1"});
    }
    EXPECT_EQ(events_, expected);
    EXPECT_TRUE(user_.GetSkeletonCap().IsTracking(1));
    EXPECT_TRUE(user_.GetSkeletonCap().IsCalibrated(1));

    // The joints where the scene put them, mirrored with the depth map (the scene sensor's
    // frame k has frame ID k + 1). A standing user: the hands hang at the sides.
    Wait(10);
    scene::SceneFrame truth;
    std::string error;
    ASSERT_TRUE(scene::RenderSceneFrame(kWalkIn, static_cast<int>(user_.GetFrameID()) - 1, 0, 0,
                                        truth, error))
        << error;
    ASSERT_EQ(truth.users.size(), 1u);
    const struct {
        XnSkeletonJoint joint;
        float tolerance_mm;
    } joints[] = {{XN_SKEL_HEAD, 60},
                  {XN_SKEL_TORSO, 80},
                  {XN_SKEL_LEFT_HAND, 100},
                  {XN_SKEL_RIGHT_HAND, 100},
                  {XN_SKEL_LEFT_FOOT, 100}};
    for (const auto& [joint, tolerance] : joints) {
        XnSkeletonJointPosition position{};
        ASSERT_EQ(user_.GetSkeletonCap().GetSkeletonJointPosition(1, joint, position),
                  XN_STATUS_OK);
        EXPECT_GE(position.fConfidence, 0.5f) << "joint " << joint;
        // The scene's joints are indexed by OpenNI's own joint number, without a table between
        // them.
        const scene::JointSample& scripted = truth.users[0].joints[joint];
        // Mirroring turns the sign of X only: a joint scripted at 120 mm is expected at -120. The
        // joint keeps its name, so the left hand is still compared with the scripted left hand.
        EXPECT_NEAR(position.position.X, mirror ? -scripted.x_mm : scripted.x_mm, tolerance)
            << "joint " << joint;
        EXPECT_NEAR(position.position.Y, scripted.y_mm, tolerance) << "joint " << joint;
        EXPECT_NEAR(position.position.Z, scripted.z_mm, tolerance) << "joint " << joint;
    }
}

// Runs the test twice, without and with mirroring.
INSTANTIATE_TEST_SUITE_P(Mirror, TrackerOnMirroredDepth, ::testing::Bool());

TEST_F(TrackerThroughOpenNI, LabelsCentresAndStatuses) {
    ASSERT_EQ(Open(true), XN_STATUS_OK);
    bool found = false;
    // Only notes that a user came and asks for no calibration, so the user is still uncalibrated
    // for the status checks at the end. The lambda captures nothing, as it has to convert to a
    // plain function pointer; the flag comes in through the cookie.
    ASSERT_EQ(user_.RegisterUserCallbacks([](xn::UserGenerator&, XnUserID,
                                             void* seen) { *static_cast<bool*>(seen) = true; },
                                          nullptr, &found, userCallbacks_),
              XN_STATUS_OK);
    ASSERT_EQ(context_.StartGeneratingAll(), XN_STATUS_OK);
    for (int k = 0; k < 120 && !found; ++k) {
        ASSERT_EQ(context_.WaitAnyUpdateAll(), XN_STATUS_OK);
    }
    ASSERT_TRUE(found);
    Wait(20);  // well into view

    xn::SceneMetaData all, own;
    // User 0 asks for the labels of all users, another ID for that user alone. With one person in
    // the scene both maps have to agree in every pixel.
    ASSERT_EQ(user_.GetUserPixels(0, all), XN_STATUS_OK);
    ASSERT_EQ(user_.GetUserPixels(1, own), XN_STATUS_OK);
    xn::DepthMetaData depth;
    depth_.GetMetaData(depth);
    ASSERT_EQ(all.XRes(), depth.XRes());
    ASSERT_EQ(all.YRes(), depth.YRes());
    EXPECT_EQ(all.FrameID(), depth.FrameID());
    size_t userPixels = 0;
    for (XnUInt32 p = 0; p < all.XRes() * all.YRes(); ++p) {
        const XnLabel label = all.Data()[p];
        ASSERT_TRUE(label == 0 || label == 1) << "pixel " << p;
        ASSERT_EQ(own.Data()[p], label);
        if (label == 1) {
            ++userPixels;
            ASSERT_NE(depth.Data()[p], 0) << "a user pixel has depth";
        }
    }
    EXPECT_GT(userPixels, 2000u);
    xn::SceneMetaData none;
    // An ID that was never given out is an error, not an empty map.
    EXPECT_EQ(user_.GetUserPixels(5, none), XN_STATUS_NO_SUCH_USER);

    XnPoint3D centre{};
    ASSERT_EQ(user_.GetCoM(1, centre), XN_STATUS_OK);
    EXPECT_GT(centre.Z, 2000);
    EXPECT_LT(centre.Z, 3000);
    EXPECT_EQ(user_.GetCoM(5, centre), XN_STATUS_NO_SUCH_USER);
    XnUserID ids[4];
    // Goes in as the room in the array and comes back as the number of users written: 4 in, 1 out.
    XnUInt16 count = 4;
    ASSERT_EQ(user_.GetUsers(ids, count), XN_STATUS_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ids[0], 1u);

    xn::SkeletonCapability skeleton = user_.GetSkeletonCap();
    EXPECT_EQ(skeleton.StartTracking(1), XN_STATUS_INVALID_OPERATION) << "not calibrated";
    EXPECT_EQ(skeleton.RequestCalibration(5, TRUE), XN_STATUS_NO_SUCH_USER);
    EXPECT_EQ(skeleton.StartTracking(5), XN_STATUS_NO_SUCH_USER);
    XnSkeletonJointPosition joint{};
    EXPECT_EQ(skeleton.GetSkeletonJointPosition(5, XN_SKEL_HEAD, joint), XN_STATUS_NO_SUCH_USER);
    // A user who exists but is not tracked gives no error: the status is OK and only the
    // confidence of 0 tells that the position means nothing. An unknown user, just above, fails by
    // status.
    ASSERT_EQ(skeleton.GetSkeletonJointPosition(1, XN_SKEL_HEAD, joint), XN_STATUS_OK);
    EXPECT_EQ(joint.fConfidence, 0.0f) << "not tracked";
    EXPECT_FALSE(skeleton.IsCalibrating(1));
    EXPECT_EQ(skeleton.RequestCalibration(1, TRUE), XN_STATUS_OK);
    // The request counts at once, with no frame updated in between.
    EXPECT_TRUE(skeleton.IsCalibrating(1));
}

TEST_F(TrackerThroughOpenNI, CreatedOverTheDepthNodeOfAConfigurationWithoutUsers) {
    ASSERT_EQ(Open(false), XN_STATUS_OK);
    // Makes sure that the node used below is the one created here and not one from the
    // configuration.
    ASSERT_FALSE(user_.IsValid());
    xn::Query query;
    query.SetVendor("Saltiro");
    query.SetName("DepthTracker");
    // The query narrows the choice to this tracker; no depth node is named, and the check below
    // shows that the existing one was taken.
    ASSERT_EQ(user_.Create(context_, &query), XN_STATUS_OK);
    xn::NodeInfo depthInfo = *user_.GetInfo().GetNeededNodes().Begin();
    EXPECT_STREQ(depthInfo.GetInstanceName(), "Depth1");
    // Possible only now, as the callbacks are registered on the node just created.
    RegisterApplicationCallbacks();
    ASSERT_EQ(context_.StartGeneratingAll(), XN_STATUS_OK);
    WaitForEvent(120);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].what, "new 1");
}

}  // namespace
