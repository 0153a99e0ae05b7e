#include "tracker/skeleton_fitter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace tracker {
namespace {

// The body model, in fractions of the stature: heights above the floor and half spans.
constexpr float kNeckY = 0.85f;
constexpr float kShoulderY = 0.82f, kShoulderSpan = 0.125f;
constexpr float kTorsoY = 0.68f;
constexpr float kHipY = 0.53f, kHipSpan = 0.057f;
constexpr float kKneeY = 0.285f;
constexpr float kAnkleAboveSole = 0.039f;
constexpr float kHeadRadius = 0.063f;
constexpr float kChestLow = 0.70f, kChestHigh = 0.76f;  // the trunk's width is measured here
// The crease between the trunk and an arm against it: the depth across the chest, in bins of
// this width, comes this much nearer again beyond this share of the stature from the centre.
// The crease must be deeper than the sensor's depth steps there (z² / kDepthStepPerMm2).
constexpr float kCreaseBinMm = 10.0f, kCreaseMm = 15.0f, kCreaseInner = 0.05f;
constexpr float kDepthStepPerMm2 = 350000.0f;
constexpr int kCreaseBins = 48;
constexpr float kBellyLow = 0.60f, kBellyHigh = 0.65f;
// A chest this much nearer than the belly below it is covered by the arms.
constexpr float kArmsBeforeChestMm = 80.0f;
constexpr float kUpperArm = 0.186f, kForearm = 0.165f;  // forearm: elbow to the hand's centre
// A head whose top lies this share of the stature below it is taken for one only when the
// trunk is seen whole.
constexpr float kHeadTooLow = 0.05f;
// The arm's outline beside the shoulder joint (a share of the stature).
constexpr float kArmOutline = 0.03f;
constexpr float kArmRadius = 0.03f, kHandRadius = 0.035f, kLegRadius = 0.045f;
// Farther in front of the trunk than this, a point is taken for a hand held out.
constexpr float kWellInFrontMm = 150.0f;
// Paths along an arm start at its points this near the shoulder joint (a share of the
// stature), and step between neighbouring points less than this far apart.
constexpr float kShoulderSeedShare = 0.09f;
constexpr float kSurfaceStepMm = 60.0f;
// Something this much nearer within a few pixels (past the projector's shadow) of the trunk's
// outline hides it, when it does
// so on this share of the trunk's rows.
constexpr int kOccluderSearch = 12;
constexpr int kOccluderInFrontMm = 200;
constexpr float kHiddenRowShare = 0.3f;
// A body with something nearer beside this share of its rows may be hidden anywhere.
constexpr float kBesideRowShare = 0.1f;
// The top of the shoulders, in the body model (a share of the stature); the silhouette of a
// body whose head is cut widens there from the head's width by this factor, after at least
// this many sampled rows of head or neck no wider than a head can be.
constexpr float kShoulderTopY = 0.86f;
// A head whose top comes this near the picture's top edge (at the head's depth) is cut by it.
constexpr float kHeadCutMarginMm = 30.0f;
constexpr float kShoulderWidening = 1.8f;
// A head seen whole: its widest in the top this many millimetres; the top of the shoulders,
// more than this far below the top of the head, lies this share of the stature below it.
// A floor under a body cut by the lower edge gives its stature when it agrees with the head
// and shoulders within this share.
constexpr float kHeadCrownMm = 120.0f, kShoulderTopBelowMm = 150.0f;
constexpr float kHeadOverShoulderTop = 0.13f;
// The head's middle over the top of the shoulders, a share of the stature; the rows within this
// share of the head's width count as its middle; hair reaches at most this far down past the
// crown; head and neck together are never longer than this.
constexpr float kHeadMiddleOverShoulderTop = 0.069f;
constexpr float kHeadWidthShare = 0.92f;
constexpr float kMostHairMm = 80.0f;
constexpr float kLongestHeadAndNeckMm = 500.0f;
constexpr float kShoulderOverHead = 1.15f;
constexpr float kHairAgreement = 0.08f;
constexpr float kStandingAgreement = 0.12f;
// Feet that stand on the floor reach down within this share of the stature from it.
constexpr float kFeetNearFloor = 0.1f;
// The top of the head is looked for within this share of the stature from the centre line;
// a top this share of the stature above the floor or lower is a body not standing upright.
constexpr float kHeadColumn = 0.1f, kLoweredBelow = 0.92f;
// Hips show when the body's points reach this share of the stature below them.
constexpr float kHipBelowShown = 0.03f;
// Below the hips by less than this share of the stature, a lowered body's points are legs.
constexpr float kSeatedThighs = 0.06f;
constexpr int kNarrowRows = 3;
constexpr float kWidestHeadMm = 260.0f;
// A head with hair over it (the outline of a head seen whole) is at most this wide.
constexpr float kWidestHairyHeadMm = 340.0f;
// The turn of the shoulders is measured on their points outside the chest (beyond this share
// of its radius, within this share of the stature from the centre line, no farther behind the
// axis than this share), with this many points on either side; it is followed with this gain
// and taken to be at most this steep (70 degrees).
constexpr float kSlopeInner = 0.9f, kSlopeOuter = 0.19f, kSlopeBehind = 0.15f;
constexpr int kSlopeSidePoints = 6;
constexpr float kSlopeGain = 0.3f, kSteepestSlope = 2.75f;
constexpr float kDegreesPerRadian = 57.2957795f;
// Shoulders whose line's slope shows a turn under this, of a body followed as facing the
// sensor within it, show how wide they are seen from the front (followed with this gain).
constexpr float kFacingDeg = 10.0f, kFrontalGain = 0.1f;
// The rate of a turn is followed with this gain (degrees a frame).
constexpr float kTurnRateGain = 0.2f;
// Turns measured as under this from the shoulders' slope are taken from it.
constexpr float kSlopeTurnDeg = 25.0f;
// The shoulders' half width seen from the front beyond the line through their joints (the
// shoulder's round), a share of the stature.
constexpr float kShoulderRound = 0.045f;
// Turned farther than this from facing the sensor, the sides are guesses at this confidence.
constexpr float kSideOnFromDeg = 55.0f;
constexpr float kTurnedAway = 0.45f;
// Leg clusters this much farther to the wrong side across the body than the other are swapped.
constexpr float kLegsApartMm = 60.0f;
// Leg clusters nearer to each other than this (floor plane) lie on one leg.
constexpr float kOneLegMm = 70.0f;
// Paths keep this many sampled points away from the trunk's and the legs' points.
constexpr int kBodyBorderCells = 2;

// The mean depth of a cylinder's or sphere's visible surface near its middle lies this share
// of the radius in front of its axis (cylinder strip |u| < 0.5, its median; sphere disc).
constexpr float kCylinderStripDepth = 0.96f;
constexpr float kSphereDiscDepth = 0.71f;

constexpr float kSure = 0.9f, kLikely = 0.75f, kHidden = 0.35f, kGuess = 0.3f;
// An elbow that no arm points show, bent between shoulder and hand by the body model: a guess
// that is often right for a straight arm and far off for a bent one.
constexpr float kBentElbow = 0.4f;
// A hand whose far end has this many trunk points within this distance of its surface lies
// against the trunk.
constexpr float kTouchingMm = 30.0f;
// An arm whose hand stays this near one place from its shoulder for this many frames is held
// in a pose; a hidden arm keeps the last one.
constexpr float kSteadyHandMm = 40.0f;
constexpr int kSteadyFrames = 20;
constexpr int kTouchingPoints = 3;
// An arm seen along less than its upper arm and this share of its forearm hides its hand,
// unless its end stands out from the shoulder across the body by more than this share of the
// stature: an arm bent out to the side (arms opening from the face) shows its hand there.
constexpr float kShortForearm = 0.5f;
constexpr float kShortArmOutShare = 0.1f;
// A forearm that shows this share of the stature below its elbow points the way to its hand.
constexpr float kForearmShownShare = 0.04f;
// An arm pointing down steeper than this (the sine of its angle below the level) runs on below
// the picture where it reaches the bottom edge; one less steep may be rising into view.
constexpr float kArmDown = 0.7f;

// A facing's difference brought into (-180, 180].
float Wrapped(float degrees) {
    return degrees > 180.0f ? degrees - 360.0f : degrees <= -180.0f ? degrees + 360.0f : degrees;
}

// How far apart two facings are, in degrees, the short way round.
float AngleBetween(float a, float b) {
    const float d = std::fabs(a - b);
    return d > 180.0f ? 360.0f - d : d;
}

float Percentile(std::vector<float>& values, float share) {
    if (values.empty()) {
        return 0;
    }
    const size_t k = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
    std::nth_element(values.begin(), values.begin() + k, values.end());
    return values[k];
}

// The highest of the heights, unless it stands apart from the next ones (a stray pixel).
float TopOf(std::vector<float>& heights) {
    const size_t n = std::min<size_t>(3, heights.size());
    std::partial_sort(heights.begin(), heights.begin() + n, heights.end(), std::greater<float>());
    return n == 3 && heights[0] - heights[2] > 20.0f ? heights[2] : heights[0];
}

Point3 Normalised(Point3 v) {
    const float length = Length(v);
    return length > 1e-3f ? v * (1.0f / length) : Point3{0, -1, 0};
}

// The user's points, every `step`-th pixel of every `step`-th row of its bounds.
void CollectPoints(const DepthFrame& frame, const std::vector<uint16_t>& labels,
                   const UserRegion& user, int step, SampledPoints& sampled) {
    sampled.points.clear();
    sampled.cells.clear();
    sampled.left = user.left;
    sampled.top = user.top;
    sampled.step = step;
    sampled.gridWidth = (user.right - user.left) / step + 1;
    sampled.gridHeight = (user.bottom - user.top) / step + 1;
    sampled.grid.assign(static_cast<size_t>(sampled.gridWidth) * sampled.gridHeight, -1);
    const FrameProjection projection(frame);
    for (int j = user.top, row = 0; j <= user.bottom; j += step, ++row) {
        const size_t line = static_cast<size_t>(j) * frame.width;
        for (int i = user.left, column = 0; i <= user.right; i += step, ++column) {
            if (labels[line + i] == user.id) {
                const int32_t cell = column + row * sampled.gridWidth;
                sampled.grid[cell] = static_cast<int32_t>(sampled.points.size());
                sampled.cells.push_back(cell);
                sampled.points.push_back(projection.ToWorld(i, j, frame.depth_mm[line + i]));
            }
        }
    }
}

int SampleStep(const DepthFrame& frame) {
    return std::max(1, frame.width / 320);
}

// For a body whose head the picture's top edge cuts: the height of the top of its shoulders,
// where the silhouette, narrow across head and neck in the top rows, widens by kShoulderWidening
// within a few rows. Nothing when the top rows are not narrow (cut at the shoulders or lower).
std::optional<float> ShoulderTopHeight(const SampledPoints& sampled) {
    const int w = sampled.gridWidth;
    float narrowest = 1e9f;
    int narrowRows = 0;
    float centre = 0;
    for (int row = 0; row < sampled.gridHeight; ++row) {
        const int32_t* cells = sampled.grid.data() + static_cast<size_t>(row) * w;
        // The run of points through the middle of the head's columns.
        int first = -1, last = -1;
        const int middle = narrowRows > 0 ? static_cast<int>(centre) : -1;
        if (middle < 0) {
            // The first row: its widest run.
            int start = -1;
            for (int c = 0; c <= w; ++c) {
                const bool on = c < w && cells[c] >= 0;
                if (on && start < 0) {
                    start = c;
                } else if (!on && start >= 0) {
                    if (c - 1 - start > last - first) {
                        first = start;
                        last = c - 1;
                    }
                    start = -1;
                }
            }
        } else if (cells[middle] >= 0) {
            first = last = middle;
            while (first > 0 && cells[first - 1] >= 0) {
                --first;
            }
            while (last < w - 1 && cells[last + 1] >= 0) {
                ++last;
            }
        }
        if (first < 0) {
            return std::nullopt;
        }
        const Point3& a = sampled.points[cells[first]];
        const Point3& b = sampled.points[cells[last]];
        const float width = std::fabs(b.x - a.x);
        if (narrowRows >= kNarrowRows && width > kShoulderWidening * narrowest) {
            return std::max(a.y, b.y);
        }
        if (narrowRows > 0 && width > kShoulderWidening * narrowest) {
            return std::nullopt;  // wide within the first rows: cut at the shoulders
        }
        if (narrowRows == 0) {
            centre = (first + last) / 2.0f;
        }
        narrowest = std::min(narrowest, width);
        ++narrowRows;
        if (narrowest > kWidestHeadMm) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// For a body whose head shows whole: the stature from the height of the head over the top of
// the shoulders. The outline through the head's middle is followed down: the head's widest
// rows, then the neck (the narrowest below them), then the top of the shoulders, the first row
// below the neck wider than kShoulderWidening necks and than kShoulderOverHead heads (a real
// body's sloping shoulders widen gradually from the neck). The head's top lies this far over
// the shoulders' top (kHeadOverShoulderTop of the stature), its middle (the mean height of its
// widest rows) kHeadMiddleOverShoulderTop: hair raises the top and widens the head but moves
// its middle little, so the smaller of the two statures is taken when they disagree by more
// than kHairAgreement. Nothing when no row widens so.
std::optional<float> StatureFromHeadAndShoulders(const SampledPoints& sampled, float top) {
    const int w = sampled.gridWidth;
    struct Row {
        float below, width;
    };
    std::vector<Row> rows;
    int centre = -1;
    for (int row = 0; row < sampled.gridHeight; ++row) {
        const int32_t* cells = sampled.grid.data() + static_cast<size_t>(row) * w;
        int first = -1, last = -1;
        if (centre < 0) {
            // The first row with points: the middle of its widest run is the head's.
            int start = -1;
            for (int c = 0; c <= w; ++c) {
                const bool on = c < w && cells[c] >= 0;
                if (on && start < 0) {
                    start = c;
                } else if (!on && start >= 0) {
                    if (c - 1 - start > last - first) {
                        first = start;
                        last = c - 1;
                    }
                    start = -1;
                }
            }
            if (first < 0) {
                continue;
            }
            centre = (first + last) / 2;
        } else {
            if (cells[centre] < 0) {
                // A gap below the head's middle: search a little to either side.
                int found = -1;
                for (int d = 1; d <= 3 && found < 0; ++d) {
                    found = centre - d >= 0 && cells[centre - d] >= 0  ? centre - d
                            : centre + d < w && cells[centre + d] >= 0 ? centre + d
                                                                       : -1;
                }
                if (found < 0) {
                    continue;
                }
                first = last = found;
            } else {
                first = last = centre;
            }
            while (first > 0 && cells[first - 1] >= 0) {
                --first;
            }
            while (last < w - 1 && cells[last + 1] >= 0) {
                ++last;
            }
        }
        const Point3& a = sampled.points[cells[first]];
        const Point3& b = sampled.points[cells[last]];
        const float below = top - (a.y + b.y) / 2;
        if (below > kLongestHeadAndNeckMm) {
            break;
        }
        rows.push_back({below, std::fabs(b.x - a.x)});
    }
    // The head: its widest in the crown, or lower down for hair that covers it.
    float headWidth = 0;
    size_t widest = 0;
    for (size_t r = 0; r < rows.size() && rows[r].below < kHeadCrownMm + kMostHairMm; ++r) {
        if (rows[r].width > headWidth) {
            headWidth = rows[r].width;
            widest = r;
        }
    }
    if (headWidth <= 0 || headWidth > kWidestHairyHeadMm) {
        return std::nullopt;
    }
    // The head's middle: the mean height of the rows about its widest that are nearly as wide.
    float middleSum = rows[widest].below;
    int middleRows = 1;
    for (size_t r = widest; r-- > 0 && rows[r].width >= kHeadWidthShare * headWidth;) {
        middleSum += rows[r].below;
        ++middleRows;
    }
    float neck = headWidth;
    bool inMiddle = true;
    for (size_t r = widest; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (row.below > kShoulderTopBelowMm &&
            row.width > std::max(kShoulderWidening * neck, kShoulderOverHead * headWidth)) {
            const float fromTop = row.below / kHeadOverShoulderTop;
            const float fromMiddle =
                (row.below - middleSum / middleRows) / kHeadMiddleOverShoulderTop;
            return fromTop > (1 + kHairAgreement) * fromMiddle ? fromMiddle : fromTop;
        }
        neck = std::min(neck, row.width);
        inMiddle = inMiddle && row.width >= kHeadWidthShare * headWidth;
        if (inMiddle && r > widest) {
            middleSum += row.below;
            ++middleRows;
        }
    }
    return std::nullopt;
}

// Whether something nearer than `point` by kOccluderInFrontMm lies just above it in the
// picture.
bool HiddenAbove(const DepthFrame& frame, const Point3& point) {
    const FrameProjection projection(frame);
    const Point3 at = projection.ToProjective(point);
    const int column = static_cast<int>(at.x), row = static_cast<int>(at.y);
    for (int j = std::max(0, row - kOccluderSearch); j < row; ++j) {
        for (int i = std::max(0, column - 2); i <= std::min(frame.width - 1, column + 2); ++i) {
            const uint16_t d = frame.depth_mm[static_cast<size_t>(j) * frame.width + i];
            if (d != 0 && d + kOccluderInFrontMm < point.z) {
                return true;
            }
        }
    }
    return false;
}

// Whether something nearer than the user lies beside its outline on a share of its rows
// (kHiddenRowShare): another body or a thing in front may hide any part of it.
bool NearerBeside(const DepthFrame& frame, const std::vector<uint16_t>& labels,
                  const UserRegion& user) {
    int rows = 0, hidden = 0;
    for (int j = user.top; j <= user.bottom; j += 4) {
        const uint16_t* label = labels.data() + static_cast<size_t>(j) * frame.width;
        const uint16_t* depth = frame.depth_mm + static_cast<size_t>(j) * frame.width;
        int first = user.left, last = user.right;
        while (first <= last && label[first] != user.id) {
            ++first;
        }
        while (last >= first && label[last] != user.id) {
            --last;
        }
        if (first > last) {
            continue;
        }
        ++rows;
        bool near = false;
        for (int k = 1; k <= kOccluderSearch && !near; ++k) {
            for (int i : {first - k, last + k}) {
                if (i >= 0 && i < frame.width && depth[i] != 0 &&
                    depth[i] + kOccluderInFrontMm < depth[i == first - k ? first : last]) {
                    near = true;
                }
            }
        }
        hidden += near ? 1 : 0;
    }
    return rows > 0 && hidden > kBesideRowShare * rows;
}

}  // namespace

bool MeasureBody(const DepthFrame& frame, const std::vector<uint16_t>& labels,
                 const UserRegion& user, std::optional<float> floorY, BodyMeasure& measure) {
    // A head cut by the picture's top edge leaves the stature to the shoulders' height over
    // the floor.
    if (!user.visible || user.touchesLeft || user.touchesRight || (user.touchesTop && !floorY)) {
        return false;
    }
    SampledPoints sampled;
    CollectPoints(frame, labels, user, SampleStep(frame), sampled);
    const std::vector<Point3>& points = sampled.points;
    if (points.size() < 100) {
        return false;
    }
    std::vector<float> heights;
    heights.reserve(points.size());
    for (const Point3& p : points) {
        heights.push_back(p.y);
    }
    float top = TopOf(heights);
    if (user.touchesTop) {
        const auto shoulders = ShoulderTopHeight(sampled);
        if (!shoulders) {
            return false;
        }
        top = std::max(top, *floorY + (*shoulders - *floorY) / kShoulderTopY);
    }
    // A body cut by the lower edge may not stand on the floor (a player seated at a desk):
    // its stature from the head over the shoulders, unless the floor gives about the same.
    const std::optional<float> upperStature =
        user.touchesTop ? std::nullopt : StatureFromHeadAndShoulders(sampled, top);
    // Feet on the floor: the body's lowest points reach down to it (not a desk or a table
    // hiding the legs).
    const float lowest = Percentile(heights, 0.002f);
    const bool onFloor =
        floorY && !user.touchesBottom && lowest < *floorY + kFeetNearFloor * (top - *floorY);
    float bottom;
    if (onFloor) {
        bottom = *floorY;
    } else if (floorY &&
               (user.touchesTop || !upperStature ||
                std::fabs(top - *floorY - *upperStature) < kStandingAgreement * *upperStature)) {
        bottom = *floorY;
    } else if (upperStature) {
        bottom = top - *upperStature;
    } else if (!user.touchesBottom) {
        bottom = lowest;
    } else {
        return false;
    }
    const float stature = top - bottom;
    if (!std::isfinite(stature) || stature < 500 || stature > 2500) {
        return false;
    }
    // The trunk's width at the chest: on every sampled row of the chest band, the run of the
    // user's points around the centre line.
    std::vector<float> xs;
    for (const Point3& p : points) {
        // The chest below the shoulders: the arms hang apart from the trunk there.
        if (p.y > bottom + kChestLow * stature && p.y < bottom + kChestHigh * stature) {
            xs.push_back(p.x);
        }
    }
    if (xs.size() < 20) {
        return false;
    }
    const float centre = Percentile(xs, 0.5f);
    std::sort(xs.begin(), xs.end());
    // Walk out from the centre while the points stay dense; a gap wider than a few pixels
    // ends the trunk (arms hang apart from it).
    const float gap = 0.012f * stature;
    auto centreAt = std::lower_bound(xs.begin(), xs.end(), centre);
    float high = centre, low = centre;
    for (auto it = centreAt; it != xs.end() && *it - high < gap; ++it) {
        high = *it;
    }
    for (auto it = std::make_reverse_iterator(centreAt); it != xs.rend() && low - *it < gap; ++it) {
        low = *it;
    }
    // Arms that hang against the trunk leave no gap: beside it their surface comes nearer
    // again after the trunk's has curved away, and the crease between them ends the trunk.
    float halves[2] = {centre - low, high - centre};
    for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? -1.0f : 1.0f;
        std::vector<std::vector<float>> bins(kCreaseBins);
        for (const Point3& p : points) {
            const float dx = (p.x - centre) * sign;
            if (p.y > bottom + kChestLow * stature && p.y < bottom + kChestHigh * stature &&
                dx >= 0 && dx < halves[side]) {
                bins[std::min(kCreaseBins - 1, static_cast<int>(dx / kCreaseBinMm))].push_back(p.z);
            }
        }
        std::vector<float> depths(kCreaseBins, -1);
        for (int b = 0; b < kCreaseBins; ++b) {
            if (bins[b].size() >= 2) {
                depths[b] = Percentile(bins[b], 0.5f);
            }
        }
        // Two bins in a row nearer by more than the depth's own steps there.
        float deepest = -1e9f, deepestAt = 0;
        for (int b = 0; b + 1 < kCreaseBins; ++b) {
            const float z = depths[b];
            if (z < 0) {
                continue;
            }
            const float crease = kCreaseMm + z * z / kDepthStepPerMm2;
            if (z > deepest) {
                deepest = z;
                deepestAt = (b + 1) * kCreaseBinMm;
            } else if (z < deepest - crease && depths[b + 1] >= 0 &&
                       depths[b + 1] < deepest - crease && deepestAt > kCreaseInner * stature) {
                halves[side] = std::min(halves[side], deepestAt);
                break;
            }
        }
    }
    measure.stature_mm = stature;
    measure.torsoRadius_mm =
        std::clamp((halves[0] + halves[1]) / 2, 0.06f * stature, 0.11f * stature);
    return true;
}

void SkeletonFitter::Set(BodyJoint joint, Point3 position, float confidence) {
    skeleton_[static_cast<int>(joint)] = JointEstimate{position, confidence};
}

void SkeletonFitter::Keep(BodyJoint joint, Point3 fallback) {
    JointEstimate& estimate = skeleton_[static_cast<int>(joint)];
    if (!fitted_) {
        estimate.position = fallback;
    }
    estimate.confidence = std::min(estimate.confidence, kGuess);
}

void SkeletonFitter::KeepArmPose(const Arm& arm, Point3 restingElbow, Point3 restingHand) {
    const ArmPose& pose = armPose_[arm.index];
    const Point3 shoulder = skeleton_[static_cast<int>(arm.shoulder)].position;
    Set(arm.elbow, pose.seen ? shoulder + pose.elbow : restingElbow, kGuess);
    Set(arm.hand, pose.seen ? shoulder + pose.hand : restingHand, kGuess);
}

void SkeletonFitter::Hide() {
    for (JointEstimate& estimate : skeleton_) {
        estimate.confidence = 0;
    }
}

void SkeletonFitter::Fit(const DepthFrame& frame, const std::vector<uint16_t>& labels,
                         const UserRegion& user, std::optional<float> floorY) {
    FitFrame(frame, labels, user, floorY);
    // Whatever the depth held, no joint leaves with a position that is not a number: one that
    // came out so is a guess at its last finite place.
    for (BodyJoint joint : kBodyJoints) {
        JointEstimate& estimate = skeleton_[static_cast<int>(joint)];
        Point3& last = lastFinite_[static_cast<int>(joint)];
        const Point3& p = estimate.position;
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
            std::isfinite(estimate.confidence)) {
            last = p;
            continue;
        }
        const Point3& c = user.centre;
        const bool lastFinite =
            std::isfinite(last.x) && std::isfinite(last.y) && std::isfinite(last.z);
        estimate.position = lastFinite ? last
                            : std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)
                                ? c
                                : Point3{0, 0, 0};
        estimate.confidence =
            std::isfinite(estimate.confidence) ? std::min(estimate.confidence, kGuess) : 0.0f;
    }
}

