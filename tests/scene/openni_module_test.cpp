// The scene sensor through OpenNI itself: the module is found through the build tree's private
// registry (OPEN_NI_INSTALL_PATH, set by CTest), its nodes come from an XML configuration, and
// the frames, callbacks and joints are what OpenNI hands an application.

#include <XnCppWrapper.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "scene/scene_file_frame.h"
#include "scene/scene_limits.h"
#include "scene_test_files.h"

namespace {

// Runs the scene sensor as an application would. A test writes scene JSON and a generated XML
// configuration into a temporary folder, OpenNI builds the nodes from them, and the assertions
// read maps, events and joints back. The fixture holds the context, nodes and callback handles;
// opening must succeed before the nodes are used, callbacks are registered before the first wait,
// and a wait moves the scene on by one frame. Callbacks append to a shared log and themselves ask
// for the next step, from pose to calibration to tracking, so the log shows the order of the whole
// exchange.
constexpr const char* kQuery = "<Query><Vendor>Saltiro</Vendor><Name>SceneSensor</Name></Query>";

// An empty string leaves that node's <Configuration> element empty, so the node keeps what the
// scene gives it. The text goes into the XML unescaped and must be well-formed by itself.
struct NodeConfiguration {
    std::string depth;  // XML inside <Configuration> of each node
    std::string image;
    std::string user;
    // False leaves the User node out of the XML, so user_ stays invalid after opening until a test
    // creates it.
    bool withUser = true;
};

// The depth node is written first and the user node last. The vendor and name query in each node
// pins it to this module even when the registry offers another module for the same node type.
std::string ConfigurationXml(const NodeConfiguration& nodes) {
    std::string xml = "<OpenNI><ProductionNodes>";
    xml += std::string("<Node type=\"Depth\" name=\"Depth1\">") + kQuery + "<Configuration>" +
           nodes.depth + "</Configuration></Node>";
    xml += std::string("<Node type=\"Image\" name=\"Image1\">") + kQuery + "<Configuration>" +
           nodes.image + "</Configuration></Node>";
    if (nodes.withUser) {
        xml += std::string("<Node type=\"User\" name=\"User1\">") + kQuery + "<Configuration>" +
               nodes.user + "</Configuration></Node>";
    }
    return xml + "</ProductionNodes></OpenNI>";
}

// What an application sees of the user node's events, with the frame they came with.
struct Event {
    // OpenNI's frame ID, which starts at 1, not the scene's frame index, which starts at 0.
    XnUInt32 frame;
    std::string what;
    // Compares both fields, so a test can compare the whole log with one EXPECT_EQ and catch a
    // right event on a wrong frame.
    bool operator==(const Event&) const = default;
};

// GoogleTest uses this to print the events of a log that does not match; without it a failure
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << "{" << event.frame << ", " << event.what << "}";
}

class SceneSensorThroughOpenNI : public ::testing::Test {
protected:
    // The variable may be set in the shell that runs the tests, and it takes precedence over the
    // node property, so tests that choose a scene in another way need it gone.
    void SetUp() override { unsetenv("SALTIRO_SCENE"); }
    void TearDown() override {
        // Nodes and context go while folder_ still exists. A test that has already called Close
        // can pass through here again, because the callback handles are null by then.
        Close();
        unsetenv("SALTIRO_SCENE");
    }

    // Plays `sceneText` (named by the environment) with the nodes of `nodes`.
    XnStatus Open(const std::string& sceneText, const NodeConfiguration& nodes = {}) {
        // The path is kept because the frame tests render the same file again for comparison.
        scenePath_ = folder_.Write("scene.json", sceneText);
        // Must come before OpenConfiguration, which creates the nodes. The 1 replaces the value
        // left by an earlier Open in the same test.
        setenv("SALTIRO_SCENE", scenePath_.c_str(), 1);
        return OpenConfiguration(nodes);
    }

    // Called directly by tests that choose the scene by a property, by the variable or not at all.
    // On failure the node wrappers are not filled, so a caller must check the status before it
    // uses them.
    XnStatus OpenConfiguration(const NodeConfiguration& nodes) {
        const std::string config = folder_.Write("config.xml", ConfigurationXml(nodes));
        xn::EnumerationErrors errors;
        const XnStatus status = context_.InitFromXmlFile(config.c_str(), script_, &errors);
        if (status == XN_STATUS_OK) {
            // The statuses are not looked at: a node missing from the configuration leaves its
            // wrapper invalid, which the test that creates the user node later relies on.
            context_.FindExistingNode(XN_NODE_TYPE_DEPTH, depth_);
            context_.FindExistingNode(XN_NODE_TYPE_IMAGE, image_);
            context_.FindExistingNode(XN_NODE_TYPE_USER, user_);
        }
        return status;
    }

    // Callbacks go first, because unregistering them needs a valid user_. Each handle is set to
    // null afterwards so that a second Close skips it.
    void Close() {
        // OpenNI keeps a registration's memory until it is unregistered, also past its shutdown.
        if (userCallbacks_ != nullptr) {
            user_.UnregisterUserCallbacks(userCallbacks_);
            userCallbacks_ = nullptr;
        }
        if (calibrationCallbacks_ != nullptr) {
            user_.GetSkeletonCap().UnregisterCalibrationCallbacks(calibrationCallbacks_);
            calibrationCallbacks_ = nullptr;
        }
        if (poseCallbacks_ != nullptr) {
            user_.GetPoseDetectionCap().UnregisterFromPoseCallbacks(poseCallbacks_);
            poseCallbacks_ = nullptr;
        }
        // The wrappers hold references to their nodes, so they are dropped before the script node
        // and, last, the context.
        user_.Release();
        image_.Release();
        depth_.Release();
        script_.Release();
        context_.Release();
    }

