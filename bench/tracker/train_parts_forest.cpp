// Trains the body-parts forest (tracker/body_parts_forest.h) on rendered, labelled frames of
// the training scenes, and writes its file.
//
//   train_parts_forest --out FILE [--trees N] [--depth N] [--samples N] [--features N]
//                      [--thresholds N] [--step N] [--per-part N] [--seed N] [--threads N]
//                      [--trees-from FILE] scene.json ...
//
// Every --step-th frame of each scene is drawn with the sensor noise on, and also mirrored left
// to right with the sides' labels swapped (a mirrored body is another body). Of each user in a
// frame at most --per-part pixels of each part are sampled, so small parts (hands, feet) weigh
// as much as the trunk when splits are chosen; leaves count every sample at its part's true
// frequency, so the forest's probabilities stay those of the pixels. Each tree learns from its
// own --samples of them, choosing every split among --features random offset pairs and
// --thresholds thresholds each by information gain. Trees train in parallel, each from its own
// seed: the file is the same whatever --threads is. The joints' offsets and typical evidence
// are then learnt on the unmirrored frames against the scenes' own joints (--trees-from takes
// the trees of a forest file made with the same options and learns only these again).

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/tracker/parts_frames.h"
#include "tracker/body_parts_forest.h"

namespace {

using tracker::BodyPartsForest;
using tracker::ForestNode;
using tracker::ForestTree;
using tracker::kBodyJointCount;
using tracker::kBodyPartCount;

struct Options {
    std::string out;
    int trees = 4;
    int depth = 20;
    int samples = 800000;
    int features = 250;
    int thresholds = 12;
    int step = 4;
    int perPart = 150;
    uint32_t seed = 20270104;
    int threads = 4;
    std::string treesFrom;  // reuse this forest's trees: only the joints are learnt again
    std::vector<std::string> scenes;
};

struct Frame {
    int width = 0, height = 0;
    std::vector<uint16_t> depth_mm;
    std::vector<uint16_t> labels;
    float inverseFocalX = 0, inverseFocalY = 0;
    double fov_h = 0, fov_v = 0;
    bool mirror = false;
    std::vector<scene::SceneUserSample> users;  // unmirrored frames only
    std::vector<uint8_t> parts;                 // unmirrored frames only
};

struct Sample {
    uint32_t frame;
    uint16_t x, y;
    uint16_t user;
    uint16_t depth;
    uint8_t part;
    float weight;  // the part's pixels in this user and frame per sample taken
};

tracker::DepthFrame View(const Frame& f) {
    tracker::DepthFrame view;
    view.width = f.width;
    view.height = f.height;
    view.depth_mm = f.depth_mm.data();
    view.fov_h_rad = f.fov_h;
    view.fov_v_rad = f.fov_v;
    return view;
}

uint8_t SwapSides(uint8_t part) {
    // Left and right parts alternate from the upper arms on: 4/5, 6/7, ... 14/15.
    if (part >= 4) {
        return static_cast<uint8_t>(part % 2 == 0 ? part + 1 : part - 1);
    }
    return part;
}

double Entropy(const std::array<double, kBodyPartCount>& h, double total) {
    if (total <= 0) {
        return 0;
    }
    double e = 0;
    for (double c : h) {
        if (c > 0) {
            const double p = c / total;
            e -= p * std::log2(p);
        }
    }
    return e;
}

std::array<uint8_t, kBodyPartCount> Quantise(const std::array<double, kBodyPartCount>& h) {
    double total = 0;
    for (double c : h) {
        total += c;
    }
    std::array<uint8_t, kBodyPartCount> leaf{};
    if (total <= 0) {
        leaf[static_cast<int>(tracker::BodyPart::Trunk)] = 255;
        return leaf;
    }
    // Largest remainders, ties to the smaller part: the sum is exactly 255.
    std::array<double, kBodyPartCount> rest{};
    int sum = 0;
    for (int p = 0; p < kBodyPartCount; ++p) {
        const double v = h[p] / total * 255.0;
        leaf[p] = static_cast<uint8_t>(std::floor(v));
        rest[p] = v - leaf[p];
        sum += leaf[p];
    }
    while (sum < 255) {
        int best = 0;
        for (int p = 1; p < kBodyPartCount; ++p) {
            if (rest[p] > rest[best]) {
                best = p;
            }
        }
        ++leaf[best];
        rest[best] = -1;
        ++sum;
    }
    return leaf;
}

class TreeTrainer {
public:
    TreeTrainer(const std::vector<Frame>& frames, const std::vector<tracker::DepthFrame>& views,
                std::vector<Sample> samples, const Options& o, uint32_t seed)
        : frames_(frames), views_(views), samples_(std::move(samples)), options_(o), rng_(seed) {
        values_.resize(samples_.size());
    }

