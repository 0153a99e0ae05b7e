#include "tracker/user_segmenter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tracker {
namespace {

// A person seen whole or in good part: enough surface, tall enough.
constexpr float kPersonAreaMm2 = 0.2e6f;
constexpr float kPersonHeightMm = 700.0f;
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
// How far a user's surface may move along the ray between frames.
constexpr int kSameSurfaceMm = 300;
// A user shows in full while it keeps this share of its pixels of late; that count fades by
// this much a frame, so that a user walking away (and shrinking) still counts as in full.
constexpr float kFullShare = 0.7f;
constexpr float kFullPixelsFade = 0.98f;
// How much of a new step the walk's velocity takes in, how fast it may be (3 m/s) and for how
// many frames it is carried on while the user is out of full view.
constexpr float kVelocityGain = 0.3f;
constexpr float kFastestMmPerFrame = 100.0f;
constexpr int kPredictFrames = 45;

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

    regions_.Find(depth, foreground.data(), w, h);

    // Gather what each region covers.
    const FrameProjection projection(frame);
    const float centreX = w / 2.0f, inverseFocalX = projection.inverseFocalX();
    const size_t pixels = static_cast<size_t>(w) * h;
    const bool havePrevious = labels_.size() == pixels && previousDepth_.size() == pixels;
    components_.assign(static_cast<size_t>(regions_.regionCount()), Component{});
    for (const DepthRun& run : regions_.runs()) {
        Component& c = components_[run.region];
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
            for (int i = run.first; i <= run.last; ++i) {
                const uint16_t label = previous[i];
                if (label >= 1 && label <= kMaxUsers &&
                    std::abs(static_cast<int>(previousDepth[i]) - static_cast<int>(d[i])) <
                        kSameSurfaceMm) {
                    ++c.votes[label - 1];
                }
            }
        }
        c.pixels += run.last - run.first + 1;
        c.left = std::min(c.left, run.first);
        c.right = std::max(c.right, run.last);
        c.bottom = run.row;
    }
}

void UserSegmenter::AssignComponents(SegmentationEvents& events) {
    // 1. Regions that mostly cover a user's pixels of the last frame stay that user's.
    for (Component& c : components_) {
        c.user = 0;
        if (c.pixels < kPieceMinPixels) {
            continue;
        }
        int best = 0;
        for (int slot = 1; slot < kMaxUsers; ++slot) {
            if (c.votes[slot] > c.votes[best]) {
                best = slot;
            }
        }
        const int needed = std::max(kVoteMinPixels, static_cast<int>(kVoteShare * c.pixels));
        if (c.votes[best] >= needed || (c.votes[best] > 0 && c.votes[best] * 2 >= c.pixels)) {
            c.user = static_cast<uint16_t>(best + 1);
        }
    }
    auto personSized = [](const Component& c) {
        return c.area_mm2 >= kPersonAreaMm2 && c.topY - c.bottomY >= kPersonHeightMm;
    };
    // 2. Person-sized regions of no user: a hidden user come back, else a new user. The
    //    largest first, so that a new user takes its id by size, not by scan order.
    std::vector<size_t> order(components_.size());
    for (size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return components_[a].pixels > components_[b].pixels;
    });
    std::vector<bool> claimed(kMaxUsers + 1, false);
    for (const Component& c : components_) {
        claimed[c.user] = true;
    }
    for (size_t k : order) {
        Component& c = components_[k];
        if (c.user != 0 || !personSized(c)) {
            continue;
        }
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

    // 3. Pieces of no user that lie by one join it.
    for (Component& piece : components_) {
        if (piece.user != 0 || piece.pixels < kPieceMinPixels) {
            continue;
        }
        const float pieceZ = static_cast<float>(piece.sumZ / piece.pixels);
        int bestGap = kPieceReachPixels + 1;
        for (const Component& body : components_) {
            if (body.user == 0 || !personSized(body)) {
                continue;
            }
            const int gapX = std::max({0, body.left - piece.right, piece.left - body.right});
            const int gapY = std::max({0, body.top - piece.bottom, piece.top - body.bottom});
            const int gap = std::max(gapX, gapY);
            const float bodyZ = static_cast<float>(body.sumZ / body.pixels);
            if (gap < bestGap && pieceZ > bodyZ - kPieceInFrontMm &&
                pieceZ < bodyZ + kPieceBehindMm) {
                bestGap = gap;
                piece.user = body.user;
            }
        }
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
                                          const std::vector<uint8_t>& foreground) {
    SegmentationEvents events;
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    if (frame.width != width_ || frame.height != height_) {
        labels_.clear();  // another resolution: nothing of the last frame carries over
        width_ = frame.width;
        height_ = frame.height;
    }
    BuildComponents(frame, foreground);
    AssignComponents(events);

    // The label map and each user's region.
    // The depth beside the labels is kept where there is a label: what the next frame's
    // votes compare with.
    labels_.assign(pixels, 0);
    previousDepth_.resize(pixels);
    for (const DepthRun& run : regions_.runs()) {
        const uint16_t user = components_[run.region].user;
        if (user != 0) {
            const size_t row = static_cast<size_t>(run.row) * width_;
            std::fill(labels_.data() + row + run.first, labels_.data() + row + run.last + 1, user);
            std::copy(frame.depth_mm + row + run.first, frame.depth_mm + row + run.last + 1,
                      previousDepth_.data() + row + run.first);
        }
    }
    for (UserRegion& user : users_) {
        double x = 0, y = 0, z = 0;
        int count = 0;
        int left = width_, top = height_, right = -1, bottom = -1;
        for (const Component& c : components_) {
            if (c.user != user.id) {
                continue;
            }
            count += c.pixels;
            x += c.sumX;
            y += c.sumY;
            z += c.sumZ;
            left = std::min(left, c.left);
            top = std::min(top, c.top);
            right = std::max(right, c.right);
            bottom = std::max(bottom, c.bottom);
        }
        user.visible = count > 0;
        user.pixels = count;
        if (count == 0) {
            continue;  // hidden: keeps where it was last seen
        }
        user.centre = Point3{static_cast<float>(x / count), static_cast<float>(y / count),
                             static_cast<float>(z / count)};
        user.left = left;
        user.top = top;
        user.right = right;
        user.bottom = bottom;
        user.touchesLeft = left == 0;
        user.touchesTop = top == 0;
        user.touchesRight = right == width_ - 1;
        user.touchesBottom = bottom == height_ - 1;
    }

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