void SkeletonFitter::FitFrame(const DepthFrame& frame, const std::vector<uint16_t>& labels,
                              const UserRegion& user, std::optional<float> floorY) {
    if (!user.visible) {
        Hide();
        return;
    }
    const float s = body_.stature_mm;
    const float sideSign = frame.mirrored ? -1.0f : 1.0f;  // towards the user's left
    CollectPoints(frame, labels, user, SampleStep(frame), sampled_);
    const std::vector<Point3>& points = sampled_.points;
    if (points.size() < 30) {
        Hide();
        return;
    }
    // The body model hangs from the top of the head where that shows and lies lower than a
    // body standing on the floor would have it (seated, squatting, or no floor in view): the
    // floor it stands on is then where the stature puts it. A head the top edge cuts keeps
    // the last.
    std::optional<float> headTopNow;
    if (!user.touchesTop && !NearerBeside(frame, labels, user)) {
        const float lastCentre =
            fitted_ ? skeleton_[static_cast<int>(BodyJoint::Torso)].position.x : user.centre.x;
        std::vector<float> tops;
        const Point3* highest = nullptr;
        for (const Point3& p : points) {
            if (std::fabs(p.x - lastCentre) < kHeadColumn * s) {
                tops.push_back(p.y);
                if (!highest || p.y > highest->y) {
                    highest = &p;
                }
            }
        }
        // What lies just above a top hidden by something nearer is no top of a head.
        if (tops.size() >= 15 && !HiddenAbove(frame, *highest)) {
            headTopNow = TopOf(tops);
        }
    }
    const bool wasLowered = lowered_;
    seated_ = false;
    lowered_ = false;
    float floor;
    if (headTopNow && floorY && *headTopNow > *floorY + kLoweredBelow * s) {
        floor = *floorY;
    } else if (headTopNow) {
        floor = *headTopNow - s;
        lowered_ = true;
    } else if (wasLowered && modelFloor_) {
        floor = *modelFloor_;
        lowered_ = true;
    } else if (floorY) {
        floor = *floorY;
    } else if (modelFloor_) {
        floor = *modelFloor_;
    } else {
        std::vector<float> ys;
        for (const Point3& p : points) {
            ys.push_back(p.y);
        }
        floor = Percentile(ys, 0.002f);
    }
    modelFloor_ = floor;
    seated_ = lowered_ && floorY;
    auto above = [&](float fraction) { return floor + fraction * s; };

    // The centre line and the trunk's axis depth from the trunk band.
    std::vector<float> xs, zs;
    for (const Point3& p : points) {
        if (p.y > above(0.55f) && p.y < above(0.8f)) {
            xs.push_back(p.x);
        }
    }
    const float r = body_.torsoRadius_mm;
    float centreX = skeleton_[static_cast<int>(BodyJoint::Torso)].position.x;
    float axisZ = skeleton_[static_cast<int>(BodyJoint::Torso)].position.z;
    const bool trunkSeen = xs.size() >= 30;
    if (trunkSeen) {
        const float median = Percentile(xs, 0.5f);
        double sum = 0;
        int count = 0;
        for (const Point3& p : points) {
            if (p.y > above(0.55f) && p.y < above(0.8f) && std::fabs(p.x - median) < 0.09f * s) {
                sum += p.x;
                ++count;
            }
        }
        centreX = count > 0 ? static_cast<float>(sum / count) : median;
        // The axis depth from the chest, where the width was measured: the middle of the
        // strip in front of the axis, arms in front of it left to the nearer values. Arms
        // crossed or held before the chest cover all of it: the belly then shows the trunk,
        // and the farther of the two is the trunk's.
        std::optional<float> bands[2];
        const std::pair<float, float> heights[2] = {{kChestLow, kChestHigh},
                                                    {kBellyLow, kBellyHigh}};
        for (int band = 0; band < 2; ++band) {
            zs.clear();
            for (const Point3& p : points) {
                if (p.y > above(heights[band].first) && p.y < above(heights[band].second) &&
                    std::fabs(p.x - centreX) < 0.5f * r) {
                    zs.push_back(p.z);
                }
            }
            if (zs.size() >= 10) {
                bands[band] = Percentile(zs, 0.6f) + kCylinderStripDepth * r;
            }
        }
        axisZ = bands[0] && bands[1] && *bands[1] - *bands[0] > kArmsBeforeChestMm ? *bands[1]
                : bands[0]                                                         ? *bands[0]
                                                                                   : user.centre.z;
    } else if (!fitted_) {
        centreX = user.centre.x;
        axisZ = user.centre.z;
    }

    hiddenSide_ = trunkSeen ? TrunkHiddenAtASide(frame, labels, user, above, axisZ) : 0;

    // The head: the top of the silhouette above the trunk, hands in front of it left out.
    // The face lies no nearer than the chest does.
    const float headR = kHeadRadius * s;
    const float headNear = axisZ - std::max(headR + 60.0f, r + 20.0f);
    std::vector<float> headYs;
    for (const Point3& p : points) {
        if (p.y > above(kNeckY) && std::fabs(p.x - centreX) < 0.1f * s && p.z >= headNear) {
            headYs.push_back(p.y);
        }
    }
    float headTop = headYs.size() >= 15 ? TopOf(headYs) : 0.0f;
    if (hiddenSide_ != 0 && headTop < above(1.0f - kHeadTooLow)) {
        // Beside something nearer, the top of what shows is a shoulder, not the head.
        headYs.clear();
    }
    if (headYs.size() >= 15) {
        float top = headTop;
        // A head cut by the picture's top edge ends above it: its top is where the stature
        // puts it, and the head's place is inferred.
        std::vector<float> topZs;
        for (const Point3& p : points) {
            if (p.y > top - kHeadCutMarginMm && std::fabs(p.x - centreX) < 0.1f * s &&
                p.z >= headNear) {
                topZs.push_back(p.z);
            }
        }
        const float edgeY =
            FrameProjection(frame).ToWorld(0, user.topEdgeRow, Percentile(topZs, 0.5f)).y;
        const bool cutAbove = user.touchesTop && top > edgeY - kHeadCutMarginMm;
        if (cutAbove) {
            top = std::max(top, above(1.0f));
        }
        const float centreY = top - headR;
        double sumX = 0;
        std::vector<float> headZs;
        for (const Point3& p : points) {
            if (p.y > centreY - headR && p.y <= top + 1 && std::fabs(p.x - centreX) < 0.1f * s &&
                p.z >= headNear) {
                sumX += p.x;
                headZs.push_back(p.z);
            }
        }
        if (headZs.empty()) {
            // The picture's edge cuts above the head's centre: only its top's depth shows.
            const float topZ = topZs.empty() ? axisZ : Percentile(topZs, 0.5f) + headR;
            Set(BodyJoint::Head, {centreX, centreY, topZ}, kGuess);
        } else {
            const float headX = static_cast<float>(sumX / headZs.size());
            const float headZ = Percentile(headZs, 0.5f) + kSphereDiscDepth * headR;
            Set(BodyJoint::Head, {headX, centreY, headZ}, cutAbove ? kLikely : kSure);
        }
    } else if (trunkSeen) {
        // No head shows (above the picture's top, or hidden): the body model places it over
        // the trunk, which follows the body where a last place would stay behind.
        Set(BodyJoint::Head, {centreX, above(1.0f) - headR, axisZ}, kGuess);
    } else {
        Keep(BodyJoint::Head, {centreX, above(1.0f) - headR, axisZ});
    }
    // A trunk partly hidden behind something nearer shows off its centre; the head above it
    // (seen whole) then gives the centre line.
    const bool headSeen =
        skeleton_[static_cast<int>(BodyJoint::Head)].confidence >= kLikely && headYs.size() >= 15;
    // So does one that the picture's side cuts: the trunk band's middle then lies off the
    // body's towards the picture.
    const bool cutAtSide = user.touchesLeft || user.touchesRight;
    if ((hiddenSide_ != 0 || cutAtSide) && headSeen &&
        skeleton_[static_cast<int>(BodyJoint::Head)].confidence >= kSure) {
        centreX = skeleton_[static_cast<int>(BodyJoint::Head)].position.x;
    } else if (hiddenSide_ != 0) {
        // Nor does the head show: the outline of the side in view, at the shoulders (the arm
        // hanging beside them), lies a shoulder's span and an arm's width from the centre.
        std::vector<float> outline;
        for (const Point3& p : points) {
            if (p.y > above(kShoulderY - 0.04f) && p.y < above(kShoulderY)) {
                outline.push_back(-static_cast<float>(hiddenSide_) * p.x);
            }
        }
        if (outline.size() >= 10) {
            const float edge = -static_cast<float>(hiddenSide_) * Percentile(outline, 0.98f);
            centreX = edge + static_cast<float>(hiddenSide_) * (kShoulderSpan + kArmOutline) * s;
        }
        // The head hidden with that side: above the centre line, likelier than its last place.
        if (headYs.size() < 15) {
            Set(BodyJoint::Head, {centreX, above(0.935f), axisZ}, kGuess);
        }
    }
    if (!trunkSeen && !headSeen) {
        // Neither trunk nor head shows (the user stands almost wholly behind something): what
        // shows cannot place the skeleton.
        Hide();
        return;
    }
    const float trunkConfidence = trunkSeen ? kSure : kGuess;
    const Point3 torso{centreX, above(kTorsoY), axisZ};
    Set(BodyJoint::Torso, torso, trunkConfidence);
    // Shoulders and hips lie on the line across the body, turned as the shoulders show.
    // The line gives the facing only up to a half turn: of the facings it allows, the body
    // is taken to face the one nearest to its last, so that a turn followed through the
    // profile ends with the back to the sensor, the sides swapped.
    if (trunkSeen && hiddenSide_ == 0) {
        // A turn of 30 degrees or more is measured better by how narrow the shoulders look
        // (their line's slope comes out too flat on a body far turned), a small one by the
        // slope; the width alone cannot tell the turn's way.
        const auto slope = ShoulderSlope(centreX, axisZ, above);
        // Seen turned by an angle, the shoulders' line shows foreshortened by its cosine;
        // their rounds do not. How wide they look facing the sensor is learned while they do.
        const auto half = ShoulderHalfWidth(centreX, above);
        std::optional<float> narrowed;
        const float round = kShoulderRound * s;
        if (half && frontalHalf_mm_ > round) {
            const float foreshortened =
                std::clamp((*half - round) / (frontalHalf_mm_ - round), 0.0f, 1.0f);
            narrowed = std::acos(foreshortened) * kDegreesPerRadian;
        }
        std::vector<float> facings;
        // A body followed into a turn whose shoulders look narrow is side on: their slope
        // then shows little (their points are few and near the centre line). Else shoulders
        // that look narrow with a slope that shows no turn are as often partly hidden.
        const bool turned =
            std::min(AngleBetween(yaw_deg_, 0), AngleBetween(yaw_deg_, 180)) >= kSlopeTurnDeg;
        const bool sideOn = turned && narrowed && *narrowed >= kSlopeTurnDeg;
        const float measured = slope ? std::atan(sideSign * *slope) * kDegreesPerRadian : 0.0f;
        if (slope && half && std::fabs(measured) < kFacingDeg &&
            AngleBetween(yaw_deg_, 0) < kFacingDeg) {
            frontalHalf_mm_ = frontalHalf_mm_ > 0
                                  ? frontalHalf_mm_ + kFrontalGain * (*half - frontalHalf_mm_)
                                  : *half;
        }
        if (slope && std::fabs(measured) >= kSlopeTurnDeg && narrowed) {
            const float way = measured > 0 ? 1.0f : -1.0f;
            const float turn = std::max(std::fabs(measured), *narrowed);
            facings = {way * turn, way * (turn - 180.0f)};
        } else if (sideOn) {
            facings = {*narrowed, -*narrowed, 180.0f - *narrowed, *narrowed - 180.0f};
        } else if (slope) {
            facings = {measured, measured - 180.0f, measured + 180.0f};
        }
        if (!facings.empty()) {
            if (!fitted_) {
                // First seen: facing the sensor rather than turned away.
                yaw_deg_ = facings[0];
            } else {
                // Followed with its rate of turn, so that a brisk turn is not lost at the
                // profile, where the way round is unclear.
                const float predicted = Wrapped(yaw_deg_ + yawRate_);
                float nearest = facings[0];
                for (float other : facings) {
                    if (AngleBetween(other, predicted) < AngleBetween(nearest, predicted)) {
                        nearest = other;
                    }
                }
                const float updated =
                    Wrapped(predicted + kSlopeGain * Wrapped(nearest - predicted));
                yawRate_ += kTurnRateGain * (Wrapped(updated - yaw_deg_) - yawRate_);
                yaw_deg_ = updated;
            }
        }
    }
    const float facingAway = std::fabs(yaw_deg_) > 90.0f ? -1.0f : 1.0f;
    slope_ = std::clamp(sideSign * std::tan(yaw_deg_ / kDegreesPerRadian), -kSteepestSlope,
                        kSteepestSlope);
    // From here on, towards the user's left as the body faces.
    const float bodySide = sideSign * facingAway;
    const float across = 1.0f / std::sqrt(1.0f + slope_ * slope_);
    auto onLine = [&](float span, float y) {
        const float dx = bodySide * span * s * across;
        return Point3{centreX + dx, y, axisZ + slope_ * dx};
    };
    Set(BodyJoint::LeftShoulder, onLine(kShoulderSpan, above(kShoulderY)), trunkConfidence);
    Set(BodyJoint::RightShoulder, onLine(-kShoulderSpan, above(kShoulderY)), trunkConfidence);
    Set(BodyJoint::LeftHip, onLine(kHipSpan, above(kHipY)), trunkConfidence);
    Set(BodyJoint::RightHip, onLine(-kHipSpan, above(kHipY)), trunkConfidence);
    {
        // Hips below all that shows (the picture's lower edge or a desk cuts the body above
        // them) are where the model puts them, a guess.
        float lowest = 1e9f;
        for (const Point3& p : points) {
            lowest = std::min(lowest, p.y);
        }
        if (lowest > above(kHipY) - kHipBelowShown * s) {
            for (BodyJoint hip : {BodyJoint::LeftHip, BodyJoint::RightHip}) {
                JointEstimate& estimate = skeleton_[static_cast<int>(hip)];
                estimate.confidence = std::min(estimate.confidence, kGuess);
            }
        }
    }

    const Point3 head = skeleton_[static_cast<int>(BodyJoint::Head)].position;
    Set(BodyJoint::Neck, {(head.x + centreX) / 2, above(kNeckY), (head.z + axisZ) / 2},
        std::min(trunkConfidence, skeleton_[static_cast<int>(BodyJoint::Head)].confidence));

    // What is neither trunk, head nor legs belongs to the arms.
    armMember_.assign(points.size(), 0);
    bodyMember_.assign(points.size(), 0);
    trunkPoints_.clear();
    std::vector<Point3>& legPoints = legPoints_;
    legPoints.clear();
    for (size_t k = 0; k < points.size(); ++k) {
        const Point3& p = points[k];
        const float dx = std::fabs(p.x - centreX);
        // The thighs of a body lower than standing on the floor may reach forward at the
        // hips' height (seated).
        if (p.y < above(0.3f) || (p.y < above(kHipY - 0.05f) && dx < 0.125f * s) ||
            (seated_ && p.y < above(kHipY + kSeatedThighs))) {
            legPoints.push_back(p);
            bodyMember_[k] = 1;
            continue;
        }
        if (p.y > above(kNeckY - 0.01f) && dx < 0.1f * s && p.z >= headNear) {
            continue;  // head
        }
        if (p.y >= above(kHipY - 0.05f) && p.y <= above(kNeckY) && dx < r + 0.02f * s) {
            const float surface = axisZ - std::sqrt(std::max(0.0f, r * r - dx * dx));
            if (p.z >= surface - 70.0f) {
                trunkPoints_.push_back(p);
                bodyMember_[k] = 1;
                continue;
            }
        }
        armMember_[k] = 1;
    }
    // A lowered body's feet still stand on the floor; its knees, bent as the model cannot
    // tell, are guesses.
    FitLegs(legPoints, lowered_ && floorY ? *floorY : floor, centreX, axisZ, bodySide,
            user.touchesBottom);
    if (lowered_) {
        for (BodyJoint knee : {BodyJoint::LeftKnee, BodyJoint::RightKnee}) {
            JointEstimate& estimate = skeleton_[static_cast<int>(knee)];
            estimate.confidence = std::min(estimate.confidence, kGuess);
        }
    }
    const Arm arms[2] = {
        {BodyJoint::LeftShoulder, BodyJoint::LeftElbow, BodyJoint::LeftHand, 0},
        {BodyJoint::RightShoulder, BodyJoint::RightElbow, BodyJoint::RightHand, 1}};
    for (const Arm& arm : arms) {
        FitArm(arm, user.touchesLeft ? user.left : -1, user.touchesRight ? user.right : frame.width,
               user.touchesBottom ? user.bottom : frame.height,
               arm.index == 0 ? bodySide : -bodySide);
        // A pose measured this frame is the one a hidden arm keeps.
        const JointEstimate& shoulder = skeleton_[static_cast<int>(arm.shoulder)];
        const JointEstimate& elbow = skeleton_[static_cast<int>(arm.elbow)];
        const JointEstimate& hand = skeleton_[static_cast<int>(arm.hand)];
        ArmPose& pose = armPose_[arm.index];
        if (hand.confidence >= kLikely && elbow.confidence >= kLikely) {
            const Point3 elbowNow = elbow.position - shoulder.position;
            const Point3 handNow = hand.position - shoulder.position;
            if (pose.steadyFrames > 0 && Length(handNow - pose.recentHand) < kSteadyHandMm) {
                ++pose.steadyFrames;
            } else {
                pose.recentElbow = elbowNow;
                pose.recentHand = handNow;
                pose.steadyFrames = 1;
            }
            if (pose.steadyFrames >= kSteadyFrames) {
                pose.elbow = pose.recentElbow;
                pose.hand = pose.recentHand;
                pose.seen = true;
            }
        }
    }
    // Turned far from the sensor, the sides rest on the facing followed through the turn and
    // the far side hides behind the near one: every joint of a side is a guess.
    const float turn = std::fabs(yaw_deg_);
    if (turn > kSideOnFromDeg) {
        for (BodyJoint joint : kBodyJoints) {
            if (joint != BodyJoint::Head && joint != BodyJoint::Neck && joint != BodyJoint::Torso) {
                JointEstimate& estimate = skeleton_[static_cast<int>(joint)];
                estimate.confidence = std::min(estimate.confidence, kTurnedAway);
            }
        }
    }
    fitted_ = true;
}