    ForestTree Train() {
        tree_.nodes.emplace_back();
        Grow(0, 0, samples_.size(), 0);
        return std::move(tree_);
    }

private:
    int Evaluate(const Sample& s, const ForestNode& node) const {
        const Frame& f = frames_[s.frame];
        const int v = BodyPartsForest::Feature(views_[s.frame], f.labels.data(), s.user, s.x, s.y,
                                               s.depth, node, f.inverseFocalX, f.inverseFocalY);
        return std::clamp(v, -32000, 32000);
    }

    void MakeLeaf(uint32_t nodeIndex, size_t begin, size_t end) {
        std::array<double, kBodyPartCount> h{};
        for (size_t i = begin; i < end; ++i) {
            h[samples_[i].part] += samples_[i].weight;
        }
        ForestNode& node = tree_.nodes[nodeIndex];
        node.leaf = 1;
        node.next = static_cast<uint32_t>(tree_.leaves.size());
        tree_.leaves.push_back(Quantise(h));
    }

    int16_t Offset(std::uniform_int_distribution<int>& d) { return static_cast<int16_t>(d(rng_)); }

    void Grow(uint32_t nodeIndex, size_t begin, size_t end, int depth) {
        const size_t n = end - begin;
        std::array<double, kBodyPartCount> counts{};
        for (size_t i = begin; i < end; ++i) {
            counts[samples_[i].part] += 1;
        }
        int kinds = 0;
        for (double c : counts) {
            kinds += c > 0 ? 1 : 0;
        }
        if (depth >= options_.depth || n < 2 * kMinLeaf || kinds <= 1) {
            MakeLeaf(nodeIndex, begin, end);
            return;
        }
        const double parentEntropy = Entropy(counts, static_cast<double>(n));
        std::uniform_int_distribution<int> offset(-kReachMm, kReachMm);
        std::uniform_int_distribution<size_t> pick(begin, end - 1);
        double bestGain = 1e-6;
        ForestNode best;
        const int K = options_.thresholds;
        std::vector<int> thresholds(K);
        std::vector<std::array<double, kBodyPartCount>> bins(K + 1);
        for (int c = 0; c < options_.features; ++c) {
            ForestNode candidate;
            candidate.ux = Offset(offset);
            candidate.uy = Offset(offset);
            // A quarter of the features compare one probe with the pixel itself.
            if (c % 4 != 0) {
                candidate.vx = Offset(offset);
                candidate.vy = Offset(offset);
            }
            for (size_t i = begin; i < end; ++i) {
                values_[i] = static_cast<int16_t>(Evaluate(samples_[i], candidate));
            }
            for (int k = 0; k < K; ++k) {
                thresholds[k] = values_[pick(rng_)] + 1;
            }
            std::sort(thresholds.begin(), thresholds.end());
            for (auto& b : bins) {
                b.fill(0);
            }
            for (size_t i = begin; i < end; ++i) {
                // Bin b: the sample goes left for thresholds b and above.
                const int b = static_cast<int>(
                    std::upper_bound(thresholds.begin(), thresholds.end(), values_[i]) -
                    thresholds.begin());
                bins[b][samples_[i].part] += 1;
            }
            std::array<double, kBodyPartCount> left{};
            double leftTotal = 0;
            for (int k = 0; k < K; ++k) {
                for (int p = 0; p < kBodyPartCount; ++p) {
                    left[p] += bins[k][p];
                    leftTotal += bins[k][p];
                }
                if (k + 1 < K && thresholds[k + 1] == thresholds[k]) {
                    continue;
                }
                const double rightTotal = static_cast<double>(n) - leftTotal;
                if (leftTotal < kMinLeaf || rightTotal < kMinLeaf) {
                    continue;
                }
                std::array<double, kBodyPartCount> right{};
                for (int p = 0; p < kBodyPartCount; ++p) {
                    right[p] = counts[p] - left[p];
                }
                const double gain = parentEntropy - (leftTotal * Entropy(left, leftTotal) +
                                                     rightTotal * Entropy(right, rightTotal)) /
                                                        static_cast<double>(n);
                if (gain > bestGain) {
                    bestGain = gain;
                    best = candidate;
                    best.threshold = static_cast<int16_t>(std::clamp(thresholds[k], -32000, 32000));
                }
            }
        }
        if (bestGain <= 1e-6) {
            MakeLeaf(nodeIndex, begin, end);
            return;
        }
        // Left: f < threshold.
        const auto middle =
            std::partition(samples_.begin() + static_cast<std::ptrdiff_t>(begin),
                           samples_.begin() + static_cast<std::ptrdiff_t>(end),
                           [&](const Sample& s) { return Evaluate(s, best) < best.threshold; });
        const size_t split = static_cast<size_t>(middle - samples_.begin());
        best.leaf = 0;
        best.next = static_cast<uint32_t>(tree_.nodes.size());
        tree_.nodes[nodeIndex] = best;
        tree_.nodes.emplace_back();
        tree_.nodes.emplace_back();
        const uint32_t leftChild = best.next;
        Grow(leftChild, begin, split, depth + 1);
        Grow(leftChild + 1, split, end, depth + 1);
    }

