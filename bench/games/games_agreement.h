#pragma once
// The games played on a scene twice, on the scene's own joints and on the depth tracker's
// joints found in the scene's noisy depth, with their reveals and thrusts paired: what the
// programs games_from_depth and tracker_accuracy report. Both runs go through the overlay and
// both games as the viewer's frame calls them, the depth node mirrored as the program's
// configurations have it, the user callbacks answered as the program answers them.
//
// The games keep their players in one global table, so the runs are not reentrant: one at a
// time on one thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scene/scene_description.h"

namespace games_agreement {

constexpr int kWidth = 640;  // the depth node's mode in the program's configurations
constexpr int kHeight = 480;
constexpr int kGoalFrames = 2;  // an event counts as on time within this many frames

// Hands whose depths differ by less than this are level: which of them the game throws the
// sign with is a toss-up that a few millimetres of either run's joints decide.
constexpr float kLevelHandsMm = 50.0f;

// One reveal or thrust, of a scene player.
struct GameEvent {
    int nPlayer = 0;   // scene user id; 0 when the tracker's user matched no one
    std::string what;  // "reveal", "thrust right", "thrust left"
    int nFrame = 0;
    bool bHandsLevel = false;  // a thrust with both hands usable and level (kLevelHandsMm)
    // The joints the event was decided on (the head and the throwing hand, or the head and
    // both hands) project outside the picture: the scene's joints are known there, a depth
    // camera shows nothing of them.
    bool bOutOfPicture = false;
};

// A stretch of frames over which a tracker user was matched to one scene user.
struct MatchSpan {
    uint16_t nTrackerUser;
    int nPlayer;
    int nFirst, nLast;
};

// A scene event with its tracker event, or either alone.
struct TableRow {
    GameEvent event;
    std::optional<int> nSceneFrame, nTrackerFrame;
};

// How the tracker's events agree with the scene's.
struct Agreement {
    int nSceneEvents = 0;
    int nWithin = 0;              // paired within kGoalFrames
    int nMissed = 0;              // scene events the tracker's run did not have
    int nExtra = 0;               // tracker events with no scene event
    int nMissedOutOfPicture = 0;  // of nMissed, those decided on joints out of the picture
};

// Loads a scene for the runs (at the program's 640 x 480); false, with a line on the
// standard error, when it cannot be loaded.
bool LoadScene(const std::string& path, scene::SceneDescription& description);

// Run 1: the scene's own users and joints. trackedFrom: scene user -> first frame tracked.
std::vector<GameEvent> PlayOnSceneJoints(const scene::SceneDescription& description,
                                         std::map<int, int>& trackedFrom);

// Run 2: the depth tracker on the scene's depth with the sensor noise on, the scene's user node
// left out. Each tracker user is matched, frame by frame, to the scene user whose torso is
// nearest its own torso (or its centre of mass before it is tracked); matching gets the spans.
std::vector<GameEvent> PlayOnTrackerJoints(scene::SceneDescription description,
                                           std::vector<MatchSpan>& matching,
                                           std::map<int, int>& trackedFrom);

// Pairs the runs' events of one player and kind, each scene event with the nearest tracker
// event not yet taken within a short window; the rest stay alone. In frame order. A scene
// thrust thrown with the hands level pairs with a tracker thrust of either hand.
std::vector<TableRow> PairEvents(const std::vector<GameEvent>& scene,
                                 const std::vector<GameEvent>& tracked);

Agreement Summarise(const std::vector<TableRow>& rows);

// Both runs on one scene, paired and summed up.
Agreement PlayBoth(const scene::SceneDescription& description);

}  // namespace games_agreement
