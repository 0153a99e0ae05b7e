#include "tracker/user_segmenter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tracker {
namespace {

// A person seen whole or in good part: enough surface, tall enough.
constexpr float kPersonAreaMm2 = 0.2e6f;
constexpr float kPersonHeightMm = 700.0f;
// A person's upper body cut by the picture's bottom edge (a small player seated close to the
// sensor shows 400-550 mm of it): clear of the picture's sides, at least this tall and this
// large, with a head over shoulders. Bands in millimetres below the top: the head's (past hair),
// the neck's (below a child's head, above an adult's shoulders) and the shoulders' (below a child's
// neck, above an adult's chest). The head at most kUpperHeadShare of the shoulders' width (a
// child's head with hair is two thirds of its shoulders), the neck's narrowest row at most
// kUpperNeckShare, the head's middle within kUpperHeadOffCentreMm of the shoulders'.
constexpr float kUpperBodyHeightMm = 350.0f, kUpperBodyAreaMm2 = 0.07e6f;
constexpr float kUpperHeadTopMm = 40.0f, kUpperHeadBottomMm = 130.0f;
constexpr float kUpperNeckTopMm = 130.0f, kUpperNeckBottomMm = 260.0f;
constexpr float kUpperShoulderTopMm = 230.0f, kUpperShoulderBottomMm = 340.0f;
constexpr float kUpperHeadNarrowestMm = 100.0f, kUpperHeadWidestMm = 300.0f;
constexpr float kUpperHeadShare = 0.8f, kUpperNeckShare = 0.5f, kUpperHeadOffCentreMm = 80.0f;
// Pieces smaller than this are noise unless they lie by a user.
constexpr int kPieceMinPixels = 12;
// A piece joins a user it lies within this many pixels of, and within this depth of the
// user's middle: a hand held out towards the sensor, seen end on, parts from its arm by a
// jump in depth.
constexpr int kPieceReachPixels = 24;
constexpr float kPieceInFrontMm = 900.0f, kPieceBehindMm = 500.0f;
// A region is a user's when this share of its pixels (or this many) were the user's before.
constexpr float kVoteShare = 0.05f;
constexpr int kVoteMinPixels = 20;
// How far a user's surface may move along the ray between frames and still be that user's:
// one and a half times the depth step that parts surfaces (110 mm at 2.5 m, 170 mm at 4 m; a
// walk at 3 m/s moves 100 mm a frame). Bodies 250 mm apart in depth stay apart by it.
inline int SameSurfaceMm(int depth_mm) {
    return ContinuityMargin(depth_mm) * 3 / 2;
}
// A user shows in full while it keeps this share of its pixels of late; that count fades by
// this much a frame, so that a user walking away (and shrinking) still counts as in full.
constexpr float kFullShare = 0.7f;
constexpr float kFullPixelsFade = 0.98f;
// How much of a new step the walk's velocity takes in, how fast it may be (3 m/s) and for how
// many frames it is carried on while the user is out of full view.
constexpr float kVelocityGain = 0.3f;
constexpr float kFastestMmPerFrame = 100.0f;
constexpr int kPredictFrames = 45;
// A region shared by bodies that touch: every user with this many of its pixels (and this
// share) last frame gets its part of it.
constexpr int kShareMinPixels = 40;
constexpr float kShareMinShare = 0.03f;
// Two person-sized regions that cover the same user of the last frame are one body (parted by
// something thin in front of it) unless they stand this far apart across the view or in depth:
// then they are two bodies that stood together, and the one that covered less of the user is
// someone else.
constexpr float kApartAcrossMm = 150.0f, kApartInDepthMm = 400.0f;
// A user hidden behind another (no person-sized region of its own) still shows pieces of
// itself beside the one in front: a piece at the hidden user's depth (within
// kBehindSameDepthMm of where it was last seen in full) and across within kBehindAcrossMm of
// where its walk has taken it (half a body's width, and the walk's guess being late) is its,
// not the front user's, when the front user stands at least kBehindGapMm nearer. Bodies
// passing 250 mm apart in depth stay apart by it.
constexpr float kBehindSameDepthMm = 150.0f, kBehindAcrossMm = 800.0f, kBehindGapMm = 180.0f;

// Two people side by side in one region: at knee height (between these shares of the body's
// height above its lowest point) their legs spread over more than kTwoStancesMm across, more
// than one person's stance, with a gap between; only for a region showing a standing body
// whole (at least kStandingBodyMm tall).
// The most a user's walk moves its last pixels when a shared region is parted, and the
// least: a user stepping or settling (its walk's velocity fading after it stopped) keeps its
// pixels where they were, which holds the boundary between bodies standing together.
constexpr int kMaxShiftPixels = 24;
constexpr float kWalkingShiftPixels = 3.0f;
constexpr float kKneeBandLow = 0.2f, kKneeBandHigh = 0.35f;
constexpr float kTwoStancesMm = 750.0f, kStandingBodyMm = 1300.0f;
// Parting a shared region: a step to a neighbouring pixel costs kSideStepCost across or up and
// kDownStepCost down (a body hangs from its head and shoulders: what lies below a user's pixels
// is that user's more often than what lies beside them, where another body may touch), and
// more for a jump in depth beyond the camera's depth quantum there (kQuantumPerMm2 z², 18 mm
// at 2.5 m): the square of the excess over kJumpCostScale, at most kJumpCostCap. A surface's
// own slope is mostly steps of one quantum; where one body touches another behind it, the
// steps between them are the largest on the way, and the parting settles there.
constexpr uint32_t kSideStepCost = 24, kDownStepCost = 1;
constexpr uint32_t kJumpCostScale = 4, kJumpCostCap = 120;
constexpr uint32_t kCostBuckets = 256;  // a ring of costs longer than the dearest step
static_assert(kSideStepCost + kJumpCostCap < kCostBuckets);
constexpr uint32_t kUnreached = 0xffffffffu;
constexpr float kQuantumPerMm2 = 2.8e-6f;
// Users sharing a region whose depths there lie this far apart stand one behind the other:
// a pixel a user held last frame seeds its part only on its side of the middle depth.
constexpr int kLayerApartMm = 70;

}  // namespace