    static constexpr size_t kMinLeaf = 8;
    static constexpr int kReachMm = 600;  // offsets up to this far in each direction

    const std::vector<Frame>& frames_;
    const std::vector<tracker::DepthFrame>& views_;
    std::vector<Sample> samples_;
    const Options& options_;
    std::mt19937 rng_;
    std::vector<int16_t> values_;
    ForestTree tree_;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto number = [&](int& v) {
            if (i + 1 >= argc) {
                return false;
            }
            v = std::atoi(argv[++i]);
            return true;
        };
        if (arg == "--out" && i + 1 < argc) {
            o.out = argv[++i];
        } else if (arg == "--trees") {
            if (!number(o.trees))
                return false;
        } else if (arg == "--depth") {
            if (!number(o.depth))
                return false;
        } else if (arg == "--samples") {
            if (!number(o.samples))
                return false;
        } else if (arg == "--features") {
            if (!number(o.features))
                return false;
        } else if (arg == "--thresholds") {
            if (!number(o.thresholds))
                return false;
        } else if (arg == "--step") {
            if (!number(o.step))
                return false;
        } else if (arg == "--per-part") {
            if (!number(o.perPart))
                return false;
        } else if (arg == "--threads") {
            if (!number(o.threads))
                return false;
        } else if (arg == "--trees-from" && i + 1 < argc) {
            o.treesFrom = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            o.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (!arg.empty() && arg[0] != '-') {
            o.scenes.push_back(arg);
        } else {
            return false;
        }
    }
    return !o.out.empty() && !o.scenes.empty() && o.trees >= 1 && o.trees <= 64 && o.depth >= 1 &&
           o.depth <= 30 && o.samples > 0 && o.features > 0 && o.thresholds > 0 && o.step > 0 &&
           o.perPart > 0 && o.threads > 0;
}

Frame Mirrored(const Frame& f) {
    Frame m;
    m.width = f.width;
    m.height = f.height;
    m.inverseFocalX = f.inverseFocalX;
    m.inverseFocalY = f.inverseFocalY;
    m.fov_h = f.fov_h;
    m.fov_v = f.fov_v;
    m.mirror = true;
    m.depth_mm.resize(f.depth_mm.size());
    m.labels.resize(f.labels.size());
    m.parts.resize(f.parts.size());
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const size_t from = static_cast<size_t>(y) * f.width + x;
            const size_t to = static_cast<size_t>(y) * f.width + (f.width - 1 - x);
            m.depth_mm[to] = f.depth_mm[from];
            m.labels[to] = f.labels[from];
            m.parts[to] = SwapSides(f.parts[from]);
        }
    }
    return m;
}

