#include "tracker/body_parts_forest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

namespace tracker {

namespace {

constexpr char kMagic[8] = {'S', 'A', 'L', 'T', 'P', 'F', 'O', 'R'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxTrees = 64;
constexpr uint32_t kMaxNodesPerTree = 1u << 22;
constexpr size_t kNodeBytes = 16;
constexpr size_t kLeafBytes = kBodyPartCount;
constexpr float kMinWeight = 0.02f;  // pixels weaker than this for a joint are left out
constexpr float kNearInverse =
    1.0f / (2 * 180.0f * 180.0f);  // "near" a joint: a Gaussian of 180 mm

uint32_t Fnv1a(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 16777619u;
    }
    return hash;
}

class Writer {
public:
    void U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    std::vector<uint8_t> bytes;
};

// Reads within [data, data + size) only; every read past the end fails and sticks.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Bytes(void* out, size_t n) {
        if (!ok_ || size_ - pos_ < n) {
            ok_ = false;
            return false;
        }
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    uint16_t U16() {
        uint8_t b[2] = {0, 0};
        Bytes(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint32_t U32() {
        uint8_t b[4] = {0, 0, 0, 0};
        Bytes(b, 4);
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    bool ok() const { return ok_; }
    size_t remaining() const { return size_ - pos_; }
    size_t position() const { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

int ProbeDepth(const DepthFrame& frame, const uint16_t* labels, uint16_t user, int x, int y) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) {
        return kFarDepthMm;
    }
    const size_t index = static_cast<size_t>(y) * frame.width + x;
    const int d = frame.depth_mm[index];
    if (d == 0 || (labels != nullptr && labels[index] != user)) {
        return kFarDepthMm;
    }
    return d;
}

// floor(v + 0.5) without a library call, for |v| below 2^30 (Classify() sees to it).
int RoundToInt(float v) {
    const float h = v + 0.5f;
    const int i = static_cast<int>(h);
    return i - (h < static_cast<float>(i) ? 1 : 0);
}

// A field of view the projection can use: finite, 1 to 179 degrees.
bool UsableFieldOfView(double radians) {
    return std::isfinite(radians) && radians >= std::numbers::pi / 180 &&
           radians <= 179 * std::numbers::pi / 180;
}

struct EvidenceRule {
    BodyPart a, b;  // b == None: the part alone; else where a and b meet
    float bandwidth_mm;
    // >= 0: the evidence is `a` near this joint's centre (an earlier one): a shoulder is the end
    // of the upper arm nearest the neck, which a boundary cannot show when the arm hangs against
    // the trunk.
    int near_joint = -1;
};

// In kBodyJoints' order.
constexpr std::array<EvidenceRule, kBodyJointCount> kEvidence = {{
    {BodyPart::Head, BodyPart::None, 120},
    {BodyPart::Neck, BodyPart::None, 80},
    {BodyPart::Trunk, BodyPart::None, 200},
    {BodyPart::LeftUpperArm, BodyPart::None, 80, 1},
    {BodyPart::LeftUpperArm, BodyPart::LeftForearm, 80},
    {BodyPart::LeftHand, BodyPart::None, 80},
    {BodyPart::RightUpperArm, BodyPart::None, 80, 1},
    {BodyPart::RightUpperArm, BodyPart::RightForearm, 80},
    {BodyPart::RightHand, BodyPart::None, 80},
    {BodyPart::LeftThigh, BodyPart::Trunk, 100},
    {BodyPart::LeftThigh, BodyPart::LeftShin, 100},
    {BodyPart::LeftFoot, BodyPart::None, 100},
    {BodyPart::RightThigh, BodyPart::Trunk, 100},
    {BodyPart::RightThigh, BodyPart::RightShin, 100},
    {BodyPart::RightFoot, BodyPart::None, 100},
}};

struct WeightedPoint {
    Point3 p;
    float w;
};

// At most this many points go into a mean shift: denser evidence is thinned evenly (each point
// kept standing for those it replaces), which bounds the work whatever the user's size.
constexpr size_t kMaxShiftPoints = 1500;

// The densest place of `points` by mean shift with a kernel of radius twice `bandwidth` (weight
// 1 - (d / radius)^2), started from the weighted mean and from the heaviest point; `mass` is
// the weight within 1.5 bandwidths of it.
Point3 DensestPlace(std::vector<WeightedPoint>& points, float bandwidth, float& mass) {
    mass = 0;
    if (points.empty()) {
        return {};
    }
    if (points.size() > kMaxShiftPoints) {
        const size_t step = (points.size() + kMaxShiftPoints - 1) / kMaxShiftPoints;
        size_t kept = 0;
        for (size_t i = 0; i < points.size(); i += step) {
            WeightedPoint p = points[i];
            p.w = 0;
            for (size_t k = i; k < std::min(points.size(), i + step); ++k) {
                p.w += points[k].w;
            }
            points[kept++] = p;
        }
        points.resize(kept);
    }
    Point3 mean{};
    double total = 0;
    size_t heaviest = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        mean = mean + points[i].p * points[i].w;
        total += points[i].w;
        if (points[i].w > points[heaviest].w) {
            heaviest = i;
        }
    }
    mean = mean * static_cast<float>(1.0 / total);
    const float inverseRadius2 = 1.0f / (4 * bandwidth * bandwidth);
    const float near = 2.25f * bandwidth * bandwidth;
    Point3 best{};
    float bestMass = -1;
    for (Point3 seed : {mean, points[heaviest].p}) {
        Point3 at = seed;
        for (int iteration = 0; iteration < 10; ++iteration) {
            Point3 sum{};
            float weight = 0;
            for (const WeightedPoint& q : points) {
                const Point3 d = q.p - at;
                const float k = q.w * std::max(0.0f, 1.0f - Dot(d, d) * inverseRadius2);
                sum = sum + q.p * k;
                weight += k;
            }
            if (weight <= 0) {
                break;
            }
            const Point3 next = sum * (1.0f / weight);
            const Point3 step = next - at;
            at = next;
            if (Dot(step, step) < 1.0f) {
                break;
            }
        }
        float m = 0;
        for (const WeightedPoint& q : points) {
            const Point3 d = q.p - at;
            if (Dot(d, d) <= near) {
                m += q.w;
            }
        }
        if (m > bestMass) {
            bestMass = m;
            best = at;
        }
    }
    mass = bestMass;
    return best;
}

}  // namespace

BodyPartsForest::BodyPartsForest(std::vector<ForestTree> trees,
                                 const std::array<JointCalibration, kBodyJointCount>& joints)
    : trees_(std::move(trees)), joints_(joints) {}

std::vector<uint8_t> BodyPartsForest::Serialize() const {
    Writer w;
    w.bytes.insert(w.bytes.end(), std::begin(kMagic), std::end(kMagic));
    w.U32(kVersion);
    w.U32(kBodyPartCount);
    w.U32(kBodyJointCount);
    w.U32(static_cast<uint32_t>(trees_.size()));
    for (const JointCalibration& joint : joints_) {
        w.F32(joint.offset_y_mm);
        w.F32(joint.offset_z_mm);
        w.F32(joint.typical_evidence_mm2);
    }
    for (const ForestTree& tree : trees_) {
        w.U32(static_cast<uint32_t>(tree.nodes.size()));
        w.U32(static_cast<uint32_t>(tree.leaves.size()));
        for (const ForestNode& node : tree.nodes) {
            for (int16_t v : {node.ux, node.uy, node.vx, node.vy, node.threshold}) {
                w.U16(static_cast<uint16_t>(v));
            }
            w.U16(node.leaf);
            w.U32(node.next);
        }
        for (const auto& leaf : tree.leaves) {
            w.bytes.insert(w.bytes.end(), leaf.begin(), leaf.end());
        }
    }
    w.U32(Fnv1a(w.bytes.data(), w.bytes.size()));
    return std::move(w.bytes);
}

bool BodyPartsForest::Save(const std::string& path, std::string& error) const {
    const std::vector<uint8_t> bytes = Serialize();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

bool BodyPartsForest::Load(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be opened";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    std::string why;
    if (!Parse(bytes.data(), bytes.size(), why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

bool BodyPartsForest::Parse(const uint8_t* data, size_t size, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    if (size < sizeof(kMagic) || std::memcmp(data, kMagic, sizeof(kMagic)) != 0) {
        return fail("not a body-parts forest (no SALTPFOR mark)");
    }
    Reader r(data + sizeof(kMagic), size - sizeof(kMagic));
    const uint32_t version = r.U32();
    const uint32_t parts = r.U32();
    const uint32_t jointCount = r.U32();
    const uint32_t treeCount = r.U32();
    if (!r.ok()) {
        return fail("truncated in the header");
    }
    if (version != kVersion) {
        return fail("version " + std::to_string(version) + ", this program reads version " +
                    std::to_string(kVersion));
    }
    if (parts != kBodyPartCount || jointCount != kBodyJointCount) {
        return fail("holds " + std::to_string(parts) + " parts and " + std::to_string(jointCount) +
                    " joints, not " + std::to_string(kBodyPartCount) + " and " +
                    std::to_string(kBodyJointCount));
    }
    if (treeCount == 0 || treeCount > kMaxTrees) {
        return fail("tree count " + std::to_string(treeCount) + " outside 1 to " +
                    std::to_string(kMaxTrees));
    }
    std::array<JointCalibration, kBodyJointCount> joints{};
    for (JointCalibration& joint : joints) {
        joint.offset_y_mm = r.F32();
        joint.offset_z_mm = r.F32();
        joint.typical_evidence_mm2 = r.F32();
        if (r.ok() &&
            !(std::isfinite(joint.offset_y_mm) && std::isfinite(joint.offset_z_mm) &&
              std::isfinite(joint.typical_evidence_mm2) && joint.typical_evidence_mm2 > 0)) {
            return fail("a joint's calibration is not finite and positive");
        }
    }
    if (!r.ok()) {
        return fail("truncated in the joints' calibration");
    }
    std::vector<ForestTree> trees(treeCount);
    for (uint32_t t = 0; t < treeCount; ++t) {
        ForestTree& tree = trees[t];
        const uint32_t nodeCount = r.U32();
        const uint32_t leafCount = r.U32();
        if (!r.ok()) {
            return fail("truncated at tree " + std::to_string(t));
        }
        if (nodeCount == 0 || nodeCount > kMaxNodesPerTree || leafCount == 0 ||
            leafCount > nodeCount) {
            return fail("tree " + std::to_string(t) + ": " + std::to_string(nodeCount) +
                        " nodes and " + std::to_string(leafCount) + " leaves, out of range");
        }
        // Sizes are checked before anything is allocated for them.
        if (r.remaining() < nodeCount * kNodeBytes + leafCount * kLeafBytes) {
            return fail("truncated in tree " + std::to_string(t));
        }
        tree.nodes.resize(nodeCount);
        for (uint32_t i = 0; i < nodeCount; ++i) {
            ForestNode& node = tree.nodes[i];
            node.ux = static_cast<int16_t>(r.U16());
            node.uy = static_cast<int16_t>(r.U16());
            node.vx = static_cast<int16_t>(r.U16());
            node.vy = static_cast<int16_t>(r.U16());
            node.threshold = static_cast<int16_t>(r.U16());
            node.leaf = r.U16();
            node.next = r.U32();
            const bool fits = node.leaf == 1   ? node.next < leafCount
                              : node.leaf == 0 ? node.next > i && node.next < nodeCount - 1
                                               : false;
            if (!fits) {
                return fail("tree " + std::to_string(t) + ": node " + std::to_string(i) +
                            " points outside its tree");
            }
        }
        tree.leaves.resize(leafCount);
        for (auto& leaf : tree.leaves) {
            r.Bytes(leaf.data(), leaf.size());
            int sum = 0;
            for (uint8_t v : leaf) {
                sum += v;
            }
            if (sum != 255) {
                return fail("tree " + std::to_string(t) +
                            ": a leaf's probabilities do not sum to 1");
            }
        }
    }
    const size_t hashed = sizeof(kMagic) + r.position();
    const uint32_t hash = r.U32();
    if (!r.ok()) {
        return fail("truncated before its hash");
    }
    if (r.remaining() != 0) {
        return fail(std::to_string(r.remaining()) + " bytes after the end");
    }
    if (hash != Fnv1a(data, hashed)) {
        return fail("damaged (its hash does not match)");
    }
    trees_ = std::move(trees);
    joints_ = joints;
    return true;
}

int BodyPartsForest::Feature(const DepthFrame& frame, const uint16_t* labels, uint16_t user, int x,
                             int y, int d_mm, const ForestNode& node, float inverseFocalX,
                             float inverseFocalY) {
    const float sx = (frame.mirrored ? -1.0f : 1.0f) / (inverseFocalX * d_mm);
    const float sy = 1.0f / (inverseFocalY * d_mm);
    const int a =
        ProbeDepth(frame, labels, user, x + RoundToInt(node.ux * sx), y + RoundToInt(node.uy * sy));
    const int b =
        ProbeDepth(frame, labels, user, x + RoundToInt(node.vx * sx), y + RoundToInt(node.vy * sy));
    return a - b;
}

void BodyPartsForest::Classify(const DepthFrame& frame, const uint16_t* labels, uint16_t user,
                               BodyPartPixels& out, int stride) const {
    out.pixel.clear();
    out.score.clear();
    out.part.clear();
    out.scale = 255 * static_cast<int>(trees_.size());
    if (trees_.empty() || frame.depth_mm == nullptr || frame.width <= 0 || frame.height <= 0 ||
        !UsableFieldOfView(frame.fov_h_rad) || !UsableFieldOfView(frame.fov_v_rad)) {
        return;
    }
    stride = std::max(1, stride);
    const auto isUser = [&](size_t index) {
        return frame.depth_mm[index] != 0 && (labels == nullptr || labels[index] == user);
    };
    // The user's box, copied with kFarDepthMm wherever a probe reads as far: probes then read
    // one small array (what is outside the box is far too), as Feature() would read them.
    int left = frame.width, right = -1, top = frame.height, bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
        const size_t row = static_cast<size_t>(y) * frame.width;
        for (int x = 0; x < frame.width; ++x) {
            if (isUser(row + x)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return;
    }
    const int boxWidth = right - left + 1, boxHeight = bottom - top + 1;
    std::vector<uint16_t> box(static_cast<size_t>(boxWidth) * boxHeight,
                              static_cast<uint16_t>(kFarDepthMm));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const size_t index = static_cast<size_t>(y) * frame.width + x;
            if (isUser(index)) {
                box[static_cast<size_t>(y - top) * boxWidth + (x - left)] = frame.depth_mm[index];
            }
        }
    }
    const auto probe = [&](int x, int y) -> int {
        const unsigned bx = static_cast<unsigned>(x - left), by = static_cast<unsigned>(y - top);
        if (bx >= static_cast<unsigned>(boxWidth) || by >= static_cast<unsigned>(boxHeight)) {
            return kFarDepthMm;
        }
        return box[static_cast<size_t>(by) * boxWidth + bx];
    };
    const FrameProjection projection(frame);
    const float inverseFocalX = projection.inverseFocalX();
    const float inverseFocalY =
        static_cast<float>(2.0 * std::tan(frame.fov_v_rad / 2.0) / frame.height);
    // The farthest probe (the largest offset at a depth of 1 mm) must stay a number of pixels
    // an int holds; only a map millions of pixels wide could break this.
    if (32768.0f / std::min(inverseFocalX, inverseFocalY) >= 1073741824.0f) {
        return;
    }
    const auto firstMultiple = [stride](int v) { return (v + stride - 1) / stride * stride; };
    // Pixels go through each tree in batches: their walks are independent, so the processor
    // overlaps their memory reads.
    constexpr int kBatch = 8;
    struct Walk {
        int x, y;
        float sx, sy;
    };
    std::array<Walk, kBatch> walks{};
    std::array<uint32_t, kBatch> indices{};
    int pending = 0;
    const auto flush = [&] {
        std::array<std::array<uint16_t, kBodyPartCount>, kBatch> scores{};
        for (const ForestTree& tree : trees_) {
            std::array<const ForestNode*, kBatch> at{};
            for (int k = 0; k < pending; ++k) {
                at[k] = &tree.nodes[0];
            }
            for (bool moving = true; moving;) {
                moving = false;
                for (int k = 0; k < pending; ++k) {
                    const ForestNode* node = at[k];
                    if (node->leaf != 0) {
                        continue;
                    }
                    const Walk& w = walks[k];
                    const int a =
                        probe(w.x + RoundToInt(node->ux * w.sx), w.y + RoundToInt(node->uy * w.sy));
                    const int b =
                        probe(w.x + RoundToInt(node->vx * w.sx), w.y + RoundToInt(node->vy * w.sy));
                    at[k] = &tree.nodes[node->next + (a - b < node->threshold ? 0 : 1)];
                    moving = true;
                }
            }
            for (int k = 0; k < pending; ++k) {
                const auto& leaf = tree.leaves[at[k]->next];
                for (int p = 0; p < kBodyPartCount; ++p) {
                    scores[k][p] = static_cast<uint16_t>(scores[k][p] + leaf[p]);
                }
            }
        }
        for (int k = 0; k < pending; ++k) {
            int best = 1;
            for (int p = 2; p < kBodyPartCount; ++p) {
                if (scores[k][p] > scores[k][best]) {
                    best = p;
                }
            }
            out.pixel.push_back(indices[k]);
            out.score.push_back(scores[k]);
            out.part.push_back(static_cast<uint8_t>(best));
        }
        pending = 0;
    };
    for (int y = firstMultiple(top); y <= bottom; y += stride) {
        for (int x = firstMultiple(left); x <= right; x += stride) {
            const size_t index = static_cast<size_t>(y) * frame.width + x;
            if (!isUser(index)) {
                continue;
            }
            const int d = frame.depth_mm[index];
            // As in Feature(), so that both give the same probes.
            walks[pending] = Walk{x, y, (frame.mirrored ? -1.0f : 1.0f) / (inverseFocalX * d),
                                  1.0f / (inverseFocalY * d)};
            indices[pending] = static_cast<uint32_t>(index);
            if (++pending == kBatch) {
                flush();
            }
        }
    }
    flush();
}

void BodyPartsForest::JointEvidence(const DepthFrame& frame, const BodyPartPixels& pixels,
                                    int stride, std::array<Point3, kBodyJointCount>& centre,
                                    std::array<float, kBodyJointCount>& evidence_mm2,
                                    std::array<float, kBodyPartCount>* partEvidence) const {
    centre.fill({});
    evidence_mm2.fill(0);
    if (partEvidence != nullptr) {
        partEvidence->fill(0);
    }
    if (pixels.pixel.empty() || pixels.scale <= 0) {
        return;
    }
    stride = std::max(1, stride);
    const FrameProjection projection(frame);
    const float inverseScale = 1.0f / static_cast<float>(pixels.scale);
    std::vector<Point3> world(pixels.pixel.size());
    std::vector<float> area(pixels.pixel.size());
    for (size_t i = 0; i < pixels.pixel.size(); ++i) {
        const uint32_t index = pixels.pixel[i];
        const int x = static_cast<int>(index % static_cast<uint32_t>(frame.width));
        const int y = static_cast<int>(index / static_cast<uint32_t>(frame.width));
        const float z = frame.depth_mm[index];
        world[i] = projection.ToWorld(x, y, z);
        area[i] = projection.PixelArea(z) * static_cast<float>(stride * stride);
        if (partEvidence != nullptr) {
            for (int p = 0; p < kBodyPartCount; ++p) {
                (*partEvidence)[p] += pixels.score[i][p] * inverseScale * area[i];
            }
        }
    }
    std::vector<WeightedPoint> points;
    for (int j = 0; j < kBodyJointCount; ++j) {
        const EvidenceRule& rule = kEvidence[j];
        const int a = static_cast<int>(rule.a);
        const int b = static_cast<int>(rule.b);
        points.clear();
        for (size_t i = 0; i < pixels.pixel.size(); ++i) {
            float w = pixels.score[i][a] * inverseScale;
            if (rule.b != BodyPart::None) {
                w = std::min(w, pixels.score[i][b] * inverseScale);
            }
            if (rule.near_joint >= 0) {
                const Point3 d = world[i] - centre[rule.near_joint];
                w *= std::exp(-Dot(d, d) * kNearInverse);
            }
            if (w >= kMinWeight) {
                points.push_back({world[i], w * area[i]});
            }
        }
        centre[j] = DensestPlace(points, rule.bandwidth_mm, evidence_mm2[j]);
    }
}

PartJointProposals BodyPartsForest::ProposeJoints(const DepthFrame& frame,
                                                  const BodyPartPixels& pixels, int stride) const {
    PartJointProposals out;
    std::array<Point3, kBodyJointCount> centre{};
    std::array<float, kBodyJointCount> evidence{};
    JointEvidence(frame, pixels, stride, centre, evidence, &out.part_evidence_mm2);
    const int torso = 2;
    for (int j = 0; j < kBodyJointCount; ++j) {
        JointEstimate& joint = out.joints[static_cast<int>(kBodyJoints[j])];
        if (evidence[j] <= 0) {
            joint.position = evidence[torso] > 0 ? centre[torso] : Point3{};
            joint.confidence = 0;
            continue;
        }
        const JointCalibration& calibration = joints_[j];
        joint.position = centre[j] + Point3{0, calibration.offset_y_mm, calibration.offset_z_mm};
        joint.confidence = std::clamp(evidence[j] / calibration.typical_evidence_mm2, 0.0f, 1.0f);
    }
    return out;
}

}  // namespace tracker