void UserSegmenter::Reset() {
    labels_.clear();
    previousDepth_.clear();
    users_.clear();
    hiddenFrames_.fill(0);
    motion_.fill(Motion{});
    width_ = height_ = 0;
}

const UserRegion* UserSegmenter::Find(uint16_t id) const {
    for (const UserRegion& user : users_) {
        if (user.id == id) {
            return &user;
        }
    }
    return nullptr;
}

UserRegion* UserSegmenter::FindUser(uint16_t id) {
    return const_cast<UserRegion*>(static_cast<const UserSegmenter*>(this)->Find(id));
}

uint16_t UserSegmenter::FreeId() const {
    for (uint16_t id = 1; id <= kMaxUsers; ++id) {
        if (!Find(id)) {
            return id;
        }
    }
    return 0;
}

void UserSegmenter::BuildComponents(const DepthFrame& frame,
                                    const std::vector<uint8_t>& foreground) {
    const int w = frame.width, h = frame.height;
    const uint16_t* depth = frame.depth_mm;

    // A lone pixel is never a user's: a speck of noise, or at most one pixel of an edge.
    regions_.Find(depth, foreground.data(), w, h, true);

    // Gather what each region covers.
    const FrameProjection projection(frame);
    const float centreX = w / 2.0f, inverseFocalX = projection.inverseFocalX();
    const size_t pixels = static_cast<size_t>(w) * h;
    const bool havePrevious = labels_.size() == pixels && previousDepth_.size() == pixels;
    // Only regions large enough to matter are measured: fragmented depth (noise, speckle)
    // makes a region of nearly every pixel.
    const size_t regionCount = static_cast<size_t>(regions_.regionCount());
    componentOf_.assign(regionCount, 0);
    for (const DepthRun& run : regions_.runs()) {
        componentOf_[run.region] += run.last - run.first + 1;
    }
    int32_t kept = 0;
    for (int32_t& of : componentOf_) {
        of = of >= kPieceMinPixels ? kept++ : -1;
    }
    components_.assign(static_cast<size_t>(kept), Component{});
    for (const DepthRun& run : regions_.runs()) {
        if (componentOf_[run.region] < 0) {
            continue;
        }
        Component& c = components_[componentOf_[run.region]];
        if (c.pixels == 0) {
            c.left = run.first;
            c.right = run.last;
            c.top = run.row;
        }
        const size_t row = static_cast<size_t>(run.row) * w;
        const uint16_t* d = depth + row;
        // Sums along the run in a form that becomes vector code; the row's ray turns them
        // into real-world sums.
        float sumZ = 0, sumUZ = 0, sumZZ = 0, nearest = 1e9f, farthest = 0;
        for (int i = run.first; i <= run.last; ++i) {
            const float z = d[i];
            sumZ += z;
            sumUZ += (static_cast<float>(i) + 0.5f - centreX) * z;
            sumZZ += z * z;
            nearest = std::min(nearest, z);
            farthest = std::max(farthest, z);
        }
        const float rayY = projection.ToWorld(0, run.row, 1.0f).y;
        c.sumX += inverseFocalX * sumUZ;
        c.sumY += rayY * sumZ;
        c.sumZ += sumZ;
        c.area_mm2 += projection.PixelArea(1.0f) * sumZZ;
        c.topY = std::max(c.topY, rayY * (rayY > 0 ? farthest : nearest));
        c.bottomY = std::min(c.bottomY, rayY * (rayY > 0 ? nearest : farthest));
        if (havePrevious) {
            // A vote only from the same surface: pixels a user uncovered show what lay
            // behind, which is not that user.
            const uint16_t* previous = labels_.data() + row;
            const uint16_t* previousDepth = previousDepth_.data() + row;
            const int sameSurface = SameSurfaceMm(static_cast<int>(nearest));
            // Counted without a branch per pixel (labels change often along a row): slot 0
            // takes the pixels that vote for no one.
            std::array<int, kMaxUsers + 1> counts{};
            for (int i = run.first; i <= run.last; ++i) {
                const uint16_t label = previous[i];
                const bool same = std::abs(static_cast<int>(previousDepth[i]) -
                                           static_cast<int>(d[i])) < sameSurface;
                counts[same && label <= kMaxUsers ? label : 0] += 1;
            }
            for (int slot = 0; slot < kMaxUsers; ++slot) {
                c.votes[slot] += counts[slot + 1];
            }
        }
        c.pixels += run.last - run.first + 1;
        c.left = std::min(c.left, run.first);
        c.right = std::max(c.right, run.last);
        c.bottom = run.row;
    }
    for (Component& c : components_) {
        if (c.pixels > 0) {
            const float z = static_cast<float>(c.sumZ / c.pixels);
            c.leftX = (static_cast<float>(c.left) + 0.5f - centreX) * inverseFocalX * z;
            c.rightX = (static_cast<float>(c.right) + 0.5f - centreX) * inverseFocalX * z;
        }
    }
}

