// The user tracker against the scene's ground truth: runs the tracker on every frame of the
// scene files given, driving calibration and tracking as the program does, and prints, per
// scene and for each set of scenes together:
//   - per joint (per set): the mean and 95th-percentile error in millimetres, the share of
//     errors over 100 mm, the share of estimates below confidence 0.5 (counted in the errors
//     too), how many estimates were not finite (NaN or infinity: counted as misses over 100 mm,
//     left out of the mean and percentile) and the mean offset;
//   - the share of tracked user frames with all fifteen joints within 100 mm, and with those of
//     the upper body (head, neck, shoulders, elbows, hands: what a player at a desk shows);
//   - the confidence line: of the joints reported at confidence >= 0.5, the share within 150 mm
//     of the truth (a joint that is not finite is not within), and how many there were;
//   - the user-pixel IoU against the scene's labels; id switches: a player's holder (the
//     tracker user holding most of its labelled pixels, at least a quarter of them) changes;
//     the summary also gives the looser count of any tracker user's best-matched player
//     changing, where a fragment spilling onto a neighbour for a frame counts;
//   - untracked in view: player frames in which a scene player is in view (below) but no
//     tracked user matches them;
//   - merges: stretches of frames in which one tracked user holds a large part of two players
//     at once (at least a quarter of each one's labelled pixels, and 300 pixels), with the
//     longest;
//   - the time from coming into view to a successful calibration, users never calibrated;
//   - the games' agreement: the games played on the tracker's joints against the games on the
//     scene's own joints (games_agreement.h, as games_from_depth prints it), events within two
//     frames, and how many of the missed events were decided on scene joints out of the
//     picture (a hand thrust above its top edge, at a desk below its bottom);
//   - the time per frame.
//
// A player is "in view" in a frame when none of its labelled pixels lies on the picture's left,
// right or top edge and its head, neck, torso, shoulders and hips each project into the picture
// onto its own labels (a 5 x 5 window): the body is neither cut at the sides or top nor hidden
// behind someone. The bottom edge is allowed, so a player near the sensor with the feet out of
// view, or at a desk with the legs out of view, is in view. The picture's edges are those of
// the part of the map that carries depth, as the tracker finds it (tracker::ValidArea, within
// its margin of a ragged edge): a camera's border bands never carry depth, and a body that
// reaches a band is cut there however far the map itself goes on.
//
// A tracker user matches the scene user it shares most labelled pixels with.
//
// Sets of scenes (folders beside this tool): tuning (the demo and tuning/) and tuning2, which
// the tracker may be tuned on; scenes and heldout, which it is measured on and never tuned on.
//   --tuning     the sets tuning and tuning2
//   --heldout    the sets scenes and heldout (the default)
//   --set NAME   one set (repeatable)
//   scene.json   a scene of its own (several make the set "files")
//
// --camera NAME plays every scene through a real camera's preset ("kinect-raw" or
// "kinect-registered", scene/camera_artefacts.h: edge holes, hair holes, border bands) on top
// of the scene's own sensor keys, the games' runs included; the scene files stay as written.
// The scenes play with the sensor noise on (scene/sensor_noise.h) unless --clean is given (the
// games' runs always have it on). --no-games leaves the games' runs out (they double the time).
// --misses prints every joint estimate more than 100 mm off or not finite, with its frame,
// every id switch and merge, and every calibration with the stature and trunk it measured.
// --trace FIRST LAST prints, for those frames, every tracker user
// (its scene user, pixels, centre of mass, whether tracked) and every scene user's torso.
//
// Real frames (--real): a sequence of 16-bit binary PGM depth maps (P5, millimetres, 0 for no
// depth), each held for --hold frames (default 30), where no truth is known. Per file it prints
// the users found, the share of the person's pixels kept (with --person-nonzero: the person is
// every non-zero pixel, as in frames whose background was removed), which users are calibrated
// and tracked, and the joints' confidences. --fov H V (degrees) or --focal F (pixels) gives the
// camera's field of view (default 58 x 45 degrees); --empty-first holds an all-zero frame
// first, an empty room for data that has none; --each gives every file a tracker of its
// own after an empty frame, so that each is calibrated on itself. A calibrated user's stature
// (metres) follows its state. Without files it plays the copies under realdepth/: the room
// (f = 525 px, no people) and the upper bodies (58 x 45 degrees, an empty frame first, person =
// non-zero pixels), the upper bodies once in a row and once each on its own.
//
//   tracker_accuracy [--clean] [--camera NAME] [--no-games] [--misses] [--trace FIRST LAST]
//                    [--tuning | --heldout | --set NAME ... | scene.json ...]
//   tracker_accuracy --real [--hold N] [--fov H V | --focal F] [--empty-first] [--each]
//                    [--person-nonzero] [frame.pgm ...]

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/tracker/tracker_driving.h"
#include "games_agreement.h"
#include "scene/camera_artefacts.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "tracker/depth_tracker.h"

namespace {

using tracker::TrackerEvent;

constexpr float kMissMm = 100.0f;
constexpr float kConfidentMm = 150.0f;
constexpr float kConfident = 0.5f;
constexpr int kMergeMinPixels = 300;
constexpr float kMergeShare = 0.25f;

struct JointTotals {
    std::vector<float> errors;  // finite estimates only
    long notFinite = 0;
    long unsure = 0;               // confidence below 0.5
    std::array<double, 3> bias{};  // summed x, y, z error of the finite estimates
};

struct Totals {
    std::map<int, JointTotals> joints;  // per joint number
    long trackedUserFrames = 0, allWithin100 = 0;
    long upperWithin100 = 0;  // head, neck, shoulders, elbows and hands all within 100 mm
    long confident = 0, confidentWithin = 0;
    long notFiniteCentres = 0;
    double intersection = 0, unionPixels = 0;
    // The tracker user holding most of a player changes (what a user sees as an id switch), and
    // the looser count of any tracker user's best-matched player changing hands, where a
    // fragment spilling onto a neighbour for a frame counts too.
    int idSwitches = 0, matchChanges = 0;
    long inViewFrames = 0, untrackedInView = 0;  // player frames
    int merges = 0, mergesOverHalfSecond = 0;
    // The most in one frame: tracker users, players followed by a tracked user, players in view.
    int mostFound = 0, mostTracked = 0, mostInView = 0;
    double longestMergeSeconds = 0;
    std::vector<double> calibrationSeconds;
    int usersNeverCalibrated = 0;
    bool gamesRun = false;
    games_agreement::Agreement games;
    double milliseconds = 0;
    long frames = 0, twoPlayerFrames = 0;
    double twoPlayerMilliseconds = 0;