    // Callbacks as an OpenNI application registers them: calibration or the pose on a new
    // user, tracking on success, a new try on failure. Each event is logged with its frame.
    void RegisterApplicationCallbacks() {
        // Call this after a successful open and before the first wait, or the events of the first
        // frame are missed. An ASSERT that fails here ends this helper and not the calling test,
        // which goes on but is marked as failed.
        ASSERT_EQ(user_.RegisterUserCallbacks(OnNewUser, OnLostUser, this, userCallbacks_),
                  XN_STATUS_OK);
        ASSERT_EQ(user_.GetSkeletonCap().RegisterCalibrationCallbacks(
                      OnCalibrationStart, OnCalibrationEnd, this, calibrationCallbacks_),
                  XN_STATUS_OK);
        // A scene that asks for no pose has no pose detection capability by default, so the pose
        // callbacks are registered only where the skeleton says it needs them.
        if (user_.GetSkeletonCap().NeedPoseForCalibration()) {
            // The call below takes no buffer size, so a pose name must fit in 19 characters and
            // its terminator.
            XnChar pose[20] = {};
            ASSERT_EQ(user_.GetSkeletonCap().GetCalibrationPose(pose), XN_STATUS_OK);
            // A non-empty pose_ is what later sends LookForPoseOrCalibrate down the pose path.
            pose_ = pose;
            ASSERT_EQ(user_.GetPoseDetectionCap().RegisterToPoseCallbacks(OnPoseDetected, OnPoseEnd,
                                                                          this, poseCallbacks_),
                      XN_STATUS_OK);
        }
        // The whole skeleton is asked for, since JointsOnLabels reads head, torso, arms and legs.
        user_.GetSkeletonCap().SetSkeletonProfile(XN_SKEL_PROFILE_ALL);
    }

    // Waits `count` times; returns the statuses.
    std::vector<XnStatus> Wait(int count) {
        std::vector<XnStatus> statuses;
        for (int i = 0; i < count; ++i) {
            // The registered callbacks run inside this call. A failing status is collected and the
            // loop goes on, so a test can expect failures in the middle of a run.
            statuses.push_back(context_.WaitAnyUpdateAll());
        }
        return statuses;
    }

    void Log(const std::string& what) {
        // events_ has no lock, which is sound only while the callbacks come on the thread that
        // waits.
        EXPECT_EQ(std::this_thread::get_id(), testThread_) << "callbacks run on the waiting thread";
        // The frame ID is read while the callback runs, so the event carries the frame being
        // delivered: a user who enters at scene frame 2 is logged with 3.
        events_.push_back({user_.GetFrameID(), what});
    }
    // Shared by the first attempt and the retries. An empty pose_ means calibration can start at
    // once; otherwise the pose must be seen first, and OnPoseDetected asks for the calibration.
    // TRUE disregards any earlier calibration.
    void LookForPoseOrCalibrate(XnUserID user) {
        if (!pose_.empty()) {
            user_.GetPoseDetectionCap().StartPoseDetection(pose_.c_str(), user);
        } else {
            user_.GetSkeletonCap().RequestCalibration(user, TRUE);
        }
    }

    // OpenNI takes plain function pointers, so the callbacks are static and get the fixture back
    // from the cookie, which is the `this` given at registration.
    static void XN_CALLBACK_TYPE OnNewUser(xn::UserGenerator&, XnUserID user, void* self) {
        auto* test = static_cast<SceneSensorThroughOpenNI*>(self);
        test->Log("new " + std::to_string(user));
        test->LookForPoseOrCalibrate(user);
    }
    // Nothing is stopped here: the sensor itself must end the tracking of a lost user, and
    // UserIsFoundCalibratedTrackedAndLostInOrder checks that it did.
    static void XN_CALLBACK_TYPE OnLostUser(xn::UserGenerator&, XnUserID user, void* self) {
        static_cast<SceneSensorThroughOpenNI*>(self)->Log("lost " + std::to_string(user));
    }
    static void XN_CALLBACK_TYPE OnCalibrationStart(xn::SkeletonCapability&, XnUserID user,
                                                    void* self) {
        static_cast<SceneSensorThroughOpenNI*>(self)->Log("calibrating " + std::to_string(user));
    }
    // Tracking starts inside the callback, so the user already counts as tracked when the wait
    // that delivered the event returns.
    static void XN_CALLBACK_TYPE OnCalibrationEnd(xn::SkeletonCapability& skeleton, XnUserID user,
                                                  XnBool success, void* self) {
        auto* test = static_cast<SceneSensorThroughOpenNI*>(self);
        test->Log((success ? "calibrated " : "failed ") + std::to_string(user));
        if (success) {
            skeleton.StartTracking(user);
        } else {
            // Retries have no limit, so a scene with one scripted failure logs \"failed\" once and
            // then calibrates again on the next frame.
            test->LookForPoseOrCalibrate(user);
        }
    }
    static void XN_CALLBACK_TYPE OnPoseDetected(xn::PoseDetectionCapability& pose,
                                                const XnChar* name, XnUserID user, void* self) {
        auto* test = static_cast<SceneSensorThroughOpenNI*>(self);
        test->Log(std::string("pose ") + name + " " + std::to_string(user));
        // Detection stops before calibration is requested, so that a pose still held on later
        // frames is not answered with a second request.
        pose.StopPoseDetection(user);
        test->user_.GetSkeletonCap().RequestCalibration(user, TRUE);
    }
    // The pose test expects no such entry, so a pose end reported after detection was stopped
    // would fail it.
    static void XN_CALLBACK_TYPE OnPoseEnd(xn::PoseDetectionCapability&, const XnChar*,
                                           XnUserID user, void* self) {
        static_cast<SceneSensorThroughOpenNI*>(self)->Log("pose ended " + std::to_string(user));
    }