void UserSegmenter::MarkUpperBodies(const DepthFrame& frame, const ValidArea* valid) {
    const int w = frame.width, h = frame.height;
    const bool edges = valid && valid->width() == w && valid->height() == h;
    std::vector<size_t> candidates;
    for (size_t k = 0; k < components_.size(); ++k) {
        Component& c = components_[k];
        const float tall = c.topY - c.bottomY;
        c.upperBody = false;
        const bool onBottom =
            edges ? c.bottom >= valid->highestBottom() - ValidArea::kEdgePixels : c.bottom >= h - 1;
        if (onBottom && tall >= kUpperBodyHeightMm && c.area_mm2 >= kUpperBodyAreaMm2 &&
            (tall < kPersonHeightMm || c.area_mm2 < kPersonAreaMm2)) {
            candidates.push_back(k);
        }
    }
    if (candidates.empty()) {
        return;
    }
    // Each candidate's extent per row (the region's runs of a row may be several).
    const FrameProjection projection(frame);
    const float centreX = w / 2.0f, inverseFocalX = projection.inverseFocalX();
    std::vector<int32_t> candidateOf(components_.size(), -1);
    for (size_t n = 0; n < candidates.size(); ++n) {
        candidateOf[candidates[n]] = static_cast<int32_t>(n);
    }
    std::vector<std::vector<std::pair<int, int>>> rows(candidates.size());
    for (size_t n = 0; n < candidates.size(); ++n) {
        rows[n].assign(static_cast<size_t>(h), {w, -1});
    }
    for (const DepthRun& run : regions_.runs()) {
        const int32_t of = componentOf_[run.region];
        if (of < 0 || candidateOf[of] < 0) {
            continue;
        }
        auto& extent = rows[candidateOf[of]][run.row];
        extent.first = std::min(extent.first, run.first);
        extent.second = std::max(extent.second, run.last);
    }
    for (size_t n = 0; n < candidates.size(); ++n) {
        Component& c = components_[candidates[n]];
        const float z = static_cast<float>(c.sumZ / c.pixels);
        float headLow = 1e9f, headHigh = -1e9f, shoulderLow = 1e9f, shoulderHigh = -1e9f;
        float neck = 1e9f;
        bool side = false;
        for (int j = c.top; j <= c.bottom; ++j) {
            const auto [first, last] = rows[n][j];
            if (last < 0) {
                continue;
            }
            side |= edges ? valid->OnLeft(first, j) || valid->OnRight(last, j)
                          : first == 0 || last == w - 1;
            const float down = c.topY - projection.ToWorld(0, j, z).y;
            const float low = (static_cast<float>(first) + 0.5f - centreX) * inverseFocalX * z;
            const float high = (static_cast<float>(last) + 0.5f - centreX) * inverseFocalX * z;
            if (down >= kUpperHeadTopMm && down <= kUpperHeadBottomMm) {
                headLow = std::min(headLow, low);
                headHigh = std::max(headHigh, high);
            }
            if (down >= kUpperNeckTopMm && down <= kUpperNeckBottomMm) {
                neck = std::min(neck, high - low);
            }
            if (down >= kUpperShoulderTopMm && down <= kUpperShoulderBottomMm) {
                shoulderLow = std::min(shoulderLow, low);
                shoulderHigh = std::max(shoulderHigh, high);
            }
        }
        const float head = headHigh - headLow, shoulders = shoulderHigh - shoulderLow;
        c.upperBody = !side && head >= kUpperHeadNarrowestMm && head <= kUpperHeadWidestMm &&
                      head <= kUpperHeadShare * shoulders && neck <= kUpperNeckShare * shoulders &&
                      std::fabs((headLow + headHigh) - (shoulderLow + shoulderHigh)) / 2 <=
                          kUpperHeadOffCentreMm;
    }
}

