#include "games_agreement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <set>

#include "games/game_view.h"
#include "games/joint_set.h"
#include "games/player.h"
#include "games/reveal_game.h"
#include "games/rock_paper_scissors.h"
#include "games/skeleton_overlay.h"
#include "platform/drawing/framework_dc.h"
#include "scene/camera_projection.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "tracker/depth_tracker.h"

namespace games_agreement {
namespace {

// Events of one player and kind further apart than this are taken for different events.
constexpr int kSameEventFrames = 45;
constexpr float kMatchDistanceMm = 1000.0f;  // farther from every scene user: no one's

// OpenNI's conversion on the depth node: both runs draw through the same projection.
class DepthNodeProjection {
public:
    explicit DepthNodeProjection(const scene::SceneDescription& description)
        : m_projection(kWidth, kHeight, scene::DegreesToRadians(description.sensor.fov_h_deg),
                       scene::DegreesToRadians(description.sensor.fov_v_deg)) {}
    void Convert(int nCount, const Point3D* aRealWorld, Point3D* aProjective) const {
        for (int i = 0; i < nCount; ++i) {
            const scene::Vec3 p = m_projection.ToProjective(
                scene::Vec3{aRealWorld[i].X, aRealWorld[i].Y, aRealWorld[i].Z});
            aProjective[i] =
                Point3D{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
        }
    }

private:
    scene::CameraProjection m_projection;
};

// A scene joint in the mirrored depth node's space.
Point3D Mirrored(const scene::JointSample& joint) {
    return Point3D{-joint.x_mm, joint.y_mm, joint.z_mm};
}

// The joints of the users the scene's own tracking follows.
class SceneJoints : public JointSource {
public:
    explicit SceneJoints(scene::ScenePlayback& playback)
        : m_playback(playback), m_projection(playback.scene()) {}

    SkeletonJointPosition GetSkeletonJointPosition(UserId nUserId, SkeletonJoint eJoint) override {
        const scene::FrameUser* pUser = m_playback.FindUser(static_cast<int>(nUserId));
        if (pUser == nullptr || !m_playback.tracking().IsTracking(static_cast<int>(nUserId))) {
            return {};
        }
        const scene::JointSample joint = scene::ToUserSample(*pUser).joints[eJoint];
        return {Mirrored(joint), joint.confidence};
    }
    void ConvertRealWorldToProjective(int nCount, const Point3D* aRealWorld,
                                      Point3D* aProjective) override {
        m_projection.Convert(nCount, aRealWorld, aProjective);
    }
    unsigned DepthXRes() override { return kWidth; }
    unsigned DepthYRes() override { return kHeight; }

private:
    scene::ScenePlayback& m_playback;
    DepthNodeProjection m_projection;
};

// The depth tracker's joints, as its OpenNI user node hands them on.
class TrackerJoints : public JointSource {
public:
    TrackerJoints(const tracker::DepthTracker& tracker, const scene::SceneDescription& description)
        : m_tracker(tracker), m_projection(description) {}