// Up to `perPart` pixels of each part of each user in the frame.
void SampleFrame(const Frame& f, uint32_t index, int perPart, std::mt19937& rng,
                 std::vector<Sample>& out) {
    std::vector<uint16_t> ids;
    for (size_t p = 0; p < f.labels.size(); ++p) {
        if (f.labels[p] != 0 && std::find(ids.begin(), ids.end(), f.labels[p]) == ids.end()) {
            ids.push_back(f.labels[p]);
        }
    }
    std::sort(ids.begin(), ids.end());
    std::array<std::vector<uint32_t>, kBodyPartCount> byPart;
    for (uint16_t id : ids) {
        for (auto& v : byPart) {
            v.clear();
        }
        for (size_t p = 0; p < f.labels.size(); ++p) {
            if (f.labels[p] == id && f.depth_mm[p] != 0 && f.parts[p] != 0) {
                byPart[f.parts[p]].push_back(static_cast<uint32_t>(p));
            }
        }
        for (int part = 1; part < kBodyPartCount; ++part) {
            std::vector<uint32_t>& pixels = byPart[part];
            if (pixels.empty()) {
                continue;
            }
            const size_t take = std::min(pixels.size(), static_cast<size_t>(perPart));
            for (size_t k = 0; k < take; ++k) {
                std::uniform_int_distribution<size_t> d(k, pixels.size() - 1);
                std::swap(pixels[k], pixels[d(rng)]);
            }
            const float weight = static_cast<float>(pixels.size()) / static_cast<float>(take);
            for (size_t k = 0; k < take; ++k) {
                const uint32_t p = pixels[k];
                out.push_back(Sample{index, static_cast<uint16_t>(p % f.width),
                                     static_cast<uint16_t>(p / f.width), id, f.depth_mm[p],
                                     static_cast<uint8_t>(part), weight});
            }
        }
    }
}

bool InView(const tracker::DepthFrame& view, tracker::Point3 p) {
    const tracker::FrameProjection projection(view);
    const tracker::Point3 q = projection.ToProjective(p);
    return p.z > 0 && q.x >= 0 && q.y >= 0 && q.x < view.width && q.y < view.height;
}

