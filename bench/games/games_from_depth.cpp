// The games played from depth alone, against the same games played on the scene's own joints.
//
// Plays the demo scene twice through the overlay and both games (reveal and rock paper
// scissors switched on, the skeleton drawn), for every tracked user in the sensor's order, as
// the viewer's frame calls them, with the user callbacks answered as the program answers them:
//   1. on the scene's own users and joints, as the scene sensor's user node gives them;
//   2. on the depth tracker's users and joints, found in the scene's depth with the sensor
//      noise on, the scene's user node left out (the program's tracker configuration).
// Both mirror the depth node as the program's configurations do. The tracker's user ids are
// its own: each of its users is matched, frame by frame, to the scene user whose torso is
// nearest its own torso (or its centre of mass before it is tracked), and the matching is
// printed. Every reveal (a face coming on show) and every thrust (a sign thrown) per player
// and hand is recorded in both runs and printed as one table, then a summary line. A thrust
// the scene's player throws with both hands level in depth pairs with either hand's. A scene
// event decided on joints outside the picture (a hand thrust above its top edge, at a desk
// below its bottom) is marked "out": the depth shows nothing of what decided it, and the
// summary says how many of the missed events were so; they still count as missed.
//
//   games_from_depth [scene.json]   (default: the demo scene)

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "games_agreement.h"
#include "scene/scene_description.h"

namespace {

using namespace games_agreement;

std::string FrameText(const std::optional<int>& nFrame) {
    return nFrame ? std::to_string(*nFrame) : std::string("-");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : SALTIRO_DEMO_SCENE;
    scene::SceneDescription description;
    if (!LoadScene(path, description)) {
        return 1;
    }
    std::printf("scene %s, %d frames, %d x %d, mirrored; tracker run with the sensor noise on\n",
                path.c_str(), description.length, kWidth, kHeight);

    std::map<int, int> sceneTrackedFrom, trackerTrackedFrom;
    const std::vector<GameEvent> sceneEvents = PlayOnSceneJoints(description, sceneTrackedFrom);
    std::vector<MatchSpan> matching;
    const std::vector<GameEvent> trackerEvents =
        PlayOnTrackerJoints(description, matching, trackerTrackedFrom);

    std::printf("\ntracker user -> scene user (nearest torso), frames\n");
    for (const MatchSpan& span : matching) {
        std::printf("  %2u -> %s  %4d-%4d\n", span.nTrackerUser,
                    span.nPlayer ? std::to_string(span.nPlayer).c_str() : "none", span.nFirst,
                    span.nLast);
    }
    std::printf("\nfirst frame tracked, per scene user: scene joints / tracker joints\n");
    std::set<int> players;
    for (const auto& [nPlayer, nFrame] : sceneTrackedFrom) {
        players.insert(nPlayer);
    }
    for (const auto& [nPlayer, nFrame] : trackerTrackedFrom) {
        players.insert(nPlayer);
    }
    for (const int nPlayer : players) {
        const auto scene = sceneTrackedFrom.find(nPlayer);
        const auto tracked = trackerTrackedFrom.find(nPlayer);
        std::printf(
            "  %s: %s / %s\n",
            nPlayer ? ("user " + std::to_string(nPlayer)).c_str() : "no scene user near",
            scene == sceneTrackedFrom.end() ? "-" : std::to_string(scene->second).c_str(),
            tracked == trackerTrackedFrom.end() ? "-" : std::to_string(tracked->second).c_str());
    }

    std::printf("\n%-28s %12s %14s %10s %10s\n", "event", "scene joints", "tracker joints",
                "difference", "within 2");
    int nWithin = 0, nMissed = 0, nExtra = 0, nOutOfPicture = 0;
    std::map<std::string, int> ordinals;
    for (const TableRow& row : PairEvents(sceneEvents, trackerEvents)) {
        const std::string player =
            row.event.nPlayer ? "user " + std::to_string(row.event.nPlayer) : "user ?";
        std::string name =
            player + " " +
            (row.nSceneFrame && row.event.bHandsLevel ? "thrust, hands level" : row.event.what);
        if (row.nSceneFrame) {
            name += " #" + std::to_string(++ordinals[name]);
        } else {
            name += " (extra)";
        }
        std::string difference = "-";
        std::string within = "no";
        if (row.nSceneFrame && row.nTrackerFrame) {
            const int nDifference = *row.nTrackerFrame - *row.nSceneFrame;
            difference = (nDifference > 0 ? "+" : "") + std::to_string(nDifference);
            if (std::abs(nDifference) <= kGoalFrames) {
                within = "yes";
                ++nWithin;
            }
        } else if (row.nSceneFrame) {
            ++nMissed;
            nOutOfPicture += row.event.bOutOfPicture ? 1 : 0;
        } else {
            ++nExtra;
        }
        if (within == "no" && row.nSceneFrame && row.event.bOutOfPicture) {
            within = "no, out";
        }
        std::printf("%-28s %12s %14s %10s %10s\n", name.c_str(), FrameText(row.nSceneFrame).c_str(),
                    FrameText(row.nTrackerFrame).c_str(), difference.c_str(), within.c_str());
    }
    std::printf(
        "\nmatched within %d frames: %d / %zu; missed: %d (%d decided out of the picture);"
        " extra: %d\n",
        kGoalFrames, nWithin, sceneEvents.size(), nMissed, nOutOfPicture, nExtra);
    return 0;
}