    // Declared first and so destroyed last: the scene and configuration files outlive the context
    // and nodes made from them.
    scene_test::TempFolder folder_;
    // Set by Open alone; it stays empty in tests that call OpenConfiguration themselves.
    std::string scenePath_;
    xn::Context context_;
    xn::ScriptNode script_;
    xn::DepthGenerator depth_;
    xn::ImageGenerator image_;
    xn::UserGenerator user_;
    // Null means not registered, which Close relies on.
    XnCallbackHandle userCallbacks_ = nullptr, calibrationCallbacks_ = nullptr,
                     poseCallbacks_ = nullptr;
    // Empty until RegisterApplicationCallbacks finds that calibration needs a pose.
    std::string pose_;
    std::vector<Event> events_;
    // Taken when the fixture is constructed, on the thread that later runs the test body and its
    // waits.
    std::thread::id testThread_ = std::this_thread::get_id();
};

// One user who stands still at x 200 and z 2400. CentreOfMassLiesInTheBody depends on these two
// numbers.
constexpr const char* kStandingUser =
    R"({"length": 300, "users": [{"position": [200, 2400], "calibration": {"frames": 3}}]})";

TEST_F(SceneSensorThroughOpenNI, ConfigurationOfDepthImageAndUserInitialises) {
    ASSERT_EQ(Open(kStandingUser), XN_STATUS_OK);
    ASSERT_TRUE(depth_.IsValid());
    ASSERT_TRUE(image_.IsValid());
    ASSERT_TRUE(user_.IsValid());
    // The casts give the list a single element type; pointers to three different node classes
    // would not deduce one.
    for (xn::ProductionNode* node :
         {static_cast<xn::ProductionNode*>(&depth_), static_cast<xn::ProductionNode*>(&image_),
          static_cast<xn::ProductionNode*>(&user_)}) {
        const XnProductionNodeDescription& description = node->GetInfo().GetDescription();
        EXPECT_STREQ(description.strVendor, "Saltiro");
        EXPECT_STREQ(description.strName, "SceneSensor");
    }
    xn::DepthMetaData depthMeta;
    xn::ImageMetaData imageMeta;
    depth_.GetMetaData(depthMeta);
    image_.GetMetaData(imageMeta);
    // The scene names no size, so 640 by 480 is the sensor's default. Later tests tell scenes
    // apart by this width against 320.
    EXPECT_EQ(depthMeta.FullXRes(), 640u);
    EXPECT_EQ(depthMeta.FullYRes(), 480u);
    EXPECT_EQ(imageMeta.FullXRes(), 640u);
    EXPECT_EQ(imageMeta.FullYRes(), 480u);
    EXPECT_EQ(imageMeta.PixelFormat(), XN_PIXEL_FORMAT_RGB24);
    EXPECT_TRUE(depth_.IsCapabilitySupported(XN_CAPABILITY_MIRROR));
    EXPECT_TRUE(image_.IsCapabilitySupported(XN_CAPABILITY_MIRROR));
    EXPECT_TRUE(user_.IsCapabilitySupported(XN_CAPABILITY_SKELETON));
    EXPECT_FALSE(user_.IsCapabilitySupported(XN_CAPABILITY_POSE_DETECTION));
    EXPECT_FALSE(user_.GetSkeletonCap().NeedPoseForCalibration());
    XnFieldOfView fov;
    depth_.GetFieldOfView(fov);
    // OpenNI gives the angles in radians: 57 degrees are about 0.9948 and 43 degrees about 0.7505.
    EXPECT_NEAR(fov.fHFOV, 57.0 * 3.14159265 / 180.0, 1e-6);
    EXPECT_NEAR(fov.fVFOV, 43.0 * 3.14159265 / 180.0, 1e-6);
    XnMapOutputMode modes[8];
    // Goes in as the capacity of the array and comes back as the number of modes filled in, which
    // bounds the loop below.
    XnUInt32 count = 8;
    ASSERT_EQ(depth_.GetSupportedMapOutputModes(modes, count), XN_STATUS_OK);
    bool half = false;
    for (XnUInt32 i = 0; i < count; ++i) {
        half |= modes[i].nXRes == 320 && modes[i].nYRes == 240;
    }
    EXPECT_TRUE(half);
}