std::optional<float> SkeletonFitter::ShoulderSlope(float centreX, float axisZ,
                                                   const std::function<float(float)>& above) const {
    // The shoulders reach out past the chest on either side; across a turned body their
    // surface runs nearer on one side and farther on the other. A straight line through
    // those points (depth against the offset from the centre line) has the slope of the
    // line through the shoulder joints. Arms before the body and what lies behind it are
    // left out.
    const float s = body_.stature_mm, r = body_.torsoRadius_mm;
    const float low = above(kShoulderY - 0.03f), high = above(kShoulderY + 0.02f);
    double n[2] = {0, 0}, sumX = 0, sumZ = 0, sumXX = 0, sumXZ = 0;
    for (const Point3& p : sampled_.points) {
        const float dx = p.x - centreX;
        if (p.y < low || p.y > high || std::fabs(dx) < kSlopeInner * r ||
            std::fabs(dx) > kSlopeOuter * s || p.z < axisZ - r - kWellInFrontMm ||
            p.z > axisZ + kSlopeBehind * s) {
            continue;
        }
        n[dx > 0 ? 1 : 0] += 1;
        sumX += dx;
        sumZ += p.z;
        sumXX += static_cast<double>(dx) * dx;
        sumXZ += static_cast<double>(dx) * p.z;
    }
    const double count = n[0] + n[1];
    if (n[0] < kSlopeSidePoints || n[1] < kSlopeSidePoints) {
        return std::nullopt;
    }
    const double spread = sumXX - sumX * sumX / count;
    if (spread <= 1e-3) {
        return std::nullopt;
    }
    const double slope = (sumXZ - sumX * sumZ / count) / spread;
    return std::clamp(static_cast<float>(slope), -kSteepestSlope, kSteepestSlope);
}