void UserSegmenter::AssignComponents(SegmentationEvents& events) {
    auto personSized = [](const Component& c) {
        return (c.area_mm2 >= kPersonAreaMm2 && c.topY - c.bottomY >= kPersonHeightMm) ||
               c.upperBody;
    };
    // 1. Regions that mostly cover a user's pixels of the last frame stay that user's; one
    //    that covers several users' (bodies touching) is shared among them.
    for (Component& c : components_) {
        c.user = 0;
        c.shared = false;
        if (c.pixels < kPieceMinPixels) {
            continue;
        }
        int best = 0, sharing = 0;
        const int share = std::max(kShareMinPixels, static_cast<int>(kShareMinShare * c.pixels));
        for (int slot = 0; slot < kMaxUsers; ++slot) {
            if (c.votes[slot] > c.votes[best]) {
                best = slot;
            }
            sharing += c.votes[slot] >= share ? 1 : 0;
        }
        const int needed = std::max(kVoteMinPixels, static_cast<int>(kVoteShare * c.pixels));
        if (c.votes[best] >= needed || (c.votes[best] > 0 && c.votes[best] * 2 >= c.pixels)) {
            c.user = static_cast<uint16_t>(best + 1);
            c.shared = sharing >= 2 && personSized(c);
        }
    }
    // A shared region is no longer shared with a user whose own body (a region only it holds)
    // lies apart from it: a crossing leaves a few pixels of each on the other (a head, a
    // shoulder), and those would otherwise keep their user on the other's body for good.
    auto gapBetween = [](const Component& a, const Component& b) {
        const int gapX = std::max({0, a.left - b.right, b.left - a.right});
        const int gapY = std::max({0, a.top - b.bottom, b.top - a.bottom});
        return std::max(gapX, gapY);
    };
    for (Component& c : components_) {
        if (!c.shared) {
            continue;
        }
        const int share = std::max(kShareMinPixels, static_cast<int>(kShareMinShare * c.pixels));
        for (int slot = 0; slot < kMaxUsers; ++slot) {
            if (c.votes[slot] < share) {
                continue;
            }
            for (const Component& own : components_) {
                if (&own != &c && !own.shared && own.user == slot + 1 && personSized(own) &&
                    gapBetween(own, c) > kPieceReachPixels) {
                    c.votes[slot] = 0;
                    break;
                }
            }
        }
        int best = 0, sharing = 0;
        for (int slot = 0; slot < kMaxUsers; ++slot) {
            best = c.votes[slot] > c.votes[best] ? slot : best;
            sharing += c.votes[slot] >= share ? 1 : 0;
        }
        c.user = static_cast<uint16_t>(best + 1);
        c.shared = sharing >= 2;
    }
    // Bodies that stood together and now stand apart: of two person-sized regions that cover
    // the same user, the one that covers less of it is someone else when they lie apart.
    std::array<int, kMaxUsers + 1> keeper;
    keeper.fill(-1);
    for (size_t k = 0; k < components_.size(); ++k) {
        const Component& c = components_[k];
        if (c.user == 0 || !personSized(c)) {
            continue;
        }
        int& kept = keeper[c.user];
        if (kept < 0 || c.votes[c.user - 1] > components_[kept].votes[c.user - 1]) {
            kept = static_cast<int>(k);
        }
    }
    for (size_t k = 0; k < components_.size(); ++k) {
        Component& c = components_[k];
        if (c.user == 0 || c.shared || !personSized(c) || keeper[c.user] == static_cast<int>(k)) {
            continue;
        }
        const Component& kept = components_[keeper[c.user]];
        const float across = std::max({0.0f, c.leftX - kept.rightX, kept.leftX - c.rightX});
        const float inDepth =
            std::fabs(static_cast<float>(c.sumZ / c.pixels - kept.sumZ / kept.pixels));
        if (across > kApartAcrossMm || inDepth > kApartInDepthMm) {
            c.user = 0;
        }
    }
    // 2. Person-sized regions of no user: a hidden user come back, else a new user. The
    //    largest first, so that a new user takes its id by size, not by scan order.
    std::vector<size_t> order;
    for (size_t k = 0; k < components_.size(); ++k) {
        if (components_[k].user == 0 && personSized(components_[k])) {
            order.push_back(k);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return components_[a].pixels > components_[b].pixels;
    });
    std::vector<bool> claimed(kMaxUsers + 1, false);
    for (const Component& c : components_) {
        claimed[c.user] = true;
        if (c.shared) {
            const int share =
                std::max(kShareMinPixels, static_cast<int>(kShareMinShare * c.pixels));
            for (int slot = 0; slot < kMaxUsers; ++slot) {
                if (c.votes[slot] >= share) {
                    claimed[slot + 1] = true;
                }
            }
        }
    }
    for (size_t k : order) {
        Component& c = components_[k];
        const float x = static_cast<float>(c.sumX / c.pixels),
                    z = static_cast<float>(c.sumZ / c.pixels);
        // A hidden user is looked for where it was last seen and where its walk would have
        // taken it behind whatever hides it.
        UserRegion* returning = nullptr;
        float nearest = 1e9f;
        for (UserRegion& user : users_) {
            if (claimed[user.id]) {
                continue;
            }
            const Point3 predicted = PredictedCentre(user.id);
            const float distance = std::min(std::hypot(user.centre.x - x, user.centre.z - z),
                                            std::hypot(predicted.x - x, predicted.z - z));
            const float reach = std::min(
                kReturnReachMm, kReturnDistanceMm + kReturnGrowthMm * hiddenFrames_[user.id]);
            if (distance < reach && distance < nearest) {
                nearest = distance;
                returning = &user;
            }
        }
        if (returning) {
            c.user = returning->id;
            claimed[c.user] = true;
            continue;
        }
        const uint16_t id = FreeId();
        if (id == 0) {
            continue;  // every id taken
        }
        UserRegion fresh;
        fresh.id = id;
        users_.push_back(fresh);
        std::sort(users_.begin(), users_.end(),
                  [](const UserRegion& a, const UserRegion& b) { return a.id < b.id; });
        c.user = id;
        claimed[id] = true;
        hiddenFrames_[id] = 0;
        motion_[id] = Motion{};
        events.found.push_back(id);
    }
    std::sort(events.found.begin(), events.found.end());

    // 3. Pieces of no user that lie by one join it. The bodies first: noise makes many
    //    pieces, few bodies.
    std::vector<const Component*> bodies;
    for (const Component& c : components_) {
        if (c.user != 0 && personSized(c)) {
            bodies.push_back(&c);
        }
    }
    if (bodies.empty()) {
        return;
    }
    // Users hidden behind another, whose pieces may show beside it (above).
    std::array<bool, kMaxUsers + 1> hasBody{};
    for (const Component* body : bodies) {
        hasBody[body->user] = true;
    }
    // A piece kept by its votes is its user's only while it lies by that user's body: a head
    // parted by a jump in depth from its neck, taken by someone passing in front, would
    // otherwise keep voting for them after they walked on.
    for (Component& piece : components_) {
        if (piece.user == 0 || !hasBody[piece.user] || personSized(piece)) {
            continue;
        }
        bool byItsBody = false;
        for (const Component* body : bodies) {
            byItsBody |= body->user == piece.user && gapBetween(*body, piece) <= kPieceReachPixels;
        }
        if (!byItsBody) {
            piece.user = 0;  // joins whoever it lies by, below
        }
    }
    struct Behind {
        uint16_t id;
        Point3 predicted;
        float seenZ;
    };
    std::vector<Behind> behind;
    for (const UserRegion& user : users_) {
        if (!hasBody[user.id] && motion_[user.id].known) {
            behind.push_back({user.id, PredictedCentre(user.id), motion_[user.id].seen.z});
        }
    }
    if (!behind.empty()) {
        for (Component& piece : components_) {
            if (piece.pixels < kPieceMinPixels || personSized(piece) ||
                (piece.user != 0 && !hasBody[piece.user])) {
                continue;
            }
            const float pieceX = static_cast<float>(piece.sumX / piece.pixels),
                        pieceZ = static_cast<float>(piece.sumZ / piece.pixels);
            // Only a piece that lies behind the body it would go to, or that it holds.
            float nearestBodyZ = 1e9f;
            for (const Component* body : bodies) {
                if (piece.user == 0 || body->user == piece.user) {
                    nearestBodyZ =
                        std::min(nearestBodyZ, static_cast<float>(body->sumZ / body->pixels));
                }
            }
            if (pieceZ - nearestBodyZ < kBehindGapMm) {
                continue;
            }
            float bestAcross = kBehindAcrossMm;
            for (const Behind& b : behind) {
                const float across = std::fabs(b.predicted.x - pieceX);
                if (std::fabs(b.seenZ - pieceZ) < kBehindSameDepthMm && across < bestAcross) {
                    bestAcross = across;
                    piece.user = b.id;
                }
            }
        }
    }
    for (Component& piece : components_) {
        // A person-sized region left without a user is someone no id was free for, no
        // piece of another.
        if (piece.user != 0 || piece.pixels < kPieceMinPixels || personSized(piece)) {
            continue;
        }
        const float pieceZ = static_cast<float>(piece.sumZ / piece.pixels);
        int bestGap = kPieceReachPixels + 1;
        for (const Component* body : bodies) {
            const int gap = gapBetween(*body, piece);
            const float bodyZ = static_cast<float>(body->sumZ / body->pixels);
            if (gap < bestGap && pieceZ > bodyZ - kPieceInFrontMm &&
                pieceZ < bodyZ + kPieceBehindMm) {
                bestGap = gap;
                piece.user = body->user;
            }
        }
    }
}

