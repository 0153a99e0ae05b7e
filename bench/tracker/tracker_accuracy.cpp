// The user tracker against the scene's ground truth: runs the tracker on every frame of the
// scene files given, driving calibration and tracking as the program does, and prints per joint
// the mean and 95th-percentile error in millimetres, the share of errors over 100 mm and the
// share of estimates below confidence 0.5 (counted in the errors too), the share of tracked
// frames with all fifteen joints within 100 mm, the user-pixel IoU against the scene's labels,
// id switches, the time from walking fully into view to a successful calibration, and the time
// per frame.
//
// Two sets of scenes are built in: the accuracy scenes (scenes/ beside this tool, the default),
// which the tracker is measured on and never tuned on, and the tuning scenes (--tuning: the
// demo and tuning/ beside this tool), which it may be tuned on.
//
// The scenes play with the sensor noise on (scene/sensor_noise.h) unless --clean is given.
// --misses prints every joint estimate more than 100 mm off, with its frame, and every id
// switch. --trace FIRST LAST prints, for those frames, every tracker user (its scene user, pixels,
// centre of mass, whether tracked) and every scene user's torso.
//
//   tracker_accuracy [--clean] [--misses] [--trace FIRST LAST] [--tuning | scene.json ...]

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "tracker/depth_tracker.h"