std::optional<float> SkeletonFitter::ShoulderHalfWidth(
    float centreX, const std::function<float(float)>& above) const {
    // The narrower side counts: an arm held out widens one side only.
    const float low = above(kShoulderY - 0.01f), high = above(kShoulderY + 0.01f);
    std::vector<float> sides[2];
    for (const Point3& p : sampled_.points) {
        if (p.y >= low && p.y <= high) {
            const float dx = p.x - centreX;
            sides[dx > 0 ? 1 : 0].push_back(std::fabs(dx));
        }
    }
    if (sides[0].size() < 3 || sides[1].size() < 3) {
        return std::nullopt;
    }
    return std::min(Percentile(sides[0], 0.98f), Percentile(sides[1], 0.98f));
}

int SkeletonFitter::TrunkHiddenAtASide(const DepthFrame& frame, const std::vector<uint16_t>& labels,
                                       const UserRegion& user,
                                       const std::function<float(float)>& above,
                                       float axisZ) const {
    // Rows of the trunk band whose outermost user pixel on a side has a nearer surface next to
    // it: something in front hides that side.
    const FrameProjection projection(frame);
    const int top = std::clamp(static_cast<int>(projection.ToProjective({0, above(0.8f), axisZ}).y),
                               0, frame.height - 1);
    const int bottom = std::clamp(
        static_cast<int>(projection.ToProjective({0, above(0.55f), axisZ}).y), 0, frame.height - 1);
    int rows = 0, hidden[2] = {0, 0};
    for (int j = std::max(top, user.top); j <= std::min(bottom, user.bottom); j += 2) {
        const uint16_t* label = labels.data() + static_cast<size_t>(j) * frame.width;
        const uint16_t* depth = frame.depth_mm + static_cast<size_t>(j) * frame.width;
        int first = user.left, last = user.right;
        while (first <= last && label[first] != user.id) {
            ++first;
        }
        while (last >= first && label[last] != user.id) {
            --last;
        }
        if (first > last) {
            continue;
        }
        ++rows;
        const int edges[2][2] = {{first, -1}, {last, 1}};
        for (int side = 0; side < 2; ++side) {
            const auto [edge, step] = edges[side];
            for (int k = 1; k <= kOccluderSearch; ++k) {
                const int i = edge + k * step;
                if (i < 0 || i >= frame.width) {
                    break;
                }
                if (depth[i] != 0 && depth[i] + kOccluderInFrontMm < depth[edge]) {
                    ++hidden[side];
                    break;
                }
            }
        }
    }
    if (rows == 0 || std::max(hidden[0], hidden[1]) < kHiddenRowShare * rows) {
        return 0;
    }
    return hidden[0] > hidden[1] ? -1 : 1;
}