void UserSegmenter::SplitSideBySide(const DepthFrame& frame, SegmentationEvents& events) {
    const int w = frame.width, h = frame.height;
    const FrameProjection projection(frame);
    std::vector<uint8_t> legs;
    for (size_t k = 0; k < components_.size(); ++k) {
        Component& c = components_[k];
        c.cutColumn = -1;
        if (c.user == 0 || c.shared || c.pixels == 0 || c.bottom >= h - 2 ||
            c.topY - c.bottomY < kStandingBodyMm || c.rightX - c.leftX < kTwoStancesMm ||
            c.area_mm2 < 1.6e6f * 0.25f) {
            continue;
        }
        const float z = static_cast<float>(c.sumZ / c.pixels);
        const float bodyHeight = c.topY - c.bottomY;
        const float low = c.bottomY + kKneeBandLow * bodyHeight,
                    high = c.bottomY + kKneeBandHigh * bodyHeight;
        legs.assign(static_cast<size_t>(w), 0);
        for (const DepthRun& run : regions_.runs()) {
            if (componentOf_[run.region] != static_cast<int32_t>(k)) {
                continue;
            }
            const float y = projection.ToWorld(0, run.row, z).y;
            if (y >= low && y <= high) {
                std::fill(legs.begin() + run.first, legs.begin() + run.last + 1, uint8_t{1});
            }
        }
        int first = c.left, last = c.right;
        while (first <= last && !legs[first]) {
            ++first;
        }
        while (last >= first && !legs[last]) {
            --last;
        }
        if (last <= first || (last - first) * projection.inverseFocalX() * z < kTwoStancesMm) {
            continue;
        }
        // The gap between the legs nearest the middle of the spread parts them.
        const float middle = (first + last) / 2.0f;
        int cut = -1;
        float best = 1e9f;
        for (int i = first; i <= last;) {
            if (legs[i]) {
                ++i;
                continue;
            }
            int end = i;
            while (end <= last && !legs[end]) {
                ++end;
            }
            const float centre = (i + end - 1) / 2.0f;
            if (std::fabs(centre - middle) < best) {
                best = std::fabs(centre - middle);
                cut = (i + end) / 2;
            }
            i = end;
        }
        if (cut < 0) {
            continue;
        }
        const uint16_t id = FreeId();
        if (id == 0) {
            continue;
        }
        long leftPixels = 0, rightPixels = 0;
        for (const DepthRun& run : regions_.runs()) {
            if (componentOf_[run.region] == static_cast<int32_t>(k)) {
                leftPixels += std::max(0, std::min(run.last + 1, cut) - run.first);
                rightPixels += std::max(0, run.last + 1 - std::max(run.first, cut));
            }
        }
        UserRegion fresh;
        fresh.id = id;
        users_.push_back(fresh);
        std::sort(users_.begin(), users_.end(),
                  [](const UserRegion& a, const UserRegion& b) { return a.id < b.id; });
        hiddenFrames_[id] = 0;
        motion_[id] = motion_[c.user];  // they walked in together
        events.found.push_back(id);
        std::sort(events.found.begin(), events.found.end());
        c.cutColumn = cut;
        c.leftUser = leftPixels >= rightPixels ? c.user : id;
        c.rightUser = leftPixels >= rightPixels ? id : c.user;
        c.shared = true;  // its sums are no one user's
    }
}

