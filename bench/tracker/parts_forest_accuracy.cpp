// How well the body-parts forest labels pixels and proposes joints, beside the geometric
// tracker on the same frames.
//
//   parts_forest_accuracy [--forest FILE] [--every N] [--stride N] scene.json ...
//   parts_forest_accuracy [--forest FILE] --real [--png DIR] frame.pgm ...
//
// Scenes play with the sensor noise on, through the depth tracker as the program drives it
// (every new user asked to calibrate, tracked when calibrated). Every N-th frame (default 5),
// for each scripted user with pixels in view:
// - the forest classifies the user's true pixels: the share right per part;
// - where the tracker tracks a user over that player (most shared pixels), the forest's joint
//   proposals on the tracker's own user pixels and the tracker's joints, against the scripted
//   joints that project into the map: mean error per joint, all fifteen within 100 mm, and the
//   share of joints at confidence >= 0.5 within 150 mm; and (forest*) the forest's proposals
//   on the player's true pixels in the same frames, which no fault of segmentation reaches,
//   and in every frame of the player (calibrated by the tracker or not).
// Real frames (16-bit binary PGM, millimetres; the person is every non-zero pixel; 58 x 45
// degrees): the parts' shares and the joint proposals per frame, and with --png a picture of
// the depth beside the parts per frame.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/tracker/parts_frames.h"
#include "bench/tracker/tracker_driving.h"
#include "scene/camera_projection.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "tracker/body_parts_forest.h"
#include "tracker/depth_tracker.h"