bool SkeletonFitter::BesideBody(int32_t point) const {
    const int w = sampled_.gridWidth, h = sampled_.gridHeight;
    const int column = sampled_.cells[point] % w, row = sampled_.cells[point] / w;
    const int reach = kBodyBorderCells;
    for (int r = std::max(0, row - reach); r <= std::min(h - 1, row + reach); ++r) {
        for (int c = std::max(0, column - reach); c <= std::min(w - 1, column + reach); ++c) {
            const int32_t q = sampled_.grid[static_cast<size_t>(r) * w + c];
            if (q >= 0 && bodyMember_[q]) {
                return true;
            }
        }
    }
    return false;
}

void SkeletonFitter::FitArm(const Arm& arm, int leftEdge, int rightEdge, int bottomEdge,
                            float sideSign) {
    const float s = body_.stature_mm;
    const std::vector<Point3>& points = sampled_.points;
    const Point3 shoulder = skeleton_[static_cast<int>(arm.shoulder)].position;
    const Point3 torso = skeleton_[static_cast<int>(BodyJoint::Torso)].position;
    const float centreX = torso.x;
    // The arm's points: those on its own side of the centre line, across the body as it is
    // turned (a hand thrust forward from a turned body crosses the centre line of the
    // picture, not the body's). Paths along the arm keep off the border of trunk and legs,
    // else they would run down the flanks to the hips.
    std::vector<int32_t> own;
    ownMember_.assign(points.size(), 0);
    for (size_t k = 0; k < points.size(); ++k) {
        const float across = (points[k].x - centreX) + slope_ * (points[k].z - torso.z);
        if (armMember_[k] && across * sideSign > 0) {
            own.push_back(static_cast<int32_t>(k));
            ownMember_[k] = !BesideBody(static_cast<int32_t>(k));
        }
    }
    const Point3 restingHand{shoulder.x + sideSign * 0.035f * s, shoulder.y - 0.345f * s,
                             shoulder.z};
    const Point3 restingElbow{shoulder.x + sideSign * 0.025f * s, shoulder.y - 0.186f * s,
                              shoulder.z};
    auto keepArm = [&]() { KeepArmPose(arm, restingElbow, restingHand); };
    if (own.size() < 8) {
        keepArm();
        return;
    }
    if (hiddenSide_ != 0 && hiddenSide_ == (sideSign > 0 ? 1 : -1)) {
        // Its side of the trunk is hidden: what shows there is not the arm.
        keepArm();
        return;
    }
    // How far each point lies from the shoulder along the arm: paths start at the arm's
    // points around the shoulder. A part of the arm parted from it by a jump in depth (a hand
    // held out towards the sensor) is not reached; if it lies well in front of the trunk, its
    // straight distance stands in. Other points not reached belong to no arm.
    distance_.assign(points.size(), -1.0f);
    int32_t nearest = -1;
    for (int32_t k : own) {
        if (!ownMember_[k]) {
            continue;
        }
        const float d = Length(points[k] - shoulder);
        if (d < kShoulderSeedShare * s) {
            distance_[k] = d;
        }
        if (nearest < 0 || d < Length(points[nearest] - shoulder)) {
            nearest = k;
        }
    }
    if (nearest >= 0) {
        distance_[nearest] = Length(points[nearest] - shoulder);
    }
    SurfaceDistances(sampled_, ownMember_, kSurfaceStepMm, distance_);
    const float trunkFront = torso.z - body_.torsoRadius_mm;
    std::vector<uint8_t>& parted = parted_;
    parted.assign(points.size(), 0);
    for (int32_t k : own) {
        if (distance_[k] < 0 && trunkFront - points[k].z > kWellInFrontMm) {
            distance_[k] = Length(points[k] - shoulder);
            parted[k] = 1;
        }
    }
    auto onArm = [&](int32_t k) { return distance_[k] >= 0; };

    // The hand is the arm's far end along it, among the points the arm can reach. A hand held
    // towards the sensor is nearer to the shoulder than a hand hanging may be, so what lies
    // well in front of the trunk counts farther by as much.
    const float reachable = (kUpperArm + kForearm + kHandRadius) * s;
    auto score = [&](int32_t k) {
        return distance_[k] + std::max(0.0f, trunkFront - points[k].z - kWellInFrontMm);
    };
    float farthest = -1;
    for (int32_t k : own) {
        if (onArm(k) && Length(points[k] - shoulder) <= reachable) {
            farthest = std::max(farthest, score(k));
        }
    }
    if (farthest < 0) {
        keepArm();
        return;
    }
    Point3 end{0, 0, 0};
    int count = 0;
    bool cutByEdge = false, cutAbove = false, cutBelow = false;
    for (int32_t k : own) {
        if (onArm(k) && Length(points[k] - shoulder) <= reachable &&
            score(k) >= farthest - 0.025f * s) {
            end = end + points[k];
            ++count;
            const int column = sampled_.Column(k);
            cutByEdge = cutByEdge || column < leftEdge + sampled_.step ||
                        column > rightEdge - sampled_.step;
            const int row = sampled_.top + (sampled_.cells[k] / sampled_.gridWidth) * sampled_.step;
            cutAbove = cutAbove || row < sampled_.step;
            cutBelow = cutBelow || row > bottomEdge - sampled_.step;
        }
    }
    end = end * (1.0f / count);
    const float handR = kHandRadius * s;
    const Point3 direction = Normalised(end - shoulder);
    Point3 hand = end - direction * (0.55f * handR);
    hand.z += 0.4f * handR * (1.0f - std::fabs(direction.z));
    const float reach = (kUpperArm + kForearm) * s;
    bool sideOut = false;
    if (Length(hand - shoulder) > reach) {
        hand = shoulder + Normalised(hand - shoulder) * reach;
    } else if (cutByEdge && Length(end - shoulder) < kUpperArm * s) {
        // The picture's side cuts the arm before its elbow: what shows of it (the shoulder's
        // round) gives no way, and an arm cut so near the shoulder is held out sideways.
        hand = shoulder + Point3{sideSign * reach, 0, 0};
        sideOut = true;
    } else if (cutByEdge) {
        // The arm runs out of the picture: the hand lies beyond, the arm taken as straight.
        hand = shoulder + direction * reach;
    }
    // An arm that runs on into the trunk's surface ends there only as far as the picture
    // can tell: the hand lies against the body or in front of it, hidden among its points.
    int trunkNear = 0;
    const float touching = handR + kTouchingMm;
    for (const Point3& p : trunkPoints_) {
        trunkNear += Length(p - end) < touching ? 1 : 0;
    }
    // Or on the thighs of a seated body (beside a standing one's legs it hangs in view).
    if (seated_) {
        for (const Point3& p : legPoints_) {
            trunkNear += Length(p - end) < touching ? 1 : 0;
        }
    }
    // An arm that shows no longer along it than an upper arm and a half forearm ends where
    // the rest of it hides (behind the back, against the head, behind the elbow): what shows
    // of its end may be the elbow.
    // A hand parted from the arm in front of the body is one held out.
    float alongEnd = 0;
    bool heldOut = false;
    for (int32_t k : own) {
        if (onArm(k) && Length(points[k] - shoulder) <= reachable &&
            score(k) >= farthest - 0.025f * s) {
            alongEnd = std::max(alongEnd, distance_[k]);
            heldOut = heldOut || parted[k];
        }
    }
    // So does one whose end, no nearer than the trunk's front, lies as near the shoulder:
    // an arm bent behind the back shows down to the elbow.
    // An end that stands out beside the shoulder is no elbow bent behind the back or hand
    // against the head: the arm's surface path folds at a bent elbow and comes out short.
    const float shortReach = (kUpperArm + kShortForearm * kForearm) * s;
    const float endOut = sideSign * ((end.x - shoulder.x) + slope_ * (end.z - shoulder.z));
    const bool shortArm =
        !heldOut && endOut <= kShortArmOutShare * s &&
        (alongEnd < shortReach || (Length(end - shoulder) < shortReach && end.z > trunkFront));
    // The arm runs down out of the picture's bottom edge (hands at a desk below the picture,
    // arms hanging beside a body near the sensor): the hand lies beyond, the arm taken as
    // straight through what shows of it; a guess, the picture shows nothing of it. An end
    // within half a forearm of the arm's reach is the hand's own.
    const bool outBelow = cutBelow && !cutByEdge && !heldOut && direction.y < -kArmDown &&
                          Length(end - shoulder) < reach - kShortForearm * kForearm * s;
    if (outBelow) {
        hand = shoulder + Normalised(end - shoulder) * reach;
    }
    Set(arm.hand, hand,
        sideOut || outBelow                                        ? kGuess
        : trunkNear >= kTouchingPoints || (shortArm && !cutByEdge) ? kHidden
        : cutByEdge                                                ? kLikely
        : count >= 3                                               ? kSure
                                                                   : kLikely);

    // The elbow: where the upper arm's length from the shoulder meets the arm's points.
    const float upper = kUpperArm * s, forearm = kForearm * s;
    Point3 sum{0, 0, 0};
    int support = 0;
    for (int32_t k : own) {
        if (onArm(k) && std::fabs(distance_[k] - upper) < 0.035f * s &&
            Length(points[k] - hand) > 0.06f * s) {
            sum = sum + points[k];
            ++support;
        }
    }
    if (support >= 3) {
        Point3 elbow = sum * (1.0f / support);
        elbow.z += kArmRadius * s * 0.8f;
        Set(arm.elbow, elbow, kLikely);
        if (cutAbove && !cutByEdge) {
            // The forearm runs out of the picture's top edge: the hand lies a forearm's
            // length from the elbow, on the way the forearm points.
            const Point3 reached = elbow + Normalised(end - elbow) * forearm;
            if (reached.y > hand.y) {
                Set(arm.hand, reached, kLikely);
            }
        } else if (outBelow && Length(end - elbow) > kForearmShownShare * s) {
            // Out of the bottom edge past the elbow: on the way the forearm points.
            Set(arm.hand, elbow + Normalised(end - elbow) * forearm, kGuess);
        }
        return;
    }
    // Else bend the arm between shoulder and hand, the elbow outwards and down.
    const Point3 along = hand - shoulder;
    const float distance = std::max(Length(along), 1.0f);
    const float a = std::clamp(
        (distance * distance + upper * upper - forearm * forearm) / (2 * distance), 0.0f, upper);
    const float bend = std::sqrt(std::max(0.0f, upper * upper - a * a));
    const Point3 axis = along * (1.0f / distance);
    Point3 outward{sideSign * 0.5f, -1.0f, 0.0f};
    outward = Normalised(outward - axis * Dot(outward, axis));
    Set(arm.elbow, shoulder + axis * a + outward * bend, kBentElbow);
}