    void Add(const Totals& other) {
        for (const auto& [number, joint] : other.joints) {
            JointTotals& mine = joints[number];
            mine.errors.insert(mine.errors.end(), joint.errors.begin(), joint.errors.end());
            mine.notFinite += joint.notFinite;
            mine.unsure += joint.unsure;
            for (int axis = 0; axis < 3; ++axis) {
                mine.bias[axis] += joint.bias[axis];
            }
        }
        trackedUserFrames += other.trackedUserFrames;
        allWithin100 += other.allWithin100;
        upperWithin100 += other.upperWithin100;
        confident += other.confident;
        confidentWithin += other.confidentWithin;
        notFiniteCentres += other.notFiniteCentres;
        intersection += other.intersection;
        unionPixels += other.unionPixels;
        idSwitches += other.idSwitches;
        matchChanges += other.matchChanges;
        inViewFrames += other.inViewFrames;
        untrackedInView += other.untrackedInView;
        merges += other.merges;
        mergesOverHalfSecond += other.mergesOverHalfSecond;
        mostFound = std::max(mostFound, other.mostFound);
        mostTracked = std::max(mostTracked, other.mostTracked);
        mostInView = std::max(mostInView, other.mostInView);
        longestMergeSeconds = std::max(longestMergeSeconds, other.longestMergeSeconds);
        calibrationSeconds.insert(calibrationSeconds.end(), other.calibrationSeconds.begin(),
                                  other.calibrationSeconds.end());
        usersNeverCalibrated += other.usersNeverCalibrated;
        if (other.gamesRun) {
            gamesRun = true;
            games.nSceneEvents += other.games.nSceneEvents;
            games.nWithin += other.games.nWithin;
            games.nMissed += other.games.nMissed;
            games.nExtra += other.games.nExtra;
            games.nMissedOutOfPicture += other.games.nMissedOutOfPicture;
        }
        milliseconds += other.milliseconds;
        frames += other.frames;
        twoPlayerFrames += other.twoPlayerFrames;
        twoPlayerMilliseconds += other.twoPlayerMilliseconds;
    }
};

struct Options {
    bool noise = true;
    std::string camera;  // a real camera's preset laid over every scene's sensor, or none
    bool games = true;
    bool misses = false;
    int traceFirst = -1, traceLast = -1;  // frames whose users --trace prints: [first, last]
};

const char* JointName(int number) {
    switch (number) {
        case 1:
            return "head";
        case 2:
            return "neck";
        case 3:
            return "torso";
        case 6:
            return "left_shoulder";
        case 7:
            return "left_elbow";
        case 9:
            return "left_hand";
        case 12:
            return "right_shoulder";
        case 13:
            return "right_elbow";
        case 15:
            return "right_hand";
        case 17:
            return "left_hip";
        case 18:
            return "left_knee";
        case 20:
            return "left_foot";
        case 21:
            return "right_hip";
        case 22:
            return "right_knee";
        case 24:
            return "right_foot";
    }
    return "?";
}

// The joints a player at a desk shows: head, neck, shoulders, elbows, hands.
bool UpperBody(int number) {
    return number == 1 || number == 2 || (number >= 6 && number <= 15);
}

bool Finite(tracker::Point3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double Share(double part, double whole) {
    return whole > 0 ? part / whole : 0.0;
}

// A figure, or "-" where there is nothing to average (never "nan").
std::string Figure(double value, int decimals, bool valid) {
    if (!valid || !std::isfinite(value)) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A share in per cent, or "-" of nothing.
std::string Percent(double part, double whole) {
    return whole > 0 ? Figure(100 * part / whole, 1, true) + "%" : "-";
}

double Mean(const std::vector<float>& values) {
    double sum = 0;
    for (float v : values) {
        sum += v;
    }
    return values.empty() ? NAN : sum / static_cast<double>(values.size());
}

float Percentile(std::vector<float> values, float share) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

// Whether the scene user is in view (see the top of the file).
bool InView(const scene::SceneFrame& frame, const tracker::FrameProjection& projection,
            const tracker::ValidArea& valid, const scene::FrameUser& user) {
    const uint16_t id = static_cast<uint16_t>(user.id);
    bool any = false;
    for (int j = 0; j < frame.height; ++j) {
        const uint16_t* row = frame.labels.data() + static_cast<size_t>(j) * frame.width;
        for (int i = 0; i < frame.width; ++i) {
            if (row[i] != id) {
                continue;
            }
            if (valid.OnLeft(i, j) || valid.OnRight(i, j) || valid.OnTop(i, j)) {
                return false;
            }
            any = true;
        }
    }
    if (!any) {
        return false;
    }
    const scene::SceneUserSample sample = scene::ToUserSample(user);
    for (int number : {1, 2, 3, 6, 12, 17, 21}) {
        const scene::JointSample& g = sample.joints[number];
        const tracker::Point3 p = projection.ToProjective({g.x_mm, g.y_mm, g.z_mm});
        const int i = static_cast<int>(std::floor(p.x)), j = static_cast<int>(std::floor(p.y));
        if (g.z_mm <= 0 || i < 0 || j < 0 || i >= frame.width || j >= frame.height) {
            return false;
        }
        bool own = false;
        for (int dj = -2; dj <= 2 && !own; ++dj) {
            for (int di = -2; di <= 2 && !own; ++di) {
                const int x = std::clamp(i + di, 0, frame.width - 1);
                const int y = std::clamp(j + dj, 0, frame.height - 1);
                own = frame.labels[static_cast<size_t>(y) * frame.width + x] == id;
            }
        }
        if (!own) {
            return false;
        }
    }
    return true;
}

bool RunScene(const std::string& path, const Options& options, Totals& totals) {
    scene::SceneDescription description;
    const scene::SceneLoadResult loaded = scene::LoadSceneFile(path, description);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return false;
    }
    description.sensor.noise = options.noise;
    if (!options.camera.empty()) {
        scene::ApplyCameraPreset(options.camera, description.sensor);
    }
    const int length = description.length;
    const double fps = description.sensor.fps;
    scene::ScenePlayback playback(std::move(description));
    tracker::DepthTracker tracker;
    std::map<uint16_t, uint16_t> lastMatch;   // scene user -> tracker user matched to it
    std::map<uint16_t, uint16_t> lastHolder;  // scene user -> tracker user holding most of it
    std::map<uint16_t, int> inViewSince;      // scene user -> frame
    std::map<uint16_t, bool> calibrated;      // scene user
    std::map<uint16_t, int> mergedSince;      // tracker user -> first frame of its merge
    auto endMerge = [&](uint16_t trackerId, int k) {
        const double seconds = (k - mergedSince[trackerId]) / fps;
        ++totals.merges;
        totals.mergesOverHalfSecond += seconds > 0.5 ? 1 : 0;
        totals.longestMergeSeconds = std::max(totals.longestMergeSeconds, seconds);
        if (options.misses) {
            std::printf("frames %d-%d: tracker user %d over two players (%.2f s)\n",
                        mergedSince[trackerId], k - 1, trackerId, seconds);
        }
        mergedSince.erase(trackerId);
    };
    for (int k = 0; k < length; ++k) {
        playback.Advance();
        const scene::SceneFrame& frame = playback.depthFrame();
        const tracker::DepthFrame depth = saltiro_bench::DepthFrameOf(frame, playback.scene());
        const tracker::FrameProjection projection(depth);

        const auto start = std::chrono::steady_clock::now();
        const std::vector<TrackerEvent> events = tracker.ProcessFrame(depth);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        totals.milliseconds += ms;
        ++totals.frames;
        const std::vector<uint16_t> users = tracker.Users();
        if (users.size() >= 2) {
            totals.twoPlayerMilliseconds += ms;
            ++totals.twoPlayerFrames;
        }
        const std::vector<uint16_t> calibratedNow = saltiro_bench::AnswerEvents(tracker, events);
        for (uint16_t id : users) {
            const auto centre = tracker.CentreOfMass(id);
            if (centre && !Finite(*centre)) {
                ++totals.notFiniteCentres;
            }
        }

        // Tracker users matched to scene users by the pixels they share most.
        const std::vector<uint16_t>& labels = tracker.labels();
        std::map<std::pair<uint16_t, uint16_t>, int> shared;
        std::map<uint16_t, int> scenePixels;
        for (size_t p = 0; p < labels.size(); ++p) {
            if (frame.labels[p] != 0) {
                ++scenePixels[frame.labels[p]];
                if (labels[p] != 0) {
                    ++shared[{labels[p], frame.labels[p]}];
                }
            }
        }
        std::map<uint16_t, uint16_t> match;  // tracker user -> scene user
        std::map<uint16_t, int> best;
        std::map<uint16_t, int> playersHeld;  // tracker user -> scene users it holds much of
        for (const auto& [pair, count] : shared) {
            if (count > best[pair.first]) {
                best[pair.first] = count;
                match[pair.first] = pair.second;
            }
            if (count >= kMergeMinPixels && count >= kMergeShare * scenePixels[pair.second]) {
                ++playersHeld[pair.first];
            }
        }
        for (size_t p = 0; p < labels.size(); ++p) {
            const bool t = labels[p] != 0, g = frame.labels[p] != 0;
            if (t || g) {
                totals.unionPixels += 1;
                if (t && g && match[labels[p]] == frame.labels[p]) {
                    totals.intersection += 1;
                }
            }
        }

        // Merges: a tracked user over two players, in stretches of frames.
        for (uint16_t id : users) {
            const bool merged = tracker.IsTracking(id) && playersHeld[id] >= 2;
            if (merged && !mergedSince.count(id)) {
                mergedSince[id] = k;
            } else if (!merged && mergedSince.count(id)) {
                endMerge(id, k);
            }
        }
        for (auto it = mergedSince.begin(); it != mergedSince.end();) {
            const uint16_t id = (it++)->first;
            if (std::find(users.begin(), users.end(), id) == users.end()) {
                endMerge(id, k);
            }
        }

        // Id switches: the tracker user holding most of a player (at least a quarter of its
        // labelled pixels; a player mostly hidden has no holder and keeps the last one) changes.
        std::map<uint16_t, std::pair<uint16_t, int>> holder;  // scene user -> tracker user, pixels
        for (const auto& [pair, count] : shared) {
            auto& h = holder[pair.second];
            if (count > h.second) {
                h = {pair.first, count};
            }
        }
        for (const auto& [sceneId, held] : holder) {
            if (held.second < kMergeShare * scenePixels[sceneId]) {
                continue;
            }
            auto last = lastHolder.find(sceneId);
            if (last != lastHolder.end() && last->second != held.first) {
                ++totals.idSwitches;
                if (options.misses) {
                    std::printf("frame %d: scene user %d now held by tracker user %d (was %d)\n", k,
                                sceneId, held.first, last->second);
                }
            }
            lastHolder[sceneId] = held.first;
        }
        for (const auto& [trackerId, sceneId] : match) {
            auto last = lastMatch.find(sceneId);
            if (last != lastMatch.end() && last->second != trackerId) {
                ++totals.matchChanges;
            }
            lastMatch[sceneId] = trackerId;
            if (std::find(calibratedNow.begin(), calibratedNow.end(), trackerId) !=
                    calibratedNow.end() &&
                !calibrated[sceneId]) {
                calibrated[sceneId] = true;
                const auto since = inViewSince.find(sceneId);
                totals.calibrationSeconds.push_back(
                    since == inViewSince.end() ? 0.0 : std::max(0, k - since->second) / fps);
            }
            if (options.misses && std::find(calibratedNow.begin(), calibratedNow.end(),
                                            trackerId) != calibratedNow.end()) {
                const auto measure = tracker.Measure(trackerId);
                float height = 0;
                for (const scene::UserScript& script : playback.scene().users) {
                    height = script.id == sceneId ? script.height_mm : height;
                }
                std::printf(
                    "frame %d: tracker user %d calibrated on scene user %d (%.0f mm tall):"
                    " stature %.0f mm, trunk radius %.0f mm\n",
                    k, trackerId, sceneId, height, measure ? measure->stature_mm : 0.0f,
                    measure ? measure->torsoRadius_mm : 0.0f);
            }
        }
        std::set<uint16_t> followed;  // scene users a tracked user matches
        for (const auto& [trackerId, sceneId] : match) {
            if (tracker.IsTracking(trackerId)) {
                followed.insert(sceneId);
            }
        }
        totals.mostFound = std::max(totals.mostFound, static_cast<int>(users.size()));
        totals.mostTracked = std::max(totals.mostTracked, static_cast<int>(followed.size()));
        int inView = 0;
        for (const scene::FrameUser& user : playback.users()) {
            const uint16_t id = static_cast<uint16_t>(user.id);
            if (!InView(frame, projection, tracker.validArea(), user)) {
                continue;
            }
            ++inView;
            if (!inViewSince.count(id)) {
                inViewSince[id] = k;
            }
            ++totals.inViewFrames;
            totals.untrackedInView += followed.count(id) ? 0 : 1;
        }
        totals.mostInView = std::max(totals.mostInView, inView);

        if (k >= options.traceFirst && k <= options.traceLast) {
            std::printf("frame %d:", k);
            for (uint16_t id : users) {
                const auto centre = tracker.CentreOfMass(id);
                const long count = std::count(labels.begin(), labels.end(), id);
                std::printf("  user %d (scene %d) %ld px at %.0f %.0f %.0f%s", id,
                            match.count(id) ? match[id] : 0, count, centre->x, centre->y, centre->z,
                            tracker.IsTracking(id) ? " tracked" : "");
            }
            for (const scene::FrameUser& user : playback.users()) {
                const scene::SceneUserSample sample = scene::ToUserSample(user);
                const scene::JointSample& torso = sample.joints[3];
                std::printf("  | scene %d torso %.0f %.0f %.0f", user.id, torso.x_mm, torso.y_mm,
                            torso.z_mm);
            }
            std::printf("\n");
        }

        // Joints of tracked users against the scene's.
        for (const auto& [trackerId, sceneId] : match) {
            if (!tracker.IsTracking(trackerId)) {
                continue;
            }
            const scene::FrameUser* truth = playback.FindUser(sceneId);
            if (!truth) {
                continue;
            }
            const scene::SceneUserSample sample = scene::ToUserSample(*truth);
            bool allWithin = true, upperWithin = true;
            bool any = false;
            for (scene::Joint joint : scene::kAllJoints) {
                const int number = static_cast<int>(joint);
                const auto estimate = tracker.Joint(trackerId, number);
                if (estimate && !Finite(estimate->position)) {
                    // What an OpenNI client would receive, whatever the confidence: a miss.
                    any = true;
                    allWithin = false;
                    upperWithin = upperWithin && !UpperBody(number);
                    JointTotals& stats = totals.joints[number];
                    ++stats.notFinite;
                    stats.unsure += estimate->confidence < kConfident ? 1 : 0;
                    totals.confident += estimate->confidence >= kConfident ? 1 : 0;
                    if (options.misses) {
                        std::printf("  frame %d user %d: %s not finite, confidence %.2f\n", k,
                                    sceneId, JointName(number), estimate->confidence);
                    }
                    continue;
                }
                if (!estimate || estimate->confidence <= 0) {
                    allWithin = false;
                    upperWithin = upperWithin && !UpperBody(number);
                    continue;
                }
                any = true;
                const scene::JointSample& g = sample.joints[number];
                const float dx = estimate->position.x - g.x_mm;
                const float dy = estimate->position.y - g.y_mm;
                const float dz = estimate->position.z - g.z_mm;
                const float error = std::sqrt(dx * dx + dy * dy + dz * dz);
                JointTotals& stats = totals.joints[number];
                stats.errors.push_back(error);
                stats.unsure += estimate->confidence < kConfident ? 1 : 0;
                stats.bias[0] += dx;
                stats.bias[1] += dy;
                stats.bias[2] += dz;
                if (estimate->confidence >= kConfident) {
                    ++totals.confident;
                    totals.confidentWithin += error <= kConfidentMm ? 1 : 0;
                }
                allWithin = allWithin && error <= kMissMm;
                upperWithin = upperWithin && (!UpperBody(number) || error <= kMissMm);
                if (options.misses && error > kMissMm) {
                    std::printf(
                        "  frame %d user %d: %s %.0f mm off (%.0f %.0f %.0f), confidence %.2f\n", k,
                        sceneId, JointName(number), error, dx, dy, dz, estimate->confidence);
                }
            }
            if (any) {
                ++totals.trackedUserFrames;
                totals.allWithin100 += allWithin ? 1 : 0;
                totals.upperWithin100 += upperWithin ? 1 : 0;
            }
        }
    }
    while (!mergedSince.empty()) {
        endMerge(mergedSince.begin()->first, length);
    }
    for (const scene::UserScript& user : playback.scene().users) {
        const uint16_t id = static_cast<uint16_t>(user.id);
        if (inViewSince.count(id) && !calibrated[id]) {
            ++totals.usersNeverCalibrated;
        }
    }

    if (options.games) {
        scene::SceneDescription gamesScene;
        if (!games_agreement::LoadScene(path, gamesScene)) {
            return false;
        }
        if (!options.camera.empty()) {
            scene::ApplyCameraPreset(options.camera, gamesScene.sensor);
        }
        totals.games = games_agreement::PlayBoth(gamesScene);
        totals.gamesRun = true;
    }
    return true;
}

double JointMean(const Totals& totals, std::initializer_list<int> numbers) {
    std::vector<float> all;
    for (int number : numbers) {
        const auto it = totals.joints.find(number);
        if (it != totals.joints.end()) {
            all.insert(all.end(), it->second.errors.begin(), it->second.errors.end());
        }
    }
    return Mean(all);
}

void PrintSummaryHeader() {
    std::printf("%-24s %6s %7s %6s %6s %-20s %6s %4s %13s %15s %16s %5s %9s %8s %6s %6s\n", "scene",
                "frames", "all15%", "h+n mm", "hands", "worst joint mm", "IoU", "ids", "untracked",
                "merges >0.5s", "conf>=.5 in150", "NaN", "calib s", "f/t/v", "games", "ms");
}

void PrintSummaryRow(const std::string& name, const Totals& t) {
    std::string worst = "-";
    double worstMean = -1;
    for (const auto& [number, joint] : t.joints) {
        const double mean = Mean(joint.errors);
        if (std::isfinite(mean) && mean > worstMean) {
            worstMean = mean;
            worst = std::string(JointName(number)) + " " + Figure(mean, 0, true);
        }
    }
    long notFinite = 0;
    for (const auto& [number, joint] : t.joints) {
        notFinite += joint.notFinite;
    }
    double worstCalibration = 0;
    for (double s : t.calibrationSeconds) {
        worstCalibration = std::max(worstCalibration, s);
    }
    const std::string untracked =
        std::to_string(t.untrackedInView) + " " + Percent(t.untrackedInView, t.inViewFrames);
    const std::string merges = std::to_string(t.merges) + " " +
                               std::to_string(t.mergesOverHalfSecond) + " " +
                               Figure(t.longestMergeSeconds, 1, true) + "s";
    const std::string confidence =
        Percent(t.confidentWithin, t.confident) + " of " + std::to_string(t.confident);
    const std::string calibration =
        Figure(worstCalibration, 2, !t.calibrationSeconds.empty()) +
        (t.usersNeverCalibrated ? " (" + std::to_string(t.usersNeverCalibrated) + " never)" : "");
    const std::string games =
        t.gamesRun ? std::to_string(t.games.nWithin) + "/" + std::to_string(t.games.nSceneEvents)
                   : "-";
    const std::string most = std::to_string(t.mostFound) + "/" + std::to_string(t.mostTracked) +
                             "/" + std::to_string(t.mostInView);
    std::printf("%-24s %6ld %7s %6s %6s %-20s %6s %4d %13s %15s %16s %5ld %9s %8s %6s %6s\n",
                name.c_str(), t.frames,
                Figure(100 * Share(t.allWithin100, t.trackedUserFrames), 1, t.trackedUserFrames > 0)
                    .c_str(),
                Figure(JointMean(t, {1, 2}), 0, true).c_str(),
                Figure(JointMean(t, {9, 15}), 0, true).c_str(), worst.c_str(),
                Figure(Share(t.intersection, t.unionPixels), 3, t.unionPixels > 0).c_str(),
                t.idSwitches, untracked.c_str(), merges.c_str(), confidence.c_str(),
                notFinite + t.notFiniteCentres, calibration.c_str(), most.c_str(), games.c_str(),
                Figure(Share(t.milliseconds, t.frames), 2, t.frames > 0).c_str());
}

void PrintJointTable(const Totals& totals) {
    std::printf("%-16s %8s %8s %8s %8s %8s %6s   %s\n", "joint", "mean mm", "p95 mm", ">100 mm",
                "samples", "unsure", "NaN", "mean offset x, y, z (mm)");
    for (scene::Joint joint : scene::kAllJoints) {
        const int number = static_cast<int>(joint);
        const auto it = totals.joints.find(number);
        const JointTotals empty;
        const JointTotals& stats = it == totals.joints.end() ? empty : it->second;
        const size_t finite = stats.errors.size();
        const long samples = static_cast<long>(finite) + stats.notFinite;
        const long over = stats.notFinite + std::count_if(stats.errors.begin(), stats.errors.end(),
                                                          [](float e) { return e > kMissMm; });
        const double n = static_cast<double>(finite);
        std::printf("%-16s %8s %8s %7s%% %8ld %7s%% %6ld   %6s %6s %6s\n", JointName(number),
                    Figure(Mean(stats.errors), 1, finite > 0).c_str(),
                    Figure(Percentile(stats.errors, 0.95f), 1, finite > 0).c_str(),
                    Figure(100 * Share(over, samples), 1, samples > 0).c_str(), samples,
                    Figure(100 * Share(stats.unsure, samples), 1, samples > 0).c_str(),
                    stats.notFinite, Figure(stats.bias[0] / n, 0, finite > 0).c_str(),
                    Figure(stats.bias[1] / n, 0, finite > 0).c_str(),
                    Figure(stats.bias[2] / n, 0, finite > 0).c_str());
    }
}

void PrintSetDetails(const std::string& name, const Totals& t) {
    std::printf("\n== set %s: per joint\n", name.c_str());
    PrintJointTable(t);
    std::printf(
        "all 15 joints within 100 mm: %s %% of %ld tracked user frames (the upper body: head,"
        " neck, shoulders, elbows, hands, %s %%)\n"
        "confidence: %s %% of %ld joints at >= 0.5 within 150 mm\n"
        "user-pixel IoU: %s; id switches: %d (best-match changes of any tracker user: %d)\n"
        "untracked in view: %ld of %ld player frames (%s %%)\n"
        "merges: %d, %d over 0.5 s, longest %s s\n"
        "most in one frame: %d tracker users, %d players tracked, %d players in view\n"
        "not finite: %ld joints, %ld centres of mass\n",
        Figure(100 * Share(t.allWithin100, t.trackedUserFrames), 1, t.trackedUserFrames > 0)
            .c_str(),
        t.trackedUserFrames,
        Figure(100 * Share(t.upperWithin100, t.trackedUserFrames), 1, t.trackedUserFrames > 0)
            .c_str(),
        Figure(100 * Share(t.confidentWithin, t.confident), 1, t.confident > 0).c_str(),
        t.confident, Figure(Share(t.intersection, t.unionPixels), 4, t.unionPixels > 0).c_str(),
        t.idSwitches, t.matchChanges, t.untrackedInView, t.inViewFrames,
        Figure(100 * Share(t.untrackedInView, t.inViewFrames), 1, t.inViewFrames > 0).c_str(),
        t.merges, t.mergesOverHalfSecond, Figure(t.longestMergeSeconds, 2, true).c_str(),
        t.mostFound, t.mostTracked, t.mostInView,
        [&] {
            long n = 0;
            for (const auto& [number, joint] : t.joints) {
                n += joint.notFinite;
            }
            return n;
        }(),
        t.notFiniteCentres);
    double worst = 0;
    for (double s : t.calibrationSeconds) {
        worst = std::max(worst, s);
    }
    std::printf("calibrated after coming into view: worst %s s over %zu users; %d never\n",
                Figure(worst, 2, !t.calibrationSeconds.empty()).c_str(),
                t.calibrationSeconds.size(), t.usersNeverCalibrated);
    if (t.gamesRun) {
        std::printf(
            "games from depth within %d frames: %d of %d events (%s %%); missed %d (%d decided"
            " on joints out of the picture); extra %d\n",
            games_agreement::kGoalFrames, t.games.nWithin, t.games.nSceneEvents,
            Figure(100 * Share(t.games.nWithin, t.games.nSceneEvents), 1, t.games.nSceneEvents > 0)
                .c_str(),
            t.games.nMissed, t.games.nMissedOutOfPicture, t.games.nExtra);
    }
    std::printf(
        "time per frame: %s ms mean (%s ms with two players or more, %ld frames)\n",
        Figure(Share(t.milliseconds, t.frames), 2, t.frames > 0).c_str(),
        Figure(Share(t.twoPlayerMilliseconds, t.twoPlayerFrames), 2, t.twoPlayerFrames > 0).c_str(),
        t.twoPlayerFrames);
}

std::vector<std::string> SetScenes(const std::string& name) {
    namespace fs = std::filesystem;
    std::vector<std::string> scenes;
    if (name == "tuning") {
        scenes.push_back(SALTIRO_DEMO_SCENE);
    }
    const fs::path folder = fs::path(SALTIRO_TRACKER_BENCH_DIR) / name;
    std::error_code error;
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".json") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    scenes.insert(scenes.end(), files.begin(), files.end());
    return scenes;
}

// ---- Real frames ----

// A 16-bit binary PGM (P5, maxval above 255: big-endian samples); false with a reason.
bool ReadPgm(const std::string& path, int& width, int& height, std::vector<uint16_t>& depth,
             std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return false;
    }
    auto token = [&](std::string& out) {
        out.clear();
        int c = in.get();
        while (c != EOF) {
            if (c == '#') {
                while (c != EOF && c != '\n') {
                    c = in.get();
                }
            } else if (!std::isspace(c)) {
                break;
            }
            c = in.get();
        }
        while (c != EOF && !std::isspace(c)) {
            out.push_back(static_cast<char>(c));
            c = in.get();
        }
        return !out.empty();  // the one whitespace after the token is consumed
    };
    std::string magic, w, h, maxval;
    if (!token(magic) || magic != "P5" || !token(w) || !token(h) || !token(maxval)) {
        error = "is not a binary PGM (P5)";
        return false;
    }
    width = std::atoi(w.c_str());
    height = std::atoi(h.c_str());
    const int max = std::atoi(maxval.c_str());
    if (width < 16 || height < 16 || width > 4096 || height > 4096 || max <= 255 || max > 65535) {
        error = "is not a 16-bit PGM of 16 to 4096 pixels a side";
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 2);
    if (!in.read(reinterpret_cast<char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()))) {
        error = "ends before its pixels do";
        return false;
    }
    depth.resize(static_cast<size_t>(width) * height);
    for (size_t p = 0; p < depth.size(); ++p) {
        depth[p] = static_cast<uint16_t>(bytes[2 * p] << 8 | bytes[2 * p + 1]);
    }
    return true;
}