float Median(std::vector<float> v) {
    if (v.empty()) {
        return 0;
    }
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: train_parts_forest --out FILE [--trees N] [--depth N] [--samples N] "
                     "[--features N] [--thresholds N] [--step N] [--per-part N] [--seed N] "
                     "[--threads N] [--trees-from FILE] scene.json ...\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<Frame> frames;
    for (const std::string& path : options.scenes) {
        saltiro_bench::PartsSceneFrames scene;
        std::string error;
        if (!scene.Open(path, true, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        int drawn = 0;
        scene::SceneFrame rendered;
        for (int k = 0; k < scene.length(); k += options.step) {
            scene.Render(k, rendered);
            Frame f;
            f.width = rendered.width;
            f.height = rendered.height;
            f.depth_mm = rendered.depth_mm;
            f.labels = rendered.labels;
            f.parts = rendered.parts;
            f.users = rendered.users;
            f.fov_h = rendered.fov_h_rad;
            f.fov_v = rendered.fov_v_rad;
            f.inverseFocalX = static_cast<float>(2.0 * std::tan(f.fov_h / 2.0) / f.width);
            f.inverseFocalY = static_cast<float>(2.0 * std::tan(f.fov_v / 2.0) / f.height);
            if (std::none_of(f.labels.begin(), f.labels.end(), [](uint16_t l) { return l != 0; })) {
                continue;
            }
            frames.push_back(Mirrored(f));
            frames.push_back(std::move(f));
            ++drawn;
        }
        std::printf("%s: %d frames\n", path.c_str(), drawn);
        std::fflush(stdout);
    }
    std::vector<tracker::DepthFrame> views;
    for (const Frame& f : frames) {
        views.push_back(View(f));
    }

    std::mt19937 rng(options.seed);
    std::vector<Sample> all;
    for (uint32_t i = 0; i < frames.size(); ++i) {
        SampleFrame(frames[i], i, options.perPart, rng, all);
    }
    // The mirrored frames are drawn mirrored and read unmirrored: a body's mirror image.
    std::printf("%zu frames (mirrored ones included), %zu samples\n", frames.size(), all.size());

    std::vector<std::vector<Sample>> treeSamples(options.trees);
    std::vector<uint32_t> treeSeeds(options.trees);
    for (int t = 0; t < options.trees; ++t) {
        treeSeeds[t] = static_cast<uint32_t>(rng());
        std::vector<Sample> subset = all;
        std::mt19937 pick(treeSeeds[t]);
        std::shuffle(subset.begin(), subset.end(), pick);
        subset.resize(std::min(subset.size(), static_cast<size_t>(options.samples)));
        treeSamples[t] = std::move(subset);
    }
    std::vector<ForestTree> trees(options.trees);
    if (!options.treesFrom.empty()) {
        BodyPartsForest reused;
        std::string error;
        if (!reused.Load(options.treesFrom, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        trees = reused.trees();
    } else {
        int nextTree = 0;
        std::mutex lock;
        std::vector<std::thread> workers;
        for (int w = 0; w < std::min(options.threads, options.trees); ++w) {
            workers.emplace_back([&] {
                for (;;) {
                    int t;
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        if (nextTree >= options.trees) {
                            return;
                        }
                        t = nextTree++;
                    }
                    TreeTrainer trainer(frames, views, std::move(treeSamples[t]), options,
                                        treeSeeds[t] + 1);
                    trees[t] = trainer.Train();
                    std::lock_guard<std::mutex> guard(lock);
                    std::printf("tree %d: %zu nodes, %zu leaves\n", t, trees[t].nodes.size(),
                                trees[t].leaves.size());
                    std::fflush(stdout);
                }
            });
        }
        for (std::thread& w : workers) {
            w.join();
        }
    }

    // The joints: offsets and typical evidence against the scripted joints, on the unmirrored
    // frames, from the truth's user masks.
    BodyPartsForest forest(std::move(trees), {});
    std::array<std::vector<float>, kBodyJointCount> dy, dz, mass;
    std::vector<double> correct(kBodyPartCount, 0), total(kBodyPartCount, 0);
    for (size_t i = 0; i < frames.size(); i += 2) {
        const Frame& f = frames[i + 1];  // each unmirrored frame follows its mirror image
        for (const scene::SceneUserSample& user : f.users) {
            tracker::BodyPartPixels pixels;
            forest.Classify(views[i + 1], f.labels.data(), user.id, pixels, 2);
            if (pixels.pixel.size() < 200) {
                continue;
            }
            for (size_t k = 0; k < pixels.pixel.size(); ++k) {
                const int truth = f.parts[pixels.pixel[k]];
                total[truth] += 1;
                correct[truth] += pixels.part[k] == truth ? 1 : 0;
            }
            std::array<tracker::Point3, kBodyJointCount> centre{};
            std::array<float, kBodyJointCount> evidence{};
            forest.JointEvidence(views[i + 1], pixels, 2, centre, evidence);
            for (int j = 0; j < kBodyJointCount; ++j) {
                const scene::JointSample& truth =
                    user.joints[static_cast<int>(tracker::kBodyJoints[j])];
                const tracker::Point3 t{truth.x_mm, truth.y_mm, truth.z_mm};
                if (evidence[j] <= 0 || !InView(views[i + 1], t)) {
                    continue;
                }
                const tracker::Point3 d = t - centre[j];
                if (tracker::Length(d) > 300) {
                    continue;  // a centre on the wrong part says nothing of the offset
                }
                dy[j].push_back(d.y);
                dz[j].push_back(d.z);
                mass[j].push_back(evidence[j]);
            }
        }
    }
    std::array<tracker::JointCalibration, kBodyJointCount> calibration{};
    for (int j = 0; j < kBodyJointCount; ++j) {
        calibration[j].offset_y_mm = Median(dy[j]);
        calibration[j].offset_z_mm = Median(dz[j]);
        calibration[j].typical_evidence_mm2 = std::max(1.0f, Median(mass[j]));
        std::printf("joint %2d: offset y %6.1f z %6.1f mm, typical evidence %8.0f mm2 (%zu)\n",
                    static_cast<int>(tracker::kBodyJoints[j]), calibration[j].offset_y_mm,
                    calibration[j].offset_z_mm, calibration[j].typical_evidence_mm2,
                    mass[j].size());
    }
    forest.set_joint_calibration(calibration);
    double c = 0, a = 0;
    for (int p = 1; p < kBodyPartCount; ++p) {
        c += correct[p];
        a += total[p];
    }
    std::printf("training frames' pixels right: %.3f\n", a > 0 ? c / a : 0.0);

    std::string error;
    if (!forest.Save(options.out, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("wrote %s (%zu bytes) in %.0f s\n", options.out.c_str(), forest.Serialize().size(),
                seconds);
    return 0;
}