void UserSegmenter::LabelRuns(const DepthFrame& frame) {
    labeledRuns_.clear();
    const std::vector<DepthRun>& runs = regions_.runs();
    bool anyShared = false;
    for (const DepthRun& run : runs) {
        const Component* measured = ComponentOf(run);
        if (!measured || measured->user == 0) {
            continue;
        }
        const Component& c = *measured;
        if (c.cutColumn >= 0) {
            if (run.first < c.cutColumn) {
                labeledRuns_.push_back(LabeledRun{
                    run.row, run.first, std::min(run.last, c.cutColumn - 1), c.leftUser, true});
            }
            if (run.last >= c.cutColumn) {
                labeledRuns_.push_back(LabeledRun{run.row, std::max(run.first, c.cutColumn),
                                                  run.last, c.rightUser, true});
            }
            continue;
        }
        if (c.shared) {
            anyShared = true;
            continue;
        }
        labeledRuns_.push_back(LabeledRun{run.row, run.first, run.last, c.user, false});
    }
    if (!anyShared) {
        return;
    }
    // The shared regions' pixels, parted by growing each user's part from its seeds (pixels
    // it held last frame on the same surface, on its side of the depth between the bodies)
    // over the region, the cheapest way: a step costs little along a surface and the more
    // the bigger the jump in depth it takes, so that where bodies touch with one behind the
    // other the boundary settles on the step between them, whatever last frame's boundary.
    const int w = frame.width, h = frame.height;
    const size_t pixels = static_cast<size_t>(w) * h;
    if (parted_.size() != pixels) {
        parted_.assign(pixels, 0);      // kept all 0 between frames
        partRegion_.assign(pixels, 0);  // likewise
        partCost_.assign(pixels, 0);
    }
    const bool havePrevious = labels_.size() == pixels && previousDepth_.size() == pixels;
    // Each user's walk across the picture, in pixels a frame: last frame's pixels are looked
    // up where the user stood then, so that bodies walking together touching keep their
    // shapes (unmoved, the one in the lead would take over the other's front each frame).
    const FrameProjection projection(frame);
    std::array<int, kMaxUsers + 1> shift{};
    for (const UserRegion& user : users_) {
        const Motion& motion = motion_[user.id];
        if (motion.known && user.centre.z > 0) {
            float moved = motion.velocity.x / (projection.inverseFocalX() * user.centre.z);
            moved = std::fabs(moved) < kWalkingShiftPixels ? 0.0f : moved;
            shift[user.id] =
                std::clamp(static_cast<int>(std::lround(moved)), -kMaxShiftPixels, kMaxShiftPixels);
        }
    }
    // Each sharing user's depth: the median of its pixels last frame (every other one each
    // way, within its bounds), its body's as a whole, not what it held of a shared region
    // (that may be a piece of the other body that last frame's boundary gave it).
    std::array<int, kMaxUsers + 1> layer;
    layer.fill(-1);
    if (havePrevious) {
        std::array<bool, kMaxUsers + 1> needed{};
        for (const Component& c : components_) {
            if (c.shared && c.cutColumn < 0) {
                const int share =
                    std::max(kShareMinPixels, static_cast<int>(kShareMinShare * c.pixels));
                for (int slot = 0; slot < kMaxUsers; ++slot) {
                    needed[slot + 1] = needed[slot + 1] || c.votes[slot] >= share;
                }
            }
        }
        for (const UserRegion& user : users_) {
            if (!needed[user.id] || !user.visible) {
                continue;
            }
            std::vector<uint16_t>& samples = partDepths_[user.id];
            samples.clear();
            for (int j = (user.top + 1) & ~1; j <= user.bottom; j += 2) {
                const uint16_t* label = labels_.data() + static_cast<size_t>(j) * w;
                const uint16_t* was = previousDepth_.data() + static_cast<size_t>(j) * w;
                for (int i = (user.left + 1) & ~1; i <= user.right; i += 2) {
                    if (label[i] == user.id) {
                        samples.push_back(was[i]);
                    }
                }
            }
            if (!samples.empty()) {
                auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
                std::nth_element(samples.begin(), middle, samples.end());
                layer[user.id] = *middle;
            }
        }
    }
    const uint16_t* depth = frame.depth_mm;
    for (size_t k = 0; k < components_.size(); ++k) {
        const Component& c = components_[k];
        if (!c.shared || c.cutColumn >= 0) {
            continue;
        }
        const int32_t mark = static_cast<int32_t>(k) + 1;
        const int share = std::max(kShareMinPixels, static_cast<int>(kShareMinShare * c.pixels));
        std::array<uint16_t, kMaxUsers> sharers{};
        int sharerCount = 0;
        bool anyMoving = false;
        for (int slot = 0; slot < kMaxUsers; ++slot) {
            if (c.votes[slot] >= share) {
                sharers[sharerCount++] = static_cast<uint16_t>(slot + 1);
                anyMoving |= shift[slot + 1] != 0;
            }
        }
        // Per label (0 and ids): whether it shares the region, and whether its seeds must lie
        // on its side of the depth between it and another sharer well apart from it.
        std::array<bool, kMaxUsers + 1> sharing{};
        std::array<bool, kMaxUsers + 1> layered{};
        std::array<bool, kMaxUsers + 1> seedsAnywhere{};
        for (int m = 0; m < sharerCount; ++m) {
            const uint16_t user = sharers[m];
            sharing[user] = true;
            const int own = layer[user];
            bool apart = false;
            for (int n = 0; n < sharerCount; ++n) {
                const int other = layer[sharers[n]];
                apart |= sharers[n] != user && other >= 0 && std::abs(other - own) >= kLayerApartMm;
            }
            layered[user] = own >= 0 && apart;
            seedsAnywhere[user] = own >= 0 && !apart;
        }
        // The sharers' distinct walks: a moved pixel can be claimed by at most one sharer per
        // shift (the one whose label it carried).
        std::array<int, kMaxUsers> shifts{};
        int shiftCount = 0;
        for (int m = 0; m < sharerCount; ++m) {
            const int moved = shift[sharers[m]];
            if (std::find(shifts.begin(), shifts.begin() + shiftCount, moved) ==
                shifts.begin() + shiftCount) {
                shifts[shiftCount++] = moved;
            }
        }
        partOpen_.clear();
        // Seeds: what each user held last frame on the same surface (moved by its walk), on
        // its side of the depth between it and any other user here well apart from it in
        // depth (last frame's boundary may have put a pixel on the wrong body: the growth
        // reaches it).
        for (const DepthRun& run : runs) {
            if (componentOf_[run.region] != static_cast<int32_t>(k)) {
                continue;
            }
            const size_t rowStart = static_cast<size_t>(run.row) * w;
            std::fill(partRegion_.begin() + static_cast<std::ptrdiff_t>(rowStart + run.first),
                      partRegion_.begin() + static_cast<std::ptrdiff_t>(rowStart + run.last + 1),
                      mark);
            if (!havePrevious) {
                continue;  // parted_ is all 0 between frames: nothing seeds
            }
            // A run is one surface: its first depth's margin serves it all.
            const int sameSurface = SameSurfaceMm(depth[rowStart + run.first]);
            for (int i = run.first; i <= run.last; ++i) {
                const size_t p = rowStart + i;
                const int d = depth[p];
                uint16_t label = 0;
                if (anyMoving) {
                    // Only where one user's moved pixels land: where two land (bodies walking
                    // into each other) the unmoved pixels decide.
                    int claims = 0;
                    for (int m = 0; m < shiftCount; ++m) {
                        const int from = i - shifts[m];
                        if (from < 0 || from >= w) {
                            continue;
                        }
                        const uint16_t held = labels_[rowStart + from];
                        if (held <= kMaxUsers && sharing[held] && shift[held] == shifts[m] &&
                            std::abs(static_cast<int>(previousDepth_[rowStart + from]) - d) <
                                sameSurface) {
                            label = held;
                            ++claims;
                        }
                    }
                    label = claims == 1 ? label : 0;
                }
                if (label == 0) {
                    const uint16_t was = labels_[p];
                    if (was <= kMaxUsers && sharing[was] &&
                        std::abs(static_cast<int>(previousDepth_[p]) - d) < sameSurface) {
                        label = was;
                    }
                }
                if (label != 0 && !seedsAnywhere[label]) {
                    const int own = layer[label];
                    bool kept = layered[label];
                    for (int m = 0; m < sharerCount && kept; ++m) {
                        const int other = layer[sharers[m]];
                        kept = sharers[m] == label || other < 0 ||
                               std::abs(other - own) < kLayerApartMm ||
                               std::abs(d - own) <= std::abs(d - other);
                    }
                    label = kept ? label : 0;
                }
                parted_[p] = label;
                partCost_[p] = label != 0 ? 0 : kUnreached;
                if (label == 0) {
                    partOpen_.push_back(static_cast<int32_t>(p));
                }
            }
        }
        // The cost of a step from p to its neighbour q (kUnreached across a jump that parts
        // surfaces).
        auto stepCost = [&](int32_t p, int32_t q, uint32_t base) {
            const int d = depth[p];
            const int jump = std::abs(static_cast<int>(depth[q]) - d);
            if (jump >= ContinuityMargin(d)) {
                return kUnreached;
            }
            const int quantum = static_cast<int>(kQuantumPerMm2 * static_cast<float>(d) * d);
            const int over = std::max(0, jump - quantum);
            return base + std::min<uint32_t>(kJumpCostCap, over * over / kJumpCostScale);
        };
        // The growth starts at the pixels left to reach that lie beside a seed (most pixels,
        // in a region that held still, are seeds that would reach nothing).
        partQueue_.resize(kCostBuckets);  // every bucket is left empty
        size_t queued = 0;
        for (const int32_t q : partOpen_) {
            const int column = q % w;
            const int32_t from[4] = {column > 0 ? q - 1 : -1, column + 1 < w ? q + 1 : -1,
                                     q >= w ? q - w : -1,
                                     q + w < static_cast<int32_t>(pixels) ? q + w : -1};
            for (int dir = 0; dir < 4; ++dir) {
                const int32_t p = from[dir];
                if (p < 0 || partRegion_[p] != mark || parted_[p] == 0 || partCost_[p] != 0) {
                    continue;
                }
                const uint32_t cost = stepCost(p, q, dir == 2 ? kDownStepCost : kSideStepCost);
                if (cost < partCost_[q]) {
                    partCost_[q] = cost;
                    parted_[q] = parted_[p];
                }
            }
            if (partCost_[q] != kUnreached) {
                partQueue_[partCost_[q] % kCostBuckets].push_back(q);
                ++queued;
            }
        }
        // The growth, cheapest first (a bucket per cost, round a ring longer than any step).
        for (uint32_t cost = 0; queued > 0; ++cost) {
            std::vector<int32_t>& bucket = partQueue_[cost % kCostBuckets];
            for (size_t b = 0; b < bucket.size(); ++b) {
                const int32_t p = bucket[b];
                if (partCost_[p] != cost) {
                    continue;  // reached cheaper since
                }
                const int column = p % w;
                constexpr uint32_t base[4] = {kSideStepCost, kSideStepCost, kSideStepCost,
                                              kDownStepCost};
                const int32_t next[4] = {column > 0 ? p - 1 : -1, column + 1 < w ? p + 1 : -1,
                                         p >= w ? p - w : -1,
                                         p + w < static_cast<int32_t>(pixels) ? p + w : -1};
                for (int dir = 0; dir < 4; ++dir) {
                    const int32_t q = next[dir];
                    if (q < 0 || partRegion_[q] != mark || partCost_[q] <= cost) {
                        continue;
                    }
                    const uint32_t step = stepCost(p, q, base[dir]);
                    if (step != kUnreached && cost + step < partCost_[q]) {
                        partCost_[q] = cost + step;
                        parted_[q] = parted_[p];
                        partQueue_[(cost + step) % kCostBuckets].push_back(q);
                        ++queued;
                    }
                }
            }
            queued -= bucket.size();
            bucket.clear();
        }
        for (const DepthRun& run : runs) {
            if (componentOf_[run.region] == static_cast<int32_t>(k)) {
                const size_t rowStart = static_cast<size_t>(run.row) * w;
                std::fill(
                    partRegion_.begin() + static_cast<std::ptrdiff_t>(rowStart + run.first),
                    partRegion_.begin() + static_cast<std::ptrdiff_t>(rowStart + run.last + 1), 0);
            }
        }
    }
    for (size_t k = 0; k < runs.size(); ++k) {
        const DepthRun& run = runs[k];
        const Component* measured = ComponentOf(run);
        if (!measured || !measured->shared || measured->cutColumn >= 0) {
            continue;
        }
        const Component& c = *measured;
        uint16_t* label = parted_.data() + static_cast<size_t>(run.row) * w;
        int from = run.first;
        for (int i = run.first; i <= run.last + 1; ++i) {
            if (i > run.last || label[i] != label[from]) {
                labeledRuns_.push_back(LabeledRun{run.row, from, i - 1,
                                                  label[from] != 0 ? label[from] : c.user, true});
                from = i;
            }
        }
        std::fill(label + run.first, label + run.last + 1, uint16_t{0});
    }
}