TEST_F(SceneSensorThroughOpenNI, EveryWaitDeliversTheNextFrameOfTheScene) {
    // The user walks during these frames, so a frame that is repeated or skipped differs from the
    // expected picture instead of passing unnoticed.
    const char* scene = R"({"length": 100, "users": [
        {"position": [-1200, 2600], "timeline": [{"at": 0, "move": "walk", "to": [800, 2300], "frames": 40}]}]})";
    ASSERT_EQ(Open(scene), XN_STATUS_OK);
    ASSERT_EQ(context_.StartGeneratingAll(), XN_STATUS_OK);
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(context_.WaitAnyUpdateAll(), XN_STATUS_OK);
        xn::DepthMetaData depthMeta;
        xn::ImageMetaData imageMeta;
        xn::SceneMetaData sceneMeta;
        depth_.GetMetaData(depthMeta);
        image_.GetMetaData(imageMeta);
        // User 0 asks for the labels of all users in one map.
        ASSERT_EQ(user_.GetUserPixels(0, sceneMeta), XN_STATUS_OK);
        EXPECT_EQ(depthMeta.FrameID(), static_cast<XnUInt32>(k + 1));
        EXPECT_EQ(imageMeta.FrameID(), depthMeta.FrameID());
        EXPECT_EQ(sceneMeta.FrameID(), depthMeta.FrameID());
        XnUInt64 frameIndex = 0;
        ASSERT_EQ(depth_.GetIntProperty("Saltiro.FrameIndex", frameIndex), XN_STATUS_OK);
        // The two counters differ by one: the first wait has frame ID 1 and scene index 0.
        EXPECT_EQ(frameIndex, static_cast<XnUInt64>(k));

        scene::SceneFrame expected;
        std::string error;
        // The reference picture comes from the renderer directly, without OpenNI. Zeros for width
        // and height give the sensor's own size, as the size check below confirms.
        ASSERT_TRUE(scene::RenderSceneFrame(scenePath_, k, 0, 0, expected, error)) << error;
        const size_t pixels = expected.depth_mm.size();
        // Must hold before the comparisons, which read as many values from OpenNI's map as the
        // expected picture has. For 640 by 480 that is 307200 pixels of 2 bytes, 614400 in all.
        ASSERT_EQ(depthMeta.DataSize(), pixels * sizeof(XnDepthPixel));
        EXPECT_TRUE(
            std::equal(expected.depth_mm.begin(), expected.depth_mm.end(), depthMeta.Data()))
            << "frame " << k;
        EXPECT_TRUE(std::equal(expected.rgb.begin(), expected.rgb.end(), imageMeta.Data()))
            << "frame " << k;
        EXPECT_TRUE(std::equal(expected.labels.begin(), expected.labels.end(), sceneMeta.Data()))
            << "frame " << k;
    }
}

TEST_F(SceneSensorThroughOpenNI, WaitsArePacedByTheScenesFrameRate) {
    ASSERT_EQ(Open(R"({"length": 100, "sensor": {"fps": 50}})"), XN_STATUS_OK);
    context_.StartGeneratingAll();
    const auto start = std::chrono::steady_clock::now();
    Wait(10);
    // Ten frames at 50 per second take at least nine periods, however busy the machine.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(180));
}

TEST_F(SceneSensorThroughOpenNI, UserIsFoundCalibratedTrackedAndLostInOrder) {
    ASSERT_EQ(Open(R"({"length": 300, "users": [
        {"enter": 2, "exit": 20, "calibration": {"frames": 4, "failures": 1}}]})"),
              XN_STATUS_OK);
    RegisterApplicationCallbacks();
    context_.StartGeneratingAll();
    // Frame IDs count from 1: scene frame k comes with frame ID k + 1.
    const std::vector<XnStatus> statuses = Wait(13);
    for (XnStatus status : statuses) {
        ASSERT_EQ(status, XN_STATUS_OK);
    }
    // The calibration ends on frame 13, and its callback has started the tracking before the last
    // of the 13 waits returns.
    EXPECT_TRUE(user_.GetSkeletonCap().IsTracking(1));
    // Goes on to frame ID 23, past the exit at scene frame 20.
    Wait(10);
    // Entering at scene frame 2 gives ID 3. The calibration asked for there starts on the next
    // frame, 4, and takes 4 frames, so the scripted failure comes at 8. The retry starts at 9 and
    // succeeds at 13, and the exit at 20 gives ID 21.
    const std::vector<Event> expected = {
        {3, "new 1"},         {4, "calibrating 1"}, {8, "failed 1"},
        {9, "calibrating 1"}, {13, "calibrated 1"}, {21, "lost 1"},
    };
    EXPECT_EQ(events_, expected);
    EXPECT_FALSE(user_.GetSkeletonCap().IsTracking(1));
    EXPECT_EQ(user_.GetNumberOfUsers(), 0);
}