struct RealOptions {
    int hold = 30;
    double fovH = 58, fovV = 45;
    bool emptyFirst = false;
    bool personNonZero = false;
    // Every file to a tracker of its own, after the empty frame: each is calibrated on itself.
    bool each = false;
};

// Plays the files, each held for options.hold frames; prints one row per file.
bool RunReal(const std::string& title, const std::vector<std::string>& files,
             const RealOptions& options) {
    std::printf("\n== real frames: %s (%.1f x %.1f degrees, each held %d frames%s%s)\n",
                title.c_str(), options.fovH, options.fovV, options.hold,
                options.each         ? ", each to a new tracker after an empty frame"
                : options.emptyFirst ? ", an empty frame first"
                                     : "",
                options.personNonZero ? ", person = non-zero pixels" : "");
    struct Map {
        std::string name;
        int width = 0, height = 0;
        std::vector<uint16_t> depth;
    };
    std::vector<Map> maps;
    for (const std::string& file : files) {
        Map map;
        map.name = std::filesystem::path(file).filename().string();
        std::string error;
        if (!ReadPgm(file, map.width, map.height, map.depth, error)) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
            return false;
        }
        if (!maps.empty() && (map.width != maps[0].width || map.height != maps[0].height)) {
            std::fprintf(stderr, "%s: %d x %d, unlike the first file's %d x %d\n", file.c_str(),
                         map.width, map.height, maps[0].width, maps[0].height);
            return false;
        }
        maps.push_back(std::move(map));
    }
    if (maps.empty()) {
        return true;
    }
    Map empty{"(empty)", maps[0].width, maps[0].height, {}};
    empty.depth.assign(static_cast<size_t>(empty.width) * empty.height, 0);
    if (options.emptyFirst && !options.each) {
        maps.insert(maps.begin(), empty);
    }
    std::printf("%-14s %5s %5s %9s %9s %-24s %s\n", "file", "zero%", "users",
                options.personNonZero ? "kept% 1st" : "px 1st",
                options.personNonZero ? "last" : "last", "calibrated / tracked",
                "confidences at the last frame (15 joints, x10)");
    tracker::DepthTracker tracker;
    int frame = 0;
    int firstCalibrated = -1;
    double worstMs = 0, sumMs = 0;
    for (const Map& map : maps) {
        if (options.each) {
            tracker.Reset();
            tracker::DepthFrame none;
            none.width = empty.width;
            none.height = empty.height;
            none.depth_mm = empty.depth.data();
            none.fov_h_rad = scene::DegreesToRadians(options.fovH);
            none.fov_v_rad = scene::DegreesToRadians(options.fovV);
            for (int h = 0; h < options.hold; ++h) {
                saltiro_bench::AnswerEvents(tracker, tracker.ProcessFrame(none));
            }
        }
        tracker::DepthFrame depth;
        depth.width = map.width;
        depth.height = map.height;
        depth.depth_mm = map.depth.data();
        depth.fov_h_rad = scene::DegreesToRadians(options.fovH);
        depth.fov_v_rad = scene::DegreesToRadians(options.fovV);
        const long nonZero =
            std::count_if(map.depth.begin(), map.depth.end(), [](uint16_t d) { return d != 0; });
        auto kept = [&] {
            const std::vector<uint16_t>& labels = tracker.labels();
            long labelled = 0;
            for (size_t p = 0; p < labels.size() && p < map.depth.size(); ++p) {
                labelled += labels[p] != 0 && (!options.personNonZero || map.depth[p] != 0);
            }
            return options.personNonZero ? Figure(100 * Share(labelled, nonZero), 1, nonZero > 0)
                                         : std::to_string(labelled);
        };
        std::string firstKept;
        for (int h = 0; h < options.hold; ++h, ++frame) {
            const auto start = std::chrono::steady_clock::now();
            const std::vector<TrackerEvent> events = tracker.ProcessFrame(depth);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            worstMs = std::max(worstMs, ms);
            sumMs += ms;
            for (uint16_t id : saltiro_bench::AnswerEvents(tracker, events)) {
                (void)id;
                if (firstCalibrated < 0) {
                    firstCalibrated = frame;
                }
            }
            if (h == 0) {
                firstKept = kept();
            }
        }
        std::string states, confidences;
        const std::vector<uint16_t> users = tracker.Users();
        for (uint16_t id : users) {
            states += (states.empty() ? "" : " ") + std::to_string(id) + ":" +
                      (tracker.IsCalibrated(id) ? "c" : "-") + (tracker.IsTracking(id) ? "t" : "-");
            if (const auto measure = tracker.Measure(id)) {
                states += Figure(measure->stature_mm / 1000, 2, true);
            }
        }
        // The confidences of the user with the most pixels.
        uint16_t biggest = 0;
        long most = 0;
        for (uint16_t id : users) {
            const long count = std::count(tracker.labels().begin(), tracker.labels().end(), id);
            if (count > most) {
                most = count;
                biggest = id;
            }
        }
        if (biggest != 0 && tracker.IsTracking(biggest)) {
            for (scene::Joint joint : scene::kAllJoints) {
                const auto estimate = tracker.Joint(biggest, static_cast<int>(joint));
                char digit[8];
                if (!estimate) {
                    std::snprintf(digit, sizeof digit, " -");
                } else if (!Finite(estimate->position)) {
                    std::snprintf(digit, sizeof digit, " N");  // not finite
                } else {
                    std::snprintf(digit, sizeof digit, " %d",
                                  static_cast<int>(std::lround(estimate->confidence * 10)));
                }
                confidences += digit;
            }
        }
        std::printf("%-14s %5.1f %5zu %9s %9s %-24s%s\n", map.name.c_str(),
                    100 * Share(static_cast<double>(map.depth.size() - nonZero), map.depth.size()),
                    users.size(), firstKept.c_str(), kept().c_str(),
                    states.empty() ? "-" : states.c_str(), confidences.c_str());
    }
    std::printf("first calibrated at frame %d; time per frame %.2f ms mean, %.2f ms worst\n",
                firstCalibrated, frame ? sumMs / frame : 0.0, worstMs);
    return true;
}