void UserSegmenter::MeasureUsers(const DepthFrame& frame, const ValidArea* valid) {
    struct Sums {
        double x = 0, y = 0, z = 0;
        int count = 0;
        int left = 0, top = 0, right = -1, bottom = -1;
        bool touchesLeft = false, touchesRight = false, touchesTop = false, touchesBottom = false;
        int topEdgeRow = 0;
    };
    std::array<Sums, kMaxUsers + 1> sums{};
    const int w = frame.width, h = frame.height;
    const bool edges = valid && valid->width() == w && valid->height() == h;
    const FrameProjection projection(frame);
    const float centreX = w / 2.0f, inverseFocalX = projection.inverseFocalX();
    // Whole regions of one user bring their sums; parted runs are summed here.
    for (const Component& c : components_) {
        if (c.user != 0 && !c.shared) {
            Sums& s = sums[c.user];
            s.x += c.sumX;
            s.y += c.sumY;
            s.z += c.sumZ;
        }
    }
    for (const LabeledRun& run : labeledRuns_) {
        Sums& s = sums[run.user];
        if (run.parted) {
            const uint16_t* d = frame.depth_mm + static_cast<size_t>(run.row) * w;
            float sumZ = 0, sumUZ = 0;
            for (int i = run.first; i <= run.last; ++i) {
                const float z = d[i];
                sumZ += z;
                sumUZ += (static_cast<float>(i) + 0.5f - centreX) * z;
            }
            s.x += inverseFocalX * sumUZ;
            s.y += projection.ToWorld(0, run.row, 1.0f).y * sumZ;
            s.z += sumZ;
        }
        if (s.count == 0) {
            s.left = run.first;
            s.right = run.last;
            s.top = run.row;
        }
        s.count += run.last - run.first + 1;
        s.left = std::min(s.left, run.first);
        s.right = std::max(s.right, run.last);
        s.top = std::min(s.top, run.row);
        s.bottom = std::max(s.bottom, run.row);
        if (!edges) {
            s.touchesLeft |= run.first == 0;
            s.touchesRight |= run.last == w - 1;
            s.touchesTop |= run.row == 0;
            s.touchesBottom |= run.row == h - 1;
            continue;
        }
        s.touchesLeft |= valid->OnLeft(run.first, run.row);
        s.touchesRight |= valid->OnRight(run.last, run.row);
        if (run.row <= valid->lowestTop() + ValidArea::kEdgePixels) {
            for (int i = run.first; i <= run.last; ++i) {
                if (valid->OnTop(i, run.row)) {
                    if (!s.touchesTop) {
                        s.topEdgeRow = valid->Top(i);
                    }
                    s.touchesTop = true;
                    break;
                }
            }
        }
        if (!s.touchesBottom && run.row >= valid->highestBottom() - ValidArea::kEdgePixels) {
            for (int i = run.first; i <= run.last; ++i) {
                if (valid->OnBottom(i, run.row)) {
                    s.touchesBottom = true;
                    break;
                }
            }
        }
    }
    for (UserRegion& user : users_) {
        const Sums& s = sums[user.id];
        user.visible = s.count > 0;
        user.pixels = s.count;
        if (s.count == 0) {
            continue;  // hidden: keeps where it was last seen
        }
        const Point3 centre{static_cast<float>(s.x / s.count), static_cast<float>(s.y / s.count),
                            static_cast<float>(s.z / s.count)};
        if (std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z)) {
            user.centre = centre;
        }
        user.left = s.left;
        user.top = s.top;
        user.right = s.right;
        user.bottom = s.bottom;
        user.touchesLeft = s.touchesLeft;
        user.touchesTop = s.touchesTop;
        user.touchesRight = s.touchesRight;
        user.touchesBottom = s.touchesBottom;
        user.topEdgeRow = s.topEdgeRow;
    }
}