    SkeletonJointPosition GetSkeletonJointPosition(UserId nUserId, SkeletonJoint eJoint) override {
        if (nUserId > 0xffff) {
            return {};
        }
        const auto estimate =
            m_tracker.Joint(static_cast<uint16_t>(nUserId), static_cast<int>(eJoint));
        if (!estimate) {
            return {};
        }
        return {Point3D{estimate->position.x, estimate->position.y, estimate->position.z},
                tracker::IsBodyJoint(eJoint) ? estimate->confidence : 0.0f};
    }
    void ConvertRealWorldToProjective(int nCount, const Point3D* aRealWorld,
                                      Point3D* aProjective) override {
        m_projection.Convert(nCount, aRealWorld, aProjective);
    }
    unsigned DepthXRes() override { return kWidth; }
    unsigned DepthYRes() override { return kHeight; }

private:
    const tracker::DepthTracker& m_tracker;
    DepthNodeProjection m_projection;
};

// Whether any of the joints projects outside the depth map.
bool OutOfPicture(JointSource& sensor, std::initializer_list<Point3D> joints) {
    for (const Point3D& joint : joints) {
        Point3D projective;
        sensor.ConvertRealWorldToProjective(1, &joint, &projective);
        if (joint.Z <= 0 || projective.X < 0 || projective.Y < 0 || projective.X >= kWidth ||
            projective.Y >= kHeight) {
            return true;
        }
    }
    return false;
}

// The thrust of a sign, with the hand the game chooses for it: the nearer of the usable hands.
GameEvent Thrust(const JointSet& aJoints, int nPlayer, int nFrame, JointSource& sensor) {
    const SkeletonJointPosition& right = aJoints[JOINT_SET_RIGHT_HAND];
    const SkeletonJointPosition& left = aJoints[JOINT_SET_LEFT_HAND];
    const bool bRight = right.fConfidence > 0.5f;
    const bool bLeft = left.fConfidence > 0.5f;
    const bool bLeftHand = bLeft && (!bRight || left.position.Z < right.position.Z);
    return {nPlayer, bLeftHand ? "thrust left" : "thrust right", nFrame,
            bLeft && bRight && std::fabs(left.position.Z - right.position.Z) < kLevelHandsMm,
            OutOfPicture(sensor,
                         {aJoints[JOINT_SET_HEAD].position, (bLeftHand ? left : right).position})};
}

bool IsThrust(const GameEvent& event) {
    return event.what.rfind("thrust", 0) == 0;
}

// Whether a tracker event may stand for the scene event (the frames aside).
bool SameEvent(const GameEvent& scene, const GameEvent& tracked) {
    return tracked.nPlayer == scene.nPlayer &&
           (tracked.what == scene.what ||
            (scene.bHandsLevel && IsThrust(scene) && IsThrust(tracked)));
}

// The off-screen picture and switches of the program's frame, and what one run saw.
class GamesRun {
public:
    GamesRun() {
        m_hMemDC = CreateCompatibleDC(nullptr);
        m_hPicture = CreateCompatibleBitmap(m_hMemDC, kWidth, kHeight);
        m_hOldPicture = SelectObject(m_hMemDC, m_hPicture);
        // The program's switches at Start, with the rock-paper-scissors box ticked too.
        m_view.m_bSkeleton = TRUE;
        m_view.m_bReveal = TRUE;
        m_view.m_bRockPaperScissors = TRUE;
        m_view.m_nFrameWidth = kWidth;
        m_view.m_nFrameHeight = kHeight;
        for (int i = 0; i < PLAYER_COUNT; ++i) {
            ResetPlayer(static_cast<UserId>(i));
            g_aPlayers[i].m_fHeadDepth = 0.0f;
        }
    }
    ~GamesRun() {
        SelectObject(m_hMemDC, m_hOldPicture);
        DeleteDC(m_hMemDC);
        DeleteObject(m_hPicture);
    }
    GamesRun(const GamesRun&) = delete;
    GamesRun& operator=(const GamesRun&) = delete;

    // One tracked user's part of the frame: the overlay with both games, then the face.
    void PlayUser(UserId nUser, int nPlayer, int nFrame, JointSource& sensor) {
        CPlayer& player = g_aPlayers[nUser % PLAYER_COUNT];
        const float fRevealBefore = player.m_fRevealState;
        const int nSignBefore = player.m_nHandSign;
        DrawUserOverlay(m_view, nUser, CDC::FromHandle(m_hMemDC), sensor);
        DrawRevealedFace(m_view, nUser, m_hMemDC, sensor);
        if (fRevealBefore != REVEAL_SHOWN && player.m_fRevealState == REVEAL_SHOWN) {
            const JointSet aJoints = ReadJointSet(sensor, nUser);
            m_events.push_back({nPlayer, "reveal", nFrame, false,
                                OutOfPicture(sensor, {aJoints[JOINT_SET_HEAD].position,
                                                      aJoints[JOINT_SET_LEFT_HAND].position,
                                                      aJoints[JOINT_SET_RIGHT_HAND].position})});
        }
        if (nSignBefore == 0 && player.m_nHandSign != 0) {
            m_events.push_back(Thrust(ReadJointSet(sensor, nUser), nPlayer, nFrame, sensor));
        }
        if (!m_trackedLastFrame.count(nPlayer) && m_trackedFrom.count(nPlayer) == 0) {
            m_trackedFrom[nPlayer] = nFrame;
        }
        m_trackedNow.insert(nPlayer);
    }
    void EndFrame() {
        m_trackedLastFrame = m_trackedNow;
        m_trackedNow.clear();
    }

