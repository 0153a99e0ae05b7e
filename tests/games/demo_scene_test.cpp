// The demo scene, played through the overlay and both games without OpenNI: within its minute a
// newcomer sees the limbs of two players, hand circles growing and shrinking, a reveal for each
// player, signs thrown with each hand, and a player who leaves and comes back starting afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "games/reveal_game.h"
#include "games/skeleton_overlay.h"
#include "scene/camera_projection.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "tests/games/game_test_support.h"

namespace games_test {
namespace {

// The joints of the users the playback tracks, mirrored as the program's configuration asks.
class PlaybackJoints : public JointSource {
public:
    explicit PlaybackJoints(scene::ScenePlayback& playback)
        : m_playback(playback),
          m_projection(640, 480, playback.scene().sensor.fov_h_deg * M_PI / 180.0,
                       playback.scene().sensor.fov_v_deg * M_PI / 180.0) {}

    SkeletonJointPosition GetSkeletonJointPosition(UserId nUserId, SkeletonJoint eJoint) override {
        const scene::FrameUser* pUser = m_playback.FindUser(static_cast<int>(nUserId));
        if (pUser == nullptr || !m_playback.tracking().IsTracking(static_cast<int>(nUserId))) {
            return {};
        }
        const scene::JointSample joint = scene::ToUserSample(*pUser).joints[eJoint];
        return {Point3D{-joint.x_mm, joint.y_mm, joint.z_mm}, joint.confidence};
    }
    void ConvertRealWorldToProjective(int nCount, const Point3D* aRealWorld,
                                      Point3D* aProjective) override {
        for (int i = 0; i < nCount; ++i) {
            const scene::Vec3 p = m_projection.ToProjective(
                scene::Vec3{aRealWorld[i].X, aRealWorld[i].Y, aRealWorld[i].Z});
            aProjective[i] =
                Point3D{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
        }
    }
    unsigned DepthXRes() override { return 640; }
    unsigned DepthYRes() override { return 480; }

private:
    scene::ScenePlayback& m_playback;
    scene::CameraProjection m_projection;
};

// What one minute of the demo showed, per user id.
struct Seen {
    int nFramesWithTwoSkeletons = 0;    // two tracked users with their limbs confident
    std::map<UserId, float> minRadius;  // of the right hand's circle, while drawn
    std::map<UserId, float> maxRadius;
    std::map<UserId, int> reveals;          // times the face came on show
    std::map<UserId, std::set<int>> hands;  // hands (0 right, 1 left) that threw a sign
    std::map<UserId, int> returns;          // found again after being lost
    int nFrames = 0;
};

bool LimbsConfident(JointSource& sensor, UserId nUser) {
    for (SkeletonJoint eJoint : {JOINT_HEAD, JOINT_TORSO, JOINT_LEFT_HAND, JOINT_RIGHT_FOOT}) {
        if (sensor.GetSkeletonJointPosition(nUser, eJoint).fConfidence < 0.5f) {
            return false;
        }
    }
    return true;
}

Seen PlayDemo(bool bRockPaperScissors) {
    scene::SceneDescription description;
    const auto loaded = scene::LoadSceneFile(SALTIRO_DEMO_SCENE, description);
    EXPECT_TRUE(loaded.ok()) << loaded.message;
    scene::ScenePlayback playback(description);
    PlaybackJoints sensor(playback);

    GameView view = ViewOf();
    view.m_bSkeleton = TRUE;
    view.m_bReveal = TRUE;
    view.m_bRockPaperScissors = bRockPaperScissors ? TRUE : FALSE;
    Picture picture(640, 480);

    Seen seen;
    seen.nFrames = description.length;
    std::set<UserId> lost;
    for (int nTick = 0; nTick < description.length; ++nTick) {
        playback.Advance(false);
        // The user callbacks, answered as the program's own answer them.
        for (const scene::UserEvent& event : playback.TakeEvents()) {
            const UserId nUser = static_cast<UserId>(event.user);
            switch (event.kind) {
                case scene::UserEventKind::NewUser:
                    seen.returns[nUser] += lost.count(nUser);
                    ResetPlayer(nUser);
                    playback.tracking().RequestCalibration(event.user, true);
                    break;
                case scene::UserEventKind::LostUser:
                    lost.insert(nUser);
                    ResetPlayer(nUser);
                    break;
                case scene::UserEventKind::CalibrationEnd:
                    if (event.success) {
                        playback.tracking().StartTracking(event.user);
                    } else {
                        playback.tracking().RequestCalibration(event.user, true);
                    }
                    break;
                default:
                    break;
            }
        }
        int nSkeletons = 0;
        for (const scene::FrameUser& user : playback.users()) {
            const UserId nUser = static_cast<UserId>(user.id);
            if (!playback.tracking().IsTracking(user.id)) {
                continue;
            }
            nSkeletons += LimbsConfident(sensor, nUser) ? 1 : 0;
            CPlayer& player = g_aPlayers[nUser];
            const float fStateBefore = player.m_fRevealState;
            DrawUserOverlay(view, nUser, picture.Dc(), sensor);
            DrawRevealedFace(view, nUser, picture.Hdc(), sensor);
            if (fStateBefore != REVEAL_SHOWN && player.m_fRevealState == REVEAL_SHOWN) {
                ++seen.reveals[nUser];
            }
            const JointSet aJoints = ReadJointSet(sensor, nUser);
            if (bRockPaperScissors && player.m_nHandSign != 0) {
                // The sign is on the nearer of the hands.
                const bool bLeft = aJoints[JOINT_SET_LEFT_HAND].fConfidence > 0.5f &&
                                   aJoints[JOINT_SET_LEFT_HAND].position.Z <
                                       aJoints[JOINT_SET_RIGHT_HAND].position.Z;
                seen.hands[nUser].insert(bLeft ? 1 : 0);
            }
            if (!bRockPaperScissors && player.m_fMaxReach > 0.0f) {
                const float fRadius =
                    24.0f *
                    (1.0f + (player.m_fHeadDepth - aJoints[JOINT_SET_RIGHT_HAND].position.Z) /
                                player.m_fMaxReach);
                auto [itMin, bNewMin] = seen.minRadius.try_emplace(nUser, fRadius);
                itMin->second = std::min(itMin->second, fRadius);
                auto [itMax, bNewMax] = seen.maxRadius.try_emplace(nUser, fRadius);
                itMax->second = std::max(itMax->second, fRadius);
            }
        }
        seen.nFramesWithTwoSkeletons += nSkeletons >= 2 ? 1 : 0;
    }
    return seen;
}

class DemoScene : public PlayerTableTest {};

TEST_F(DemoScene, ShowsTwoSkeletonsCirclesARevealEachAndAReturnWithinItsMinute) {
    const Seen seen = PlayDemo(false);
    EXPECT_LE(seen.nFrames, 60 * 30);
    EXPECT_GT(seen.nFramesWithTwoSkeletons, 5 * 30) << "five seconds of two skeletons";
    for (const UserId nUser : {UserId{1}, UserId{2}}) {
        EXPECT_GE(seen.reveals.count(nUser) ? seen.reveals.at(nUser) : 0, 1) << nUser;
        ASSERT_EQ(seen.minRadius.count(nUser), 1u) << nUser;
        // From the resting size (the hand level with the head) out to near the largest.
        EXPECT_LE(seen.minRadius.at(nUser), 26.0f) << nUser;
        EXPECT_GT(seen.maxRadius.at(nUser), 40.0f) << nUser;
    }
    int nReturns = 0;
    for (const auto& [nUser, nCount] : seen.returns) {
        nReturns += nCount;
    }
    EXPECT_GE(nReturns, 1) << "a player leaves and comes back";
}

TEST_F(DemoScene, ThrowsSignsWithEachHand) {
    const Seen seen = PlayDemo(true);
    std::set<int> hands;
    for (const auto& [nUser, userHands] : seen.hands) {
        hands.insert(userHands.begin(), userHands.end());
    }
    EXPECT_EQ(hands, (std::set<int>{0, 1}));
    EXPECT_EQ(seen.hands.size(), 2u) << "both players throw";
}

}  // namespace
}  // namespace games_test