namespace {

using tracker::kBodyJointCount;
using tracker::kBodyJoints;
using tracker::kBodyPartCount;

const char* const kPartNames[kBodyPartCount] = {
    "none",      "head",      "neck",   "trunk",  "l.upper arm", "r.upper arm",
    "l.forearm", "r.forearm", "l.hand", "r.hand", "l.thigh",     "r.thigh",
    "l.shin",    "r.shin",    "l.foot", "r.foot"};
const char* const kJointNames[kBodyJointCount] = {
    "head",   "neck",  "torso",  "l.shoulder", "l.elbow", "l.hand", "r.shoulder", "r.elbow",
    "r.hand", "l.hip", "l.knee", "l.foot",     "r.hip",   "r.knee", "r.foot"};

// The part colours of the pictures: left parts warm, right parts cool.
const uint8_t kPartColours[kBodyPartCount][3] = {
    {0, 0, 0},      {250, 230, 60}, {250, 150, 200}, {120, 120, 250},
    {240, 40, 40},  {40, 200, 240}, {250, 130, 30},  {40, 120, 250},
    {180, 0, 60},   {0, 60, 180},   {200, 90, 160},  {90, 200, 120},
    {150, 60, 120}, {40, 140, 70},  {120, 40, 40},   {20, 80, 40}};

struct JointStats {
    double sum = 0;
    int count = 0;
    void Add(double e) {
        sum += e;
        ++count;
    }
    double Mean() const { return count > 0 ? sum / count : 0; }
};

struct MethodStats {
    std::array<JointStats, kBodyJointCount> joints;
    int frames = 0, allWithin100 = 0;
    int confident = 0, confidentWithin150 = 0;
};

struct Totals {
    std::array<double, kBodyPartCount> right{}, pixels{};
    MethodStats forest, fitter, forestOnTruth;
    MethodStats forestEveryFrame;  // on the true pixels, tracked by the tracker or not
    int userFrames = 0;
};

tracker::Point3 ToPoint(const scene::JointSample& j) {
    return {j.x_mm, j.y_mm, j.z_mm};
}

bool InMap(const tracker::FrameProjection& projection, const tracker::DepthFrame& frame,
           tracker::Point3 p) {
    if (!(p.z > 0)) {
        return false;
    }
    const tracker::Point3 q = projection.ToProjective(p);
    return q.x >= 0 && q.y >= 0 && q.x < frame.width && q.y < frame.height;
}

void Score(MethodStats& stats, const scene::SceneUserSample& truth,
           const std::array<tracker::JointEstimate, kBodyJointCount>& estimate,
           const std::array<bool, kBodyJointCount>& inMap) {
    bool all = true;
    int counted = 0;
    for (int j = 0; j < kBodyJointCount; ++j) {
        if (!inMap[j]) {
            continue;
        }
        ++counted;
        const tracker::Point3 p = estimate[j].position;
        const double e =
            tracker::Length(p - ToPoint(truth.joints[static_cast<int>(kBodyJoints[j])]));
        const bool finite = std::isfinite(e);
        stats.joints[j].Add(finite ? e : 10000.0);
        all = all && finite && e <= 100;
        if (estimate[j].confidence >= 0.5f) {
            ++stats.confident;
            stats.confidentWithin150 += finite && e <= 150 ? 1 : 0;
        }
    }
    if (counted > 0) {
        ++stats.frames;
        stats.allWithin100 += all ? 1 : 0;
    }
}

bool RunScene(const std::string& path, const tracker::BodyPartsForest& forest, int every,
              int stride, Totals& totals) {
    scene::SceneDescription description;
    const scene::SceneLoadResult loaded = scene::LoadSceneFile(path, description);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return false;
    }
    description.sensor.noise = true;
    const int length = description.length;
    scene::ScenePlayback playback(std::move(description));
    saltiro_bench::PartsSceneFrames parts;
    std::string error;
    if (!parts.Open(path, true, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    tracker::DepthTracker tracker;
    scene::SceneFrame labelled;
    for (int k = 0; k < length; ++k) {
        playback.Advance();
        const scene::SceneFrame& frame = playback.depthFrame();
        const tracker::DepthFrame depth = saltiro_bench::DepthFrameOf(frame, playback.scene());
        saltiro_bench::AnswerEvents(tracker, tracker.ProcessFrame(depth));
        if (k % every != 0) {
            continue;
        }
        parts.Render(k, labelled);
        const tracker::FrameProjection projection(depth);
        const std::vector<uint16_t>& trackerLabels = tracker.labels();
        for (const scene::SceneUserSample& user : labelled.users) {
            tracker::BodyPartPixels pixels;
            forest.Classify(depth, labelled.labels.data(), user.id, pixels, stride);
            if (pixels.pixel.size() * stride * stride < 500) {
                continue;
            }
            ++totals.userFrames;
            for (size_t i = 0; i < pixels.pixel.size(); ++i) {
                const int truth = labelled.parts[pixels.pixel[i]];
                totals.pixels[truth] += 1;
                totals.right[truth] += pixels.part[i] == truth ? 1 : 0;
            }
            std::array<bool, kBodyJointCount> inMap{};
            for (int j = 0; j < kBodyJointCount; ++j) {
                inMap[j] = InMap(projection, depth,
                                 ToPoint(user.joints[static_cast<int>(kBodyJoints[j])]));
            }
            const tracker::PartJointProposals onTruth = forest.ProposeJoints(depth, pixels, stride);
            std::array<tracker::JointEstimate, kBodyJointCount> fromTruth{};
            for (int j = 0; j < kBodyJointCount; ++j) {
                fromTruth[j] = onTruth.joints[static_cast<int>(kBodyJoints[j])];
            }
            Score(totals.forestEveryFrame, user, fromTruth, inMap);
            // The tracker's user over this player.
            std::map<uint16_t, int> shared;
            for (size_t p = 0; p < trackerLabels.size(); ++p) {
                if (labelled.labels[p] == user.id && trackerLabels[p] != 0) {
                    ++shared[trackerLabels[p]];
                }
            }
            uint16_t match = 0;
            int most = 0;
            for (const auto& [id, count] : shared) {
                if (count > most) {
                    most = count;
                    match = id;
                }
            }
            if (match == 0 || !tracker.IsTracking(match)) {
                continue;
            }
            tracker::BodyPartPixels own;
            forest.Classify(depth, trackerLabels.data(), match, own, stride);
            const tracker::PartJointProposals proposals = forest.ProposeJoints(depth, own, stride);
            std::array<tracker::JointEstimate, kBodyJointCount> fromForest{}, fromFitter{};
            for (int j = 0; j < kBodyJointCount; ++j) {
                const int number = static_cast<int>(kBodyJoints[j]);
                fromForest[j] = proposals.joints[number];
                fromFitter[j] = tracker.Joint(match, number).value_or(tracker::JointEstimate{});
            }
            Score(totals.forest, user, fromForest, inMap);
            Score(totals.forestOnTruth, user, fromTruth, inMap);
            Score(totals.fitter, user, fromFitter, inMap);
        }
    }
    return true;
}

void PrintMethod(const char* name, const MethodStats& s) {
    std::printf("%-8s", name);
    for (const JointStats& j : s.joints) {
        std::printf(" %6.0f", j.Mean());
    }
    std::printf(
        "\n         all 15 within 100 mm: %.1f %% of %d user frames; conf >= 0.5 within "
        "150 mm: %.1f %% of %d\n",
        s.frames > 0 ? 100.0 * s.allWithin100 / s.frames : 0.0, s.frames,
        s.confident > 0 ? 100.0 * s.confidentWithin150 / s.confident : 0.0, s.confident);
}

void Print(const char* title, const Totals& t) {
    std::printf("== %s: %d user frames\n", title, t.userFrames);
    double right = 0, all = 0;
    for (int p = 1; p < kBodyPartCount; ++p) {
        right += t.right[p];
        all += t.pixels[p];
        std::printf("  %-12s %5.1f %% of %.0f px\n", kPartNames[p],
                    t.pixels[p] > 0 ? 100.0 * t.right[p] / t.pixels[p] : 0.0, t.pixels[p]);
    }
    std::printf("  pixels right: %.1f %%\n", all > 0 ? 100.0 * right / all : 0.0);
    std::printf("mean joint error (mm), frames where the tracker tracks the player:\n        ");
    for (const char* name : kJointNames) {
        std::printf(" %6.6s", name);
    }
    std::printf("\n");
    PrintMethod("forest", t.forest);
    PrintMethod("fitter", t.fitter);
    PrintMethod("forest*", t.forestOnTruth);
    std::printf("every user frame (tracked or not):\n");
    PrintMethod("forest*", t.forestEveryFrame);
}

// ---- Real frames ----

bool ReadPgm(const std::string& path, int& width, int& height, std::vector<uint16_t>& depth) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    file >> magic >> width >> height >> maxval;
    file.get();
    if (!file || magic != "P5" || width <= 0 || height <= 0 || width > 8192 || height > 8192 ||
        maxval <= 255 || maxval > 65535) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 2);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        return false;
    }
    depth.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < depth.size(); ++i) {
        depth[i] = static_cast<uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    }
    return true;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// An RGB picture as a PNG of stored (uncompressed) deflate blocks: no library needed.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3,
                   rgb.begin() + static_cast<std::ptrdiff_t>(y + 1) * width * 3);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>((~n) >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        if (last) {
            break;
        }
    }
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8) {
        z.push_back(static_cast<uint8_t>(adler >> s));
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t n = static_cast<uint32_t>(data.size());
        for (int s = 24; s >= 0; s -= 8) {
            png.push_back(static_cast<uint8_t>(n >> s));
        }
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        const uint32_t crc = Crc32(body.data(), body.size());
        for (int s = 24; s >= 0; s -= 8) {
            png.push_back(static_cast<uint8_t>(crc >> s));
        }
    };
    std::vector<uint8_t> header;
    for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) {
        for (int s = 24; s >= 0; s -= 8) {
            header.push_back(static_cast<uint8_t>(v >> s));
        }
    }
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