    const std::vector<GameEvent>& events() const { return m_events; }
    const std::map<int, int>& trackedFrom() const { return m_trackedFrom; }

private:
    HDC m_hMemDC = nullptr;
    HBITMAP m_hPicture = nullptr;
    HGDIOBJ m_hOldPicture = nullptr;
    GameView m_view;
    std::vector<GameEvent> m_events;
    std::map<int, int> m_trackedFrom;  // scene user -> first frame tracked
    std::set<int> m_trackedLastFrame, m_trackedNow;
};

// Where a tracker user stands: its torso once tracked, else its centre of mass.
std::optional<Point3D> TrackerUserPlace(const tracker::DepthTracker& tracker, uint16_t nUser) {
    const auto torso = tracker.Joint(nUser, JOINT_TORSO);
    if (torso && torso->confidence > 0.0f) {
        return Point3D{torso->position.x, torso->position.y, torso->position.z};
    }
    const auto centre = tracker.CentreOfMass(nUser);
    if (centre) {
        return Point3D{centre->x, centre->y, centre->z};
    }
    return std::nullopt;
}

// The scene user whose torso is nearest, 0 for none near enough.
int NearestSceneUser(const scene::ScenePlayback& playback, const Point3D& place) {
    int nBest = 0;
    float fBest = kMatchDistanceMm;
    for (const scene::FrameUser& user : playback.users()) {
        const Point3D torso = Mirrored(scene::ToUserSample(user).joints[JOINT_TORSO]);
        const float fDistance = std::hypot(torso.X - place.X, torso.Y - place.Y, torso.Z - place.Z);
        if (fDistance < fBest) {
            fBest = fDistance;
            nBest = user.id;
        }
    }
    return nBest;
}

}  // namespace

bool LoadScene(const std::string& path, scene::SceneDescription& description) {
    const scene::SceneLoadResult loaded = scene::LoadSceneFile(path, description);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), loaded.message.c_str());
        return false;
    }
    description.sensor.width = kWidth;
    description.sensor.height = kHeight;
    return true;
}