std::vector<std::string> RealFolder(const std::string& name) {
    std::vector<std::string> files;
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::path(SALTIRO_TRACKER_BENCH_DIR) / "realdepth" / name;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".pgm") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

int RealMain(int argc, char** argv, int first) {
    RealOptions options;
    std::vector<std::string> files;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hold" && i + 1 < argc) {
            options.hold = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--fov" && i + 2 < argc) {
            options.fovH = std::atof(argv[i + 1]);
            options.fovV = std::atof(argv[i + 2]);
            i += 2;
        } else if (arg == "--focal" && i + 1 < argc) {
            // Filled in once the first file's size is known.
            options.fovH = -std::atof(argv[++i]);
        } else if (arg == "--empty-first") {
            options.emptyFirst = true;
        } else if (arg == "--person-nonzero") {
            options.personNonZero = true;
        } else if (arg == "--each") {
            options.each = true;
        } else {
            files.push_back(arg);
        }
    }
    auto focalToFov = [](RealOptions& o, int width, int height) {
        if (o.fovH < 0) {
            const double f = -o.fovH;
            o.fovH = 2 * std::atan(width / (2 * f)) * 180 / M_PI;
            o.fovV = 2 * std::atan(height / (2 * f)) * 180 / M_PI;
        }
    };
    if (!files.empty()) {
        int width = 640, height = 480;
        std::vector<uint16_t> depth;
        std::string error;
        if (!ReadPgm(files[0], width, height, depth, error)) {
            std::fprintf(stderr, "%s: %s\n", files[0].c_str(), error.c_str());
            return 1;
        }
        focalToFov(options, width, height);
        return RunReal("files", files, options) ? 0 : 1;
    }
    RealOptions room = options;
    room.fovH = -525;
    focalToFov(room, 640, 480);
    RealOptions bodies = options;
    bodies.emptyFirst = true;
    bodies.personNonZero = true;
    const std::vector<std::string> roomFiles = RealFolder("room");
    const std::vector<std::string> bodyFiles = RealFolder("upper-bodies");
    if (roomFiles.empty() || bodyFiles.empty()) {
        std::fprintf(stderr, "no frames under %s/realdepth\n", SALTIRO_TRACKER_BENCH_DIR);
        return 1;
    }
    RealOptions eachBody = bodies;
    eachBody.each = true;
    return RunReal("room", roomFiles, room) && RunReal("upper-bodies", bodyFiles, bodies) &&
                   RunReal("upper-bodies", bodyFiles, eachBody)
               ? 0
               : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::vector<std::string>>> sets;
    std::vector<std::string> files;
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--real") {
            return RealMain(argc, argv, i + 1);
        } else if (arg == "--clean") {
            options.noise = false;
        } else if (arg == "--no-games") {
            options.games = false;
        } else if (arg == "--camera" && i + 1 < argc) {
            options.camera = argv[++i];
            scene::SensorSettings probe;
            if (!scene::ApplyCameraPreset(options.camera, probe)) {
                std::fprintf(stderr, "--camera must be %s\n", scene::CameraPresetNames().c_str());
                return 2;
            }
        } else if (arg == "--misses") {
            options.misses = true;
        } else if (arg == "--trace" && i + 2 < argc) {
            options.traceFirst = std::atoi(argv[i + 1]);
            options.traceLast = std::atoi(argv[i + 2]);
            i += 2;
        } else if (arg == "--tuning") {
            sets.emplace_back("tuning", SetScenes("tuning"));
            sets.emplace_back("tuning2", SetScenes("tuning2"));
        } else if (arg == "--heldout") {
            sets.emplace_back("scenes", SetScenes("scenes"));
            sets.emplace_back("heldout", SetScenes("heldout"));
        } else if (arg == "--set" && i + 1 < argc) {
            const std::string name = argv[++i];
            sets.emplace_back(name, SetScenes(name));
            if (sets.back().second.empty()) {
                std::fprintf(stderr, "no scenes in the set %s\n", name.c_str());
                return 1;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (!files.empty()) {
        sets.emplace_back("files", files);
    }
    if (sets.empty()) {
        sets.emplace_back("scenes", SetScenes("scenes"));
        sets.emplace_back("heldout", SetScenes("heldout"));
    }
    std::printf("sensor noise %s; camera %s; games %s\n", options.noise ? "on" : "off",
                options.camera.empty() ? "as each scene says" : options.camera.c_str(),
                options.games ? "on" : "off");
    std::vector<std::pair<std::string, Totals>> setTotals;
    Totals all;
    for (const auto& [name, scenes] : sets) {
        Totals setTotal;
        std::printf("\n== set %s\n", name.c_str());
        PrintSummaryHeader();
        for (const std::string& path : scenes) {
            Totals sceneTotals;
            if (!RunScene(path, options, sceneTotals)) {
                return 1;
            }
            PrintSummaryRow(std::filesystem::path(path).stem().string(), sceneTotals);
            std::fflush(stdout);
            setTotal.Add(sceneTotals);
        }
        PrintSummaryRow("overall " + name, setTotal);
        all.Add(setTotal);
        setTotals.emplace_back(name, std::move(setTotal));
    }
    for (const auto& [name, total] : setTotals) {
        PrintSetDetails(name, total);
    }
    if (setTotals.size() > 1) {
        PrintSetDetails("all chosen", all);
    }
    std::printf(
        "\ncolumns: all15%% tracked user frames with all 15 joints within 100 mm; h+n, hands: "
        "mean error; untracked: player frames in view with no tracked user matching (share of "
        "in-view player frames); merges: count, over 0.5 s, longest; conf>=.5 in150: share of "
        "joints at confidence >= 0.5 within 150 mm, of how many; NaN: joints and centres not "
        "finite; calib s: worst time from coming into view to calibration; f/t/v: the most "
        "in one frame of tracker users found, players followed by a tracked user, players in "
        "view; games: events within 2 frames, of the scene's\n");
    return 0;
}