TEST_F(SceneSensorThroughOpenNI, PoseNeedingSensorCalibratesOnlyAfterThePose) {
    ASSERT_EQ(Open(R"({"length": 300, "sensor": {"pose_required": true, "pose_name": "Psi"},
        "users": [{"calibration": {"frames": 3}, "timeline": [
            {"at": 10, "move": "calibration_pose", "frames": 4}]}]})"),
              XN_STATUS_OK);
    ASSERT_TRUE(user_.IsCapabilitySupported(XN_CAPABILITY_POSE_DETECTION));
    ASSERT_TRUE(user_.GetSkeletonCap().NeedPoseForCalibration());
    RegisterApplicationCallbacks();
    EXPECT_EQ(pose_, "Psi");
    context_.StartGeneratingAll();
    // Runs six frames past the last expected event, so that a stray one would show up in the log.
    Wait(25);
    // The move into the pose starts at scene frame 10 and takes 4 frames, so the pose is complete
    // at 14, which is ID 15. Calibration starts on the next frame, 16, and takes 3 frames, to 19.
    const std::vector<Event> expected = {
        {1, "new 1"}, {15, "pose Psi 1"}, {16, "calibrating 1"}, {19, "calibrated 1"}};
    EXPECT_EQ(events_, expected);
}

TEST_F(SceneSensorThroughOpenNI, PoseRequiredWithoutPoseDetectionIsVisible) {
    ASSERT_EQ(Open(R"({"length": 10, "sensor": {"pose_required": true, "pose_detection": false}})"),
              XN_STATUS_OK);
    // The two settings are independent: a scene can demand a pose and still offer no way to detect
    // it. RegisterApplicationCallbacks is not used here, as it would go on to register pose
    // callbacks.
    EXPECT_TRUE(user_.GetSkeletonCap().NeedPoseForCalibration());
    EXPECT_FALSE(user_.IsCapabilitySupported(XN_CAPABILITY_POSE_DETECTION));
}

// The parameters are whether the maps are mirrored and how wide they are.
class JointsOnLabels : public SceneSensorThroughOpenNI,
                       public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(JointsOnLabels, EveryTrackedJointProjectsOntoItsUsersPixels) {
    const auto [mirror, width] = GetParam();
    NodeConfiguration nodes;
    // The height follows from a 4:3 picture: 640 * 3 / 4 = 480 and 320 * 3 / 4 = 240.
    const std::string mode = "<MapOutputMode xRes=\"" + std::to_string(width) + "\" yRes=\"" +
                             std::to_string(width * 3 / 4) + "\" FPS=\"30\"/>";
    nodes.depth = mode + (mirror ? "<Mirror on=\"true\"/>" : "");
    nodes.image = mode + (mirror ? "<Mirror on=\"true\"/>" : "");
    ASSERT_EQ(
        Open(R"({"length": 300, "users": [{"id": 3, "position": [-300, 2600], "pose": "open_arms",
                       "calibration": {"frames": 2}}]})",
             nodes),
        XN_STATUS_OK);
    RegisterApplicationCallbacks();
    context_.StartGeneratingAll();
    // The user is new on frame 1, calibrates from 2 and, with 2 calibration frames, is done on 4.
    // The fifth wait delivers a frame for which tracking is already on.
    Wait(5);
    ASSERT_TRUE(user_.GetSkeletonCap().IsTracking(3));
    xn::SceneMetaData labels;
    ASSERT_EQ(user_.GetUserPixels(0, labels), XN_STATUS_OK);
    // The user node got no mode of its own, so this shows that its labels follow the depth node's
    // size.
    ASSERT_EQ(labels.XRes(), static_cast<XnUInt32>(width));
    const XnSkeletonJoint joints[] = {
        XN_SKEL_HEAD,       XN_SKEL_NECK,       XN_SKEL_TORSO,          XN_SKEL_LEFT_SHOULDER,
        XN_SKEL_LEFT_ELBOW, XN_SKEL_LEFT_HAND,  XN_SKEL_RIGHT_SHOULDER, XN_SKEL_RIGHT_ELBOW,
        XN_SKEL_RIGHT_HAND, XN_SKEL_LEFT_HIP,   XN_SKEL_LEFT_KNEE,      XN_SKEL_LEFT_FOOT,
        XN_SKEL_RIGHT_HIP,  XN_SKEL_RIGHT_KNEE, XN_SKEL_RIGHT_FOOT};
    for (XnSkeletonJoint joint : joints) {
        XnSkeletonJointPosition position;
        ASSERT_EQ(user_.GetSkeletonCap().GetSkeletonJointPosition(3, joint, position),
                  XN_STATUS_OK);
        EXPECT_EQ(position.fConfidence, 1.0f) << joint;
        XnPoint3D projective;
        // The conversion works in pixels of the depth node's current output mode, the same grid as
        // the labels.
        depth_.ConvertRealWorldToProjective(1, &position.position, &projective);
        const int x = static_cast<int>(projective.X), y = static_cast<int>(projective.Y);
        // An ASSERT and not an EXPECT, because the lookup below would read outside the map for a
        // joint off the picture.
        ASSERT_TRUE(x >= 0 && x < static_cast<int>(labels.XRes()) && y >= 0 &&
                    y < static_cast<int>(labels.YRes()))
            << "joint " << joint;
        // The scene gives the user the ID 3, and labels hold user IDs, so background or another
        // user's pixel would not match.
        EXPECT_EQ(labels(x, y), 3) << "joint " << joint << " at " << x << ", " << y;
    }
    // Mirroring turns the user's right hand to the picture's right.
    XnSkeletonJointPosition right;
    user_.GetSkeletonCap().GetSkeletonJointPosition(3, XN_SKEL_RIGHT_HAND, right);
    XnPoint3D projective;
    depth_.ConvertRealWorldToProjective(1, &right.position, &projective);
    // Compares two truth values, so one line covers both cases: the hand lies right of the middle
    // when mirrored and not right of it otherwise.
    EXPECT_EQ(projective.X > width / 2.0, mirror);
}