// Run 1: the scene's own users, their callbacks answered as the program's are.
std::vector<GameEvent> PlayOnSceneJoints(const scene::SceneDescription& description,
                                         std::map<int, int>& trackedFrom) {
    scene::ScenePlayback playback(description);
    SceneJoints sensor(playback);
    GamesRun run;
    for (int nFrame = 0; nFrame < description.length; ++nFrame) {
        playback.Advance(false);
        for (const scene::UserEvent& event : playback.TakeEvents()) {
            switch (event.kind) {
                case scene::UserEventKind::NewUser:
                    ResetPlayer(static_cast<UserId>(event.user));
                    playback.tracking().RequestCalibration(event.user, true);
                    break;
                case scene::UserEventKind::LostUser:
                    ResetPlayer(static_cast<UserId>(event.user));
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
        for (const scene::FrameUser& user : playback.users()) {
            if (playback.tracking().IsTracking(user.id)) {
                run.PlayUser(static_cast<UserId>(user.id), user.id, nFrame, sensor);
            }
        }
        run.EndFrame();
    }
    trackedFrom = run.trackedFrom();
    return run.events();
}

// Run 2: the tracker on the scene's noisy depth, mirrored as the depth node gives it.
std::vector<GameEvent> PlayOnTrackerJoints(scene::SceneDescription description,
                                           std::vector<MatchSpan>& matching,
                                           std::map<int, int>& trackedFrom) {
    description.sensor.noise = true;
    description.sensor.user_node = false;
    scene::ScenePlayback playback(description);
    tracker::DepthTracker tracker;
    TrackerJoints sensor(tracker, playback.scene());
    GamesRun run;
    std::vector<uint16_t> mirrored(static_cast<size_t>(kWidth) * kHeight);
    std::map<uint16_t, size_t> openSpan;  // tracker user -> its current span in matching
    for (int nFrame = 0; nFrame < description.length; ++nFrame) {
        playback.Advance();
        const scene::SceneFrame& frame = playback.depthFrame();
        for (int y = 0; y < frame.height; ++y) {
            const uint16_t* pRow = frame.depth_mm.data() + static_cast<size_t>(y) * frame.width;
            std::reverse_copy(pRow, pRow + frame.width,
                              mirrored.begin() + static_cast<ptrdiff_t>(y) * frame.width);
        }
        tracker::DepthFrame depth;
        depth.width = frame.width;
        depth.height = frame.height;
        depth.depth_mm = mirrored.data();
        depth.fov_h_rad = scene::DegreesToRadians(playback.scene().sensor.fov_h_deg);
        depth.fov_v_rad = scene::DegreesToRadians(playback.scene().sensor.fov_v_deg);
        depth.mirrored = true;
        for (const tracker::TrackerEvent& event : tracker.ProcessFrame(depth)) {
            using Kind = tracker::TrackerEvent::Kind;
            if (event.kind == Kind::NewUser) {
                ResetPlayer(event.user);
                tracker.RequestCalibration(event.user);
            } else if (event.kind == Kind::LostUser) {
                ResetPlayer(event.user);
            } else if (event.kind == Kind::CalibrationEnd) {
                if (event.success) {
                    tracker.StartTracking(event.user);
                } else {
                    tracker.RequestCalibration(event.user);
                }
            }
        }
        std::set<uint16_t> present;
        for (const uint16_t nUser : tracker.Users()) {
            present.insert(nUser);
            const std::optional<Point3D> place = TrackerUserPlace(tracker, nUser);
            const int nPlayer = place ? NearestSceneUser(playback, *place) : 0;
            auto span = openSpan.find(nUser);
            if (span != openSpan.end() && matching[span->second].nPlayer == nPlayer &&
                matching[span->second].nLast == nFrame - 1) {
                matching[span->second].nLast = nFrame;
            } else {
                openSpan[nUser] = matching.size();
                matching.push_back({nUser, nPlayer, nFrame, nFrame});
            }
            if (tracker.IsTracking(nUser)) {
                run.PlayUser(nUser, nPlayer, nFrame, sensor);
            }
        }
        std::erase_if(openSpan, [&](const auto& entry) { return !present.count(entry.first); });
        run.EndFrame();
    }
    trackedFrom = run.trackedFrom();
    return run.events();
}

// Pairs the runs' events of one player and kind, each scene event with the nearest tracker
// event not yet taken within kSameEventFrames; the rest stay alone. A scene thrust with the
// hands level takes a tracker thrust of either hand: the tracker's hands cannot be expected to
// break a tie of a few millimetres the way the scene's do.
std::vector<TableRow> PairEvents(const std::vector<GameEvent>& scene,
                                 const std::vector<GameEvent>& tracked) {
    std::vector<TableRow> rows;
    std::vector<bool> taken(tracked.size(), false);
    for (const GameEvent& event : scene) {
        std::optional<size_t> best;
        for (size_t i = 0; i < tracked.size(); ++i) {
            if (taken[i] || !SameEvent(event, tracked[i]) ||
                std::abs(tracked[i].nFrame - event.nFrame) > kSameEventFrames) {
                continue;
            }
            if (!best || std::abs(tracked[i].nFrame - event.nFrame) <
                             std::abs(tracked[*best].nFrame - event.nFrame)) {
                best = i;
            }
        }
        TableRow row{event, event.nFrame, std::nullopt};
        if (best) {
            taken[*best] = true;
            row.nTrackerFrame = tracked[*best].nFrame;
        }
        rows.push_back(row);
    }
    for (size_t i = 0; i < tracked.size(); ++i) {
        if (!taken[i]) {
            rows.push_back({tracked[i], std::nullopt, tracked[i].nFrame});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) {
        return a.nSceneFrame.value_or(*a.nTrackerFrame) < b.nSceneFrame.value_or(*b.nTrackerFrame);
    });
    return rows;
}

Agreement Summarise(const std::vector<TableRow>& rows) {
    Agreement agreement;
    for (const TableRow& row : rows) {
        if (row.nSceneFrame) {
            ++agreement.nSceneEvents;
            if (!row.nTrackerFrame) {
                ++agreement.nMissed;
                agreement.nMissedOutOfPicture += row.event.bOutOfPicture ? 1 : 0;
            } else if (std::abs(*row.nTrackerFrame - *row.nSceneFrame) <= kGoalFrames) {
                ++agreement.nWithin;
            }
        } else {
            ++agreement.nExtra;
        }
    }
    return agreement;
}

Agreement PlayBoth(const scene::SceneDescription& description) {
    std::map<int, int> sceneTrackedFrom, trackerTrackedFrom;
    std::vector<MatchSpan> matching;
    const std::vector<GameEvent> sceneEvents = PlayOnSceneJoints(description, sceneTrackedFrom);
    const std::vector<GameEvent> trackerEvents =
        PlayOnTrackerJoints(description, matching, trackerTrackedFrom);
    return Summarise(PairEvents(sceneEvents, trackerEvents));
}

}  // namespace games_agreement