int RealMain(const tracker::BodyPartsForest& forest, const std::vector<std::string>& files,
             const std::string& pngDir) {
    for (const std::string& path : files) {
        int width = 0, height = 0;
        std::vector<uint16_t> depth;
        if (!ReadPgm(path, width, height, depth)) {
            std::fprintf(stderr, "%s: not a 16-bit binary PGM\n", path.c_str());
            return 1;
        }
        tracker::DepthFrame frame;
        frame.width = width;
        frame.height = height;
        frame.depth_mm = depth.data();
        frame.fov_h_rad = scene::DegreesToRadians(58);
        frame.fov_v_rad = scene::DegreesToRadians(45);
        tracker::BodyPartPixels pixels;
        forest.Classify(frame, nullptr, 0, pixels);
        std::array<int, kBodyPartCount> count{};
        for (uint8_t p : pixels.part) {
            ++count[p];
        }
        std::printf("%s: %zu px;", path.c_str(), pixels.pixel.size());
        for (int p = 1; p < kBodyPartCount; ++p) {
            if (count[p] > 0) {
                std::printf(" %s %.0f%%", kPartNames[p], 100.0 * count[p] / pixels.pixel.size());
            }
        }
        const tracker::PartJointProposals proposals = forest.ProposeJoints(frame, pixels);
        std::printf("\n  joints (x y z mm, confidence):");
        for (int j = 0; j < kBodyJointCount; ++j) {
            const tracker::JointEstimate& e = proposals.joints[static_cast<int>(kBodyJoints[j])];
            std::printf("%s %s %.0f %.0f %.0f %.2f", j % 4 == 0 ? "\n   " : ";", kJointNames[j],
                        e.position.x, e.position.y, e.position.z, e.confidence);
        }
        std::printf("\n");
        if (!pngDir.empty()) {
            // Depth grey (near white) on the left, parts on the right.
            std::vector<uint8_t> rgb(static_cast<size_t>(width) * 2 * height * 3, 0);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int d = depth[static_cast<size_t>(y) * width + x];
                    const size_t at = (static_cast<size_t>(y) * width * 2 + x) * 3;
                    const int g = d == 0 ? 0 : std::clamp(255 - (d - 800) * 255 / 1200, 40, 255);
                    rgb[at] = rgb[at + 1] = rgb[at + 2] = static_cast<uint8_t>(g);
                }
            }
            for (size_t i = 0; i < pixels.pixel.size(); ++i) {
                const int x = static_cast<int>(pixels.pixel[i] % width);
                const int y = static_cast<int>(pixels.pixel[i] / width);
                const size_t at = (static_cast<size_t>(y) * width * 2 + width + x) * 3;
                for (int c = 0; c < 3; ++c) {
                    rgb[at + c] = kPartColours[pixels.part[i]][c];
                }
            }
            std::string name = path.substr(path.find_last_of('/') + 1);
            name = name.substr(0, name.find_last_of('.'));
            const std::string out = pngDir + "/" + name + "-parts.png";
            if (!WritePng(out, width * 2, height, rgb)) {
                std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string forestPath = SALTIRO_PARTS_FOREST;
    std::string pngDir;
    int every = 5, stride = 1;
    bool real = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--forest" && i + 1 < argc) {
            forestPath = argv[++i];
        } else if (arg == "--every" && i + 1 < argc) {
            every = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--stride" && i + 1 < argc) {
            stride = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--real") {
            real = true;
        } else if (arg == "--png" && i + 1 < argc) {
            pngDir = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            files.push_back(arg);
        } else {
            std::fprintf(stderr,
                         "usage: parts_forest_accuracy [--forest FILE] [--every N] [--stride N] "
                         "scene.json ...\n       parts_forest_accuracy [--forest FILE] --real "
                         "[--png DIR] frame.pgm ...\n");
            return 2;
        }
    }
    tracker::BodyPartsForest forest;
    std::string error;
    if (!forest.Load(forestPath, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (real) {
        return RealMain(forest, files, pngDir);
    }
    Totals totals;
    for (const std::string& path : files) {
        Totals one;
        if (!RunScene(path, forest, every, stride, one)) {
            return 1;
        }
        Print(path.c_str(), one);
        for (int p = 0; p < kBodyPartCount; ++p) {
            totals.right[p] += one.right[p];
            totals.pixels[p] += one.pixels[p];
        }
        for (auto [pair, from] :
             {std::pair{&totals.forest, &one.forest}, std::pair{&totals.fitter, &one.fitter},
              std::pair{&totals.forestOnTruth, &one.forestOnTruth},
              std::pair{&totals.forestEveryFrame, &one.forestEveryFrame}}) {
            for (int j = 0; j < kBodyJointCount; ++j) {
                pair->joints[j].sum += from->joints[j].sum;
                pair->joints[j].count += from->joints[j].count;
            }
            pair->frames += from->frames;
            pair->allWithin100 += from->allWithin100;
            pair->confident += from->confident;
            pair->confidentWithin150 += from->confidentWithin150;
        }
        totals.userFrames += one.userFrames;
    }
    Print("all scenes", totals);
    return 0;
}