// Two mirror settings and two widths make four tests.
INSTANTIATE_TEST_SUITE_P(MirrorAndResolution, JointsOnLabels,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(640, 320)));

TEST_F(SceneSensorThroughOpenNI, UntrackedAndScriptedLowConfidenceJoints) {
    ASSERT_EQ(Open(R"({"length": 100, "users": [{"calibration": {"frames": 2},
        "low_confidence": [{"from": 6, "to": 9, "joints": ["left_hand"], "confidence": 0.5}]}]})"),
              XN_STATUS_OK);
    // No callbacks are registered here, so nothing calibrates the user until the test asks for it.
    context_.StartGeneratingAll();
    Wait(1);
    XnSkeletonJointPosition hand;
    ASSERT_EQ(user_.GetSkeletonCap().GetSkeletonJointPosition(1, XN_SKEL_LEFT_HAND, hand),
              XN_STATUS_OK);
    EXPECT_EQ(hand.fConfidence, 0.0f) << "not tracked yet";
    // An unknown user is an error, while a known user who is not tracked gives XN_STATUS_OK with a
    // confidence of 0.
    EXPECT_EQ(user_.GetSkeletonCap().GetSkeletonJointPosition(9, XN_SKEL_LEFT_HAND, hand),
              XN_STATUS_NO_SUCH_USER);
    user_.GetSkeletonCap().RequestCalibration(1, TRUE);
    // The request is made after frame 1, so calibration starts on frame 2 and its 2 frames end on
    // 4.
    Wait(3);
    ASSERT_EQ(user_.GetSkeletonCap().StartTracking(1), XN_STATUS_OK);
    // Read without another wait: the joint has its confidence as soon as StartTracking returns.
    user_.GetSkeletonCap().GetSkeletonJointPosition(1, XN_SKEL_LEFT_HAND, hand);
    EXPECT_EQ(hand.fConfidence, 1.0f);
    Wait(3);  // scene frame 6
    user_.GetSkeletonCap().GetSkeletonJointPosition(1, XN_SKEL_LEFT_HAND, hand);
    EXPECT_EQ(hand.fConfidence, 0.5f);
    // The low confidence is scripted for the left hand alone, so the other hand must keep its full
    // value on the same frame.
    user_.GetSkeletonCap().GetSkeletonJointPosition(1, XN_SKEL_RIGHT_HAND, hand);
    EXPECT_EQ(hand.fConfidence, 1.0f);
}

TEST_F(SceneSensorThroughOpenNI, WaitsFailWhereTheSceneSays) {
    ASSERT_EQ(Open(R"({"length": 100, "faults": [
        {"type": "wait_fails", "from": 3, "to": 6},
        {"type": "wait_fails", "from": 8, "to": 9, "status": "disconnected"}]})"),
              XN_STATUS_OK);
    context_.StartGeneratingAll();
    const std::vector<XnStatus> statuses = Wait(10);
    // Wait number i, counted from 0, plays scene frame i. \"to\" is exclusive: 3 to 6 fails the
    // waits 3, 4 and 5, and 8 to 9 fails just 8. A fault without a status gives a timeout.
    const std::vector<XnStatus> expected = {XN_STATUS_OK,
                                            XN_STATUS_OK,
                                            XN_STATUS_OK,
                                            XN_STATUS_WAIT_DATA_TIMEOUT,
                                            XN_STATUS_WAIT_DATA_TIMEOUT,
                                            XN_STATUS_WAIT_DATA_TIMEOUT,
                                            XN_STATUS_OK,
                                            XN_STATUS_OK,
                                            XN_STATUS_DEVICE_NOT_CONNECTED,
                                            XN_STATUS_OK};
    EXPECT_EQ(statuses, expected);
    // The maps of a failed wait stay those of the last good frame.
    XnUInt64 frameIndex = 0;
    // Failed waits use up scene frames too: after ten waits with four failures the index is 9,
    // where counting the good waits alone would give 5.
    depth_.GetIntProperty("Saltiro.FrameIndex", frameIndex);
    EXPECT_EQ(frameIndex, 9u);
}

struct BadSceneCase {
    const char* name;
    const char* text;  // null: the file does not exist
    // A part of the expected log line; the path of the scene file is checked separately.
    const char* expectedInLog;
};

// Prints the short name for a case instead of the bytes of its pointers.
void PrintTo(const BadSceneCase& bad, std::ostream* out) {
    *out << bad.name;
}

class BadScenes : public SceneSensorThroughOpenNI,
                  public ::testing::WithParamInterface<BadSceneCase> {};

TEST_P(BadScenes, FailTheConfigurationWithAStatusAndALogLine) {
    std::string path;
    if (GetParam().text) {
        path = folder_.Write("bad.json", GetParam().text);
    } else {
        path = (folder_.path() / "missing.json").string();
    }
    // Set here and not through Open, which would write the file that the \"missing\" case needs to
    // be absent.
    setenv("SALTIRO_SCENE", path.c_str(), 1);
    // Capturing starts before the nodes are created, since that is when the scene is loaded and
    // the reason logged.
    testing::internal::CaptureStderr();
    const XnStatus status = OpenConfiguration({});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(status, XN_STATUS_OK);
    EXPECT_NE(log.find(path), std::string::npos) << log;
    EXPECT_NE(log.find(GetParam().expectedInLog), std::string::npos) << log;
}