void UserSegmenter::FollowMotion() {
    for (const UserRegion& user : users_) {
        Motion& motion = motion_[user.id];
        const float pixels = user.visible ? static_cast<float>(user.pixels) : 0.0f;
        motion.fullPixels = std::max(pixels, motion.fullPixels * kFullPixelsFade);
        if (!user.visible || pixels < kFullShare * motion.fullPixels) {
            ++motion.sinceSeen;
            continue;
        }
        if (motion.known) {
            const float frames = static_cast<float>(std::max(1, motion.sinceSeen));
            Point3 step{(user.centre.x - motion.seen.x) / frames, 0,
                        (user.centre.z - motion.seen.z) / frames};
            const float speed = std::hypot(step.x, step.z);
            if (speed > kFastestMmPerFrame) {
                step = step * (kFastestMmPerFrame / speed);
            }
            motion.velocity = motion.velocity * (1.0f - kVelocityGain) + step * kVelocityGain;
        }
        motion.seen = user.centre;
        motion.sinceSeen = 0;
        motion.known = true;
    }
}

Point3 UserSegmenter::PredictedCentre(uint16_t id) const {
    const Motion& motion = motion_[id];
    if (!motion.known) {
        const UserRegion* user = Find(id);
        return user ? user->centre : Point3{};
    }
    return motion.seen +
           motion.velocity * static_cast<float>(std::min(motion.sinceSeen, kPredictFrames));
}

SegmentationEvents UserSegmenter::Process(const DepthFrame& frame,
                                          const std::vector<uint8_t>& foreground,
                                          const ValidArea* valid) {
    SegmentationEvents events;
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    if (frame.width != width_ || frame.height != height_) {
        labels_.clear();  // another resolution: nothing of the last frame carries over
        width_ = frame.width;
        height_ = frame.height;
    }
    BuildComponents(frame, foreground);
    MarkUpperBodies(frame, valid);
    AssignComponents(events);
    SplitSideBySide(frame, events);
    // Last frame's runs are the only labels in the map: clearing them clears it.
    lastRuns_.swap(labeledRuns_);
    LabelRuns(frame);

    // The label map, and the depth beside it where there is a label: what the next frame's
    // votes compare with.
    if (labels_.size() == pixels) {
        for (const LabeledRun& run : lastRuns_) {
            const size_t row = static_cast<size_t>(run.row) * width_;
            std::fill(labels_.data() + row + run.first, labels_.data() + row + run.last + 1,
                      uint16_t{0});
        }
    } else {
        labels_.assign(pixels, 0);
    }
    previousDepth_.resize(pixels);
    for (const LabeledRun& run : labeledRuns_) {
        const size_t row = static_cast<size_t>(run.row) * width_;
        std::fill(labels_.data() + row + run.first, labels_.data() + row + run.last + 1, run.user);
        std::copy(frame.depth_mm + row + run.first, frame.depth_mm + row + run.last + 1,
                  previousDepth_.data() + row + run.first);
    }
    MeasureUsers(frame, valid);

    FollowMotion();

    // Users out of sight too long are lost.
    for (auto it = users_.begin(); it != users_.end();) {
        if (it->visible) {
            hiddenFrames_[it->id] = 0;
            ++it;
            continue;
        }
        if (++hiddenFrames_[it->id] > kLostAfterFrames) {
            events.lost.push_back(it->id);
            hiddenFrames_[it->id] = 0;
            it = users_.erase(it);
        } else {
            ++it;
        }
    }
    return events;
}

}  // namespace tracker