void SkeletonFitter::FitLegs(const std::vector<Point3>& points, float floorY, float centreX,
                             float axisZ, float sideSign, bool cutBelow) {
    const float s = body_.stature_mm;
    struct Side {
        BodyJoint knee, foot;
        float sign;
    };
    const Side sides[2] = {{BodyJoint::LeftKnee, BodyJoint::LeftFoot, sideSign},
                           {BodyJoint::RightKnee, BodyJoint::RightFoot, -sideSign}};
    // Two clusters in the floor plane, for each band: the lower legs near the floor and the
    // knees. They start where the legs were, or below the hips.
    auto cluster = [&](float low, float high, BodyJoint leftJoint, BodyJoint rightJoint,
                       std::array<std::vector<Point3>, 2>& members) {
        Point3 seeds[2];
        const BodyJoint joints[2] = {leftJoint, rightJoint};
        for (int k = 0; k < 2; ++k) {
            const JointEstimate& last = skeleton_[static_cast<int>(joints[k])];
            seeds[k] = fitted_ && last.confidence >= 0.5f
                           ? last.position
                           : Point3{centreX + sides[k].sign * 0.065f * s, 0, axisZ};
        }
        for (int round = 0; round < 3; ++round) {
            members[0].clear();
            members[1].clear();
            for (const Point3& p : points) {
                if (p.y < floorY + low || p.y >= floorY + high) {
                    continue;
                }
                const float d0 = (p.x - seeds[0].x) * (p.x - seeds[0].x) +
                                 (p.z - seeds[0].z) * (p.z - seeds[0].z);
                const float d1 = (p.x - seeds[1].x) * (p.x - seeds[1].x) +
                                 (p.z - seeds[1].z) * (p.z - seeds[1].z);
                members[d0 <= d1 ? 0 : 1].push_back(p);
            }
            for (int k = 0; k < 2; ++k) {
                if (members[k].empty()) {
                    continue;
                }
                Point3 mean{0, 0, 0};
                for (const Point3& p : members[k]) {
                    mean = mean + p;
                }
                seeds[k] = mean * (1.0f / members[k].size());
            }
        }
        // Clusters that follow the legs from frame to frame swap when the legs pass each other
        // in a stride; the left one lies on the body's left of the line across it.
        if (!members[0].empty() && !members[1].empty()) {
            const float across = 1.0f / std::sqrt(1.0f + slope_ * slope_);
            auto leftward = [&](Point3 p) {
                return sides[0].sign * ((p.x - centreX) + slope_ * (p.z - axisZ)) * across;
            };
            if (leftward(seeds[1]) - leftward(seeds[0]) > kLegsApartMm) {
                std::swap(members[0], members[1]);
                std::swap(seeds[0], seeds[1]);
            }
            // Both on one leg: the other is hidden (behind something nearer). The one shown
            // is the leg on its side of the centre line.
            if (std::hypot(seeds[0].x - seeds[1].x, seeds[0].z - seeds[1].z) < kOneLegMm) {
                const int shown = leftward((seeds[0] + seeds[1]) * 0.5f) > 0 ? 0 : 1;
                members[shown].insert(members[shown].end(), members[1 - shown].begin(),
                                      members[1 - shown].end());
                members[1 - shown].clear();
            }
        }
    };
    std::array<std::vector<Point3>, 2> feet, knees;
    cluster(0, 0.12f * s, BodyJoint::LeftFoot, BodyJoint::RightFoot, feet);
    cluster((kKneeY - 0.05f) * s, (kKneeY + 0.05f) * s, BodyJoint::LeftKnee, BodyJoint::RightKnee,
            knees);
    const float legR = kLegRadius * s;
    for (int k = 0; k < 2; ++k) {
        const Point3 hip =
            skeleton_[static_cast<int>(k == 0 ? BodyJoint::LeftHip : BodyJoint::RightHip)].position;
        if (knees[k].size() >= 6) {
            double x = 0;
            std::vector<float> zs;
            for (const Point3& p : knees[k]) {
                x += p.x;
                zs.push_back(p.z);
            }
            Set(sides[k].knee,
                {static_cast<float>(x / knees[k].size()), floorY + kKneeY * s,
                 Percentile(zs, 0.5f) + kCylinderStripDepth * 0.8f * legR},
                kLikely);
        } else {
            // Not seen: below its hip.
            Set(sides[k].knee, {hip.x, floorY + kKneeY * s, hip.z}, kGuess);
        }
        if (feet[k].size() >= 6) {
            double x = 0;
            float lowest = 1e9f;
            std::vector<float> zs;
            for (const Point3& p : feet[k]) {
                x += p.x;
                lowest = std::min(lowest, p.y);
                if (p.y > floorY + 0.06f * s) {
                    zs.push_back(p.z);  // the shin above the shoe
                }
            }
            if (zs.empty()) {
                for (const Point3& p : feet[k]) {
                    zs.push_back(p.z);
                }
            }
            // Feet below the picture's lower edge stand on the floor.
            const float sole = cutBelow ? floorY : lowest;
            Set(sides[k].foot,
                {static_cast<float>(x / feet[k].size()), sole + kAnkleAboveSole * s,
                 Percentile(zs, 0.5f) + kCylinderStripDepth * 0.85f * legR},
                kLikely);
        } else {
            Set(sides[k].foot, {hip.x, floorY + kAnkleAboveSole * s, hip.z}, kGuess);
        }
    }
}

}  // namespace tracker