namespace {

using tracker::TrackerEvent;

struct Totals {
    std::map<int, std::vector<float>> errors;   // per joint number
    std::map<int, std::array<double, 3>> bias;  // per joint number: summed x, y, z error
    std::map<int, long> unsure;                 // per joint number: confidence below 0.5
    long trackedUserFrames = 0, allWithin100 = 0;
    double intersection = 0, unionPixels = 0;
    int idSwitches = 0;
    std::vector<int> calibrationLatencies;  // frames
    int usersNeverCalibrated = 0;
    double milliseconds = 0;
    long frames = 0, twoPlayerFrames = 0;
    double twoPlayerMilliseconds = 0;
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

float Percentile(std::vector<float> values, float share) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

// Whether the scene user shows whole: labelled pixels, none on the left, right or top edge.
bool FullyInView(const scene::SceneFrame& frame, uint16_t id) {
    int count = 0;
    for (int j = 0; j < frame.height; ++j) {
        for (int i = 0; i < frame.width; ++i) {
            if (frame.labels[static_cast<size_t>(j) * frame.width + i] != id) {
                continue;
            }
            if (i == 0 || i == frame.width - 1 || j == 0) {
                return false;
            }
            ++count;
        }
    }
    return count > 2000;
}

// Frames whose users --trace prints: [first, last].
int traceFirst = -1, traceLast = -1;

bool RunScene(const std::string& path, bool noise, bool misses, Totals& totals) {
    scene::SceneDescription description;
    const scene::SceneLoadResult loaded = scene::LoadSceneFile(path, description);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return false;
    }
    description.sensor.noise = noise;
    const int length = description.length;
    scene::ScenePlayback playback(std::move(description));
    tracker::DepthTracker tracker;
    std::map<uint16_t, uint16_t> lastMatch;    // scene user -> tracker user
    std::map<uint16_t, int> fullyInViewSince;  // scene user -> frame
    std::map<uint16_t, bool> calibrated;       // scene user
    for (int k = 0; k < length; ++k) {
        playback.Advance();
        const scene::SceneFrame& frame = playback.depthFrame();
        tracker::DepthFrame depth;
        depth.width = frame.width;
        depth.height = frame.height;
        depth.depth_mm = frame.depth_mm.data();
        depth.fov_h_rad = scene::DegreesToRadians(playback.scene().sensor.fov_h_deg);
        depth.fov_v_rad = scene::DegreesToRadians(playback.scene().sensor.fov_v_deg);

        const auto start = std::chrono::steady_clock::now();
        const std::vector<TrackerEvent> events = tracker.ProcessFrame(depth);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        totals.milliseconds += ms;
        ++totals.frames;
        if (tracker.Users().size() >= 2) {
            totals.twoPlayerMilliseconds += ms;
            ++totals.twoPlayerFrames;
        }
        std::vector<uint16_t> calibratedNow;
        for (const TrackerEvent& event : events) {
            // As the program's callbacks do.
            if (event.kind == TrackerEvent::Kind::NewUser) {
                tracker.RequestCalibration(event.user);
            } else if (event.kind == TrackerEvent::Kind::CalibrationEnd) {
                if (event.success) {
                    tracker.StartTracking(event.user);
                    calibratedNow.push_back(event.user);
                } else {
                    tracker.RequestCalibration(event.user);
                }
            }
        }

        // Tracker users matched to scene users by the pixels they share most.
        const std::vector<uint16_t>& labels = tracker.labels();
        std::map<std::pair<uint16_t, uint16_t>, int> shared;
        for (size_t p = 0; p < labels.size(); ++p) {
            if (labels[p] != 0 && frame.labels[p] != 0) {
                ++shared[{labels[p], frame.labels[p]}];
            }
        }
        std::map<uint16_t, uint16_t> match;  // tracker user -> scene user
        std::map<uint16_t, int> best;
        for (const auto& [pair, count] : shared) {
            if (count > best[pair.first]) {
                best[pair.first] = count;
                match[pair.first] = pair.second;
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
        for (const auto& [trackerId, sceneId] : match) {
            auto last = lastMatch.find(sceneId);
            if (last != lastMatch.end() && last->second != trackerId) {
                ++totals.idSwitches;
                if (misses) {
                    std::printf("frame %d: scene user %d now tracker user %d (was %d)\n", k,
                                sceneId, trackerId, last->second);
                }
            }
            lastMatch[sceneId] = trackerId;
            if (std::find(calibratedNow.begin(), calibratedNow.end(), trackerId) !=
                    calibratedNow.end() &&
                !calibrated[sceneId]) {
                calibrated[sceneId] = true;
                const auto since = fullyInViewSince.find(sceneId);
                totals.calibrationLatencies.push_back(
                    since == fullyInViewSince.end() ? 0 : std::max(0, k - since->second));
            }
        }
        for (const scene::FrameUser& user : playback.users()) {
            const uint16_t id = static_cast<uint16_t>(user.id);
            if (!fullyInViewSince.count(id) && FullyInView(frame, id)) {
                fullyInViewSince[id] = k;
            }
        }

        if (k >= traceFirst && k <= traceLast) {
            std::printf("frame %d:", k);
            for (uint16_t id : tracker.Users()) {
                const auto centre = tracker.CentreOfMass(id);
                const long count = std::count(labels.begin(), labels.end(), id);
                std::printf("  user %d (scene %d) %ld px at %.0f %.0f %.0f%s", id,
                            match.count(id) ? match[id] : 0, count, centre->x, centre->y,
                            centre->z, tracker.IsTracking(id) ? " tracked" : "");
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
            bool allWithin = true;
            bool any = false;
            for (scene::Joint joint : scene::kAllJoints) {
                const int number = static_cast<int>(joint);
                const auto estimate = tracker.Joint(trackerId, number);
                if (!estimate || estimate->confidence <= 0) {
                    allWithin = false;
                    continue;
                }
                any = true;
                const scene::JointSample& g = sample.joints[number];
                const float error =
                    std::sqrt((estimate->position.x - g.x_mm) * (estimate->position.x - g.x_mm) +
                              (estimate->position.y - g.y_mm) * (estimate->position.y - g.y_mm) +
                              (estimate->position.z - g.z_mm) * (estimate->position.z - g.z_mm));
                totals.errors[number].push_back(error);
                totals.unsure[number] += estimate->confidence < 0.5f ? 1 : 0;
                std::array<double, 3>& bias = totals.bias[number];
                bias[0] += estimate->position.x - g.x_mm;
                bias[1] += estimate->position.y - g.y_mm;
                bias[2] += estimate->position.z - g.z_mm;
                allWithin = allWithin && error <= 100.0f;
                if (misses && error > 100.0f) {
                    std::printf(
                        "  frame %d user %d: %s %.0f mm off (%.0f %.0f %.0f), confidence %.2f\n", k,
                        sceneId, JointName(number), error, estimate->position.x - g.x_mm,
                        estimate->position.y - g.y_mm, estimate->position.z - g.z_mm,
                        estimate->confidence);
                }
            }
            if (any) {
                ++totals.trackedUserFrames;
                totals.allWithin100 += allWithin ? 1 : 0;
            }
        }
    }
    for (const scene::UserScript& user : playback.scene().users) {
        if (fullyInViewSince.count(static_cast<uint16_t>(user.id)) &&
            !calibrated[static_cast<uint16_t>(user.id)]) {
            ++totals.usersNeverCalibrated;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> scenes;
    bool noise = true;
    bool misses = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--clean") {
            noise = false;
        } else if (std::string(argv[i]) == "--misses") {
            misses = true;
        } else if (std::string(argv[i]) == "--trace" && i + 2 < argc) {
            traceFirst = std::atoi(argv[i + 1]);
            traceLast = std::atoi(argv[i + 2]);
            i += 2;
        } else if (std::string(argv[i]) == "--tuning") {
            scenes.insert(scenes.end(), {SALTIRO_TUNING_SCENES});
        } else {
            scenes.push_back(argv[i]);
        }
    }
    if (scenes.empty()) {
        scenes = {SALTIRO_ACCURACY_SCENES};
    }
    Totals totals;
    for (const std::string& path : scenes) {
        std::printf("scene %s%s\n", path.c_str(), noise ? " (sensor noise on)" : "");
        if (!RunScene(path, noise, misses, totals)) {
            return 1;
        }
    }
    std::printf("\n%-16s %8s %8s %8s %8s %8s   %s\n", "joint", "mean mm", "p95 mm", ">100 mm",
                "samples", "unsure", "mean offset x, y, z (mm)");
    for (scene::Joint joint : scene::kAllJoints) {
        const std::vector<float>& errors = totals.errors[static_cast<int>(joint)];
        double sum = 0;
        for (float e : errors) {
            sum += e;
        }
        const std::array<double, 3>& bias = totals.bias[static_cast<int>(joint)];
        const double n = errors.empty() ? NAN : static_cast<double>(errors.size());
        const auto over100 =
            std::count_if(errors.begin(), errors.end(), [](float e) { return e > 100.0f; });
        std::printf("%-16s %8.1f %8.1f %7.1f%% %8zu %7.1f%%   %6.0f %6.0f %6.0f\n",
                    JointName(static_cast<int>(joint)), sum / n, Percentile(errors, 0.95f),
                    100.0 * over100 / n, errors.size(),
                    100.0 * totals.unsure[static_cast<int>(joint)] / n, bias[0] / n, bias[1] / n,
                    bias[2] / n);
    }
    std::printf(
        "\nall 15 joints within 100 mm: %.1f %% of %ld tracked user frames\n",
        totals.trackedUserFrames ? 100.0 * totals.allWithin100 / totals.trackedUserFrames : 0.0,
        totals.trackedUserFrames);
    std::printf("user-pixel IoU: %.4f\n",
                totals.unionPixels > 0 ? totals.intersection / totals.unionPixels : 0.0);
    std::printf("id switches: %d\n", totals.idSwitches);
    int worst = 0;
    for (int latency : totals.calibrationLatencies) {
        worst = std::max(worst, latency);
    }
    std::printf(
        "calibrated after walking fully into view: worst %d frames over %zu users; %d "
        "never calibrated\n",
        worst, totals.calibrationLatencies.size(), totals.usersNeverCalibrated);
    std::printf(
        "time per frame: %.2f ms mean (%.2f ms with two players, %ld frames)\n",
        totals.frames ? totals.milliseconds / totals.frames : 0.0,
        totals.twoPlayerFrames ? totals.twoPlayerMilliseconds / totals.twoPlayerFrames : 0.0,
        totals.twoPlayerFrames);
    return 0;
}