// The short names become parts of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BadScenes,
    ::testing::Values(BadSceneCase{"missing", nullptr, "cannot open the scene file"},
                      BadSceneCase{"malformed", "{\"length\": ", "not valid JSON"},
                      BadSceneCase{"unknown_key", R"({"length": 5, "colour": 1})",
                                   "colour: unknown key"},
                      BadSceneCase{"negative_size", R"({"length": 5, "users": [{"height": -1}]})",
                                   "users[0].height"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneSensorThroughOpenNI, NodePropertyChoosesTheScene) {
    const std::string path = folder_.Write(
        "small.json", R"({"length": 10, "sensor": {"width": 320, "height": 240}, "users": [{}]})");
    NodeConfiguration nodes;
    // The property is set on the depth node alone; the user and image nodes are then asked, which
    // shows that the choice holds for the nodes together.
    nodes.depth = "<Property type=\"string\" name=\"Saltiro.SceneFile\" value=\"" + path + "\"/>";
    ASSERT_EQ(OpenConfiguration(nodes), XN_STATUS_OK);
    XnChar chosen[1024] = {};
    ASSERT_EQ(user_.GetStringProperty("Saltiro.SceneFile", chosen, sizeof chosen), XN_STATUS_OK);
    EXPECT_EQ(std::string(chosen), path);
    XnMapOutputMode mode;
    depth_.GetMapOutputMode(mode);
    EXPECT_EQ(mode.nXRes, 320u);
    image_.GetMapOutputMode(mode);
    EXPECT_EQ(mode.nXRes, 320u);
}

TEST_F(SceneSensorThroughOpenNI, PropertyNamingABadSceneFailsTheConfiguration) {
    NodeConfiguration nodes;
    // The user node comes last in the XML, so the bad path arrives after the depth and image nodes
    // were configured and must still fail the whole configuration.
    nodes.user = "<Property type=\"string\" name=\"Saltiro.SceneFile\" value=\"" +
                 (folder_.path() / "nowhere.json").string() + "\"/>";
    testing::internal::CaptureStderr();
    EXPECT_NE(OpenConfiguration(nodes), XN_STATUS_OK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nowhere.json"), std::string::npos);
}

TEST_F(SceneSensorThroughOpenNI, EnvironmentOverridesTheProperty) {
    const std::string other =
        folder_.Write("other.json", R"({"length": 10, "sensor": {"width": 320, "height": 240}})");
    NodeConfiguration nodes;
    nodes.depth = "<Property type=\"string\" name=\"Saltiro.SceneFile\" value=\"" + other + "\"/>";
    // The log output is not part of what is tested here, so it is captured and dropped.
    testing::internal::CaptureStderr();
    ASSERT_EQ(Open(kStandingUser, nodes), XN_STATUS_OK);
    testing::internal::GetCapturedStderr();
    XnMapOutputMode mode;
    depth_.GetMapOutputMode(mode);
    // The scene named by the variable is 640 wide and the one named by the property 320, so the
    // width tells which was played.
    EXPECT_EQ(mode.nXRes, 640u);
}

TEST_F(SceneSensorThroughOpenNI, WithoutChoiceTheDemoBesideTheModulePlays) {
    // SetUp cleared the variable and no node has a property, so nothing names a scene.
    ASSERT_EQ(OpenConfiguration({}), XN_STATUS_OK);
    XnChar chosen[1024] = {};
    ASSERT_EQ(depth_.GetStringProperty("Saltiro.SceneFile", chosen, sizeof chosen), XN_STATUS_OK);
    EXPECT_EQ(std::string(chosen), std::string(SALTIRO_SCENE_MODULE_DIR) + "/demo.json");
    xn::DepthMetaData depth;
    depth_.GetMetaData(depth);
    EXPECT_EQ(depth.FullXRes(), 640u);
}

TEST_F(SceneSensorThroughOpenNI, UserGeneratorCreatedLaterJoinsTheSceneOfTheDepthNode) {
    NodeConfiguration nodes;
    nodes.withUser = false;
    ASSERT_EQ(Open(kStandingUser, nodes), XN_STATUS_OK);
    ASSERT_FALSE(user_.IsValid());
    // The scene's own user node: with the depth tracker in the registry too, a creation
    // without a query may get either, both building on the depth node there is.
    xn::Query query;
    query.SetVendor("Saltiro");
    query.SetName("SceneSensor");
    ASSERT_EQ(user_.Create(context_, &query), XN_STATUS_OK);
    EXPECT_STREQ(user_.GetInfo().GetDescription().strVendor, "Saltiro");
    context_.StartGeneratingAll();
    Wait(3);
    xn::SceneMetaData labels;
    xn::DepthMetaData depth;
    user_.GetUserPixels(0, labels);
    depth_.GetMetaData(depth);
    // Equal frame IDs show that the late node shares the depth node's clock and does not play the
    // scene from its own start.
    EXPECT_EQ(labels.FrameID(), depth.FrameID());
    XnUserID users[4];
    XnUInt16 count = 4;
    ASSERT_EQ(user_.GetUsers(users, count), XN_STATUS_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(SceneSensorThroughOpenNI, MoreThanFifteenUsersAreAllReported) {
    // As many as a scene may hold.
    constexpr int kUsers = static_cast<int>(scene::kMaxUsers);
    std::string users;
    for (int i = 0; i < kUsers; ++i) {
        // Nine users to a row, 420 apart, with rows 600 apart: user 0 stands at (-1700, 3000),
        // user 8 at (1660, 3000) and user 9 starts the second row at (-1700, 3600).
        users += std::string(users.empty() ? "" : ",") + R"({"height": 800, "position": [)" +
                 std::to_string(-1700 + (i % 9) * 420) + ", " +
                 std::to_string(3000 + (i / 9) * 600) + "]}";
    }
    ASSERT_EQ(Open(R"({"length": 50, "users": [)" + users + "]}"), XN_STATUS_OK);
    RegisterApplicationCallbacks();
    context_.StartGeneratingAll();
    Wait(1);
    EXPECT_EQ(events_.size(), static_cast<size_t>(kUsers));
    // IDs are given in the order of the scene's list from 1, so the last event names the highest
    // ID, and they all arrive on the first frame.
    EXPECT_EQ(events_.back(), (Event{1, "new " + std::to_string(kUsers)}));
    XnUserID ids[20];
    XnUInt16 count = 15;  // as an application that keeps 15 records asks
    ASSERT_EQ(user_.GetUsers(ids, count), XN_STATUS_OK);
    // The count is the capacity on the way in, so the list is cut to 15 without an error. Asked
    // again with room for 20, it reports the true number.
    EXPECT_EQ(count, 15);
    count = 20;
    ASSERT_EQ(user_.GetUsers(ids, count), XN_STATUS_OK);
    EXPECT_EQ(count, kUsers);
    EXPECT_EQ(ids[kUsers - 1], static_cast<XnUserID>(kUsers));
}

TEST_F(SceneSensorThroughOpenNI, ImageMayHaveAnotherResolutionThanTheDepthMap) {
    NodeConfiguration nodes;
    // The mode is set on the image node alone, so the depth map must keep the scene's 640.
    nodes.image = "<MapOutputMode xRes=\"320\" yRes=\"240\" FPS=\"30\"/>";
    ASSERT_EQ(Open(kStandingUser, nodes), XN_STATUS_OK);
    context_.StartGeneratingAll();
    Wait(1);
    xn::ImageMetaData image;
    xn::DepthMetaData depth;
    image_.GetMetaData(image);
    depth_.GetMetaData(depth);
    EXPECT_EQ(image.FullXRes(), 320u);
    EXPECT_EQ(depth.FullXRes(), 640u);
    scene::SceneFrame expected;
    std::string error;
    // Rendered at the image's size this time, because the colour picture is what gets compared.
    ASSERT_TRUE(scene::RenderSceneFrame(scenePath_, 0, 320, 240, expected, error)) << error;
    EXPECT_TRUE(std::equal(expected.rgb.begin(), expected.rgb.end(), image.Data()));
}

TEST_F(SceneSensorThroughOpenNI, GreyCameraWhereTheSceneSaysSo) {
    ASSERT_EQ(Open(R"({"length": 10, "sensor": {"image_format": "grayscale8"}})"), XN_STATUS_OK);
    xn::ImageMetaData image;
    image_.GetMetaData(image);
    EXPECT_EQ(image.PixelFormat(), XN_PIXEL_FORMAT_GRAYSCALE_8_BIT);
    EXPECT_FALSE(image_.IsPixelFormatSupported(XN_PIXEL_FORMAT_RGB24));
    // The request must be refused with a status, not accepted and ignored.
    EXPECT_NE(image_.SetPixelFormat(XN_PIXEL_FORMAT_RGB24), XN_STATUS_OK);
}

TEST_F(SceneSensorThroughOpenNI, CentreOfMassLiesInTheBody) {
    ASSERT_EQ(Open(kStandingUser), XN_STATUS_OK);
    context_.StartGeneratingAll();
    Wait(1);
    XnPoint3D centre;
    ASSERT_EQ(user_.GetCoM(1, centre), XN_STATUS_OK);
    EXPECT_NEAR(centre.X, 200.0f, 60.0f);
    // The expected depth is 2300, so values from 2220 to 2380 pass.
    EXPECT_NEAR(centre.Z, 2400.0f - 100.0f, 80.0f);  // the front of the body faces the sensor
    EXPECT_GT(centre.Y, -900.0f + 400.0f);
    // The scene has one user, so ID 2 is unknown.
    EXPECT_EQ(user_.GetCoM(2, centre), XN_STATUS_NO_SUCH_USER);
}

TEST_F(SceneSensorThroughOpenNI, StartStopStartOpensAFreshContext) {
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Open(kStandingUser), XN_STATUS_OK) << "round " << round;
        context_.StartGeneratingAll();
        Wait(2);
        xn::DepthMetaData depth;
        depth_.GetMetaData(depth);
        // Two waits give ID 2 in both rounds; a context that had survived the first Close would
        // have gone on counting.
        EXPECT_EQ(depth.FrameID(), 2u);
        Close();
    }
}

}  // namespace
