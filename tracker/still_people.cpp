#include "tracker/still_people.h"

#include <algorithm>
#include <cmath>

#include "tracker/depth_regions.h"

namespace tracker {
namespace {

// Background this high above the floor or higher may be part of someone standing on it.
constexpr float kAboveFloorMm = 80.0f;
// A person: feet this near the floor, this tall, this wide (arms hanging or held out a bit).
constexpr float kFeetMm = 300.0f;
constexpr float kLowestMm = 1000.0f, kTallestMm = 2300.0f;
constexpr float kNarrowestMm = 250.0f, kWidestShare = 0.9f;  // of the stature
constexpr float kLeastAreaMm2 = 0.15e6f, kMostAreaMm2 = 1.5e6f;
// The head band and the shoulder band below it, in shares of the stature from the top; the
// head's width at most this share of the shoulders', and centred over them.
constexpr float kHeadTop = 0.02f, kHeadBottom = 0.11f;
constexpr float kShoulderTop = 0.19f, kShoulderBottom = 0.26f;
constexpr float kHeadShare = 0.6f, kHeadOffCentre = 0.08f;
// Most of the outline beside a person lies farther away (what they stand in front of).
constexpr float kInFrontShare = 0.8f;
// How far along a row to look for a depth beside a region (noise leaves holes at edges).
constexpr int kBesideSearch = 4;

struct Extent {
    float low = 1e9f, high = -1e9f;
    void Add(float v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool empty() const { return high < low; }
    float width() const { return high - low; }
    float middle() const { return (low + high) / 2; }
};

struct Candidate {
    int pixels = 0;
    float area_mm2 = 0;
    int left = 1 << 30, right = -1, top = -1;
    // Cut by an edge of the part of the map that carries depth: at a side or the bottom, and
    // by the top (a head the top edge cuts, of someone standing near; the build below still
    // needs a head narrower than the shoulders in the rows under the cut).
    bool cut = false, cutTop = false;
    Extent x, y;
};

// The nearest depth beside column i of the row, stepping by `step`, or 0.
int Beside(const uint16_t* row, int width, int i, int step) {
    for (int k = 1; k <= kBesideSearch; ++k) {
        const int at = i + k * step;
        if (at < 0 || at >= width) {
            return 0;
        }
        if (row[at] != 0) {
            return row[at];
        }
    }
    return 0;
}

}  // namespace

int FindStillPeople(const DepthFrame& geometry, const std::vector<uint16_t>& background,
                    float floorY, std::vector<uint16_t>& behind, const ValidArea* valid) {
    const int w = geometry.width, h = geometry.height;
    const size_t pixels = static_cast<size_t>(w) * h;
    behind.assign(pixels, 0);
    if (background.size() != pixels || w <= 0) {
        return 0;
    }
    const FrameProjection projection(geometry);
    std::vector<uint8_t> mask(pixels);
    for (int j = 0; j < h; ++j) {
        const float rayY = projection.ToWorld(0, j, 1.0f).y;
        for (int i = 0; i < w; ++i) {
            const size_t p = static_cast<size_t>(j) * w + i;
            mask[p] = background[p] != 0 && rayY * background[p] > floorY + kAboveFloorMm;
        }
    }
    DepthRegions regions;
    regions.Find(background.data(), mask.data(), w, h);

    const bool edges = valid && valid->width() == w && valid->height() == h;
    std::vector<Candidate> candidates(static_cast<size_t>(regions.regionCount()));
    for (const DepthRun& run : regions.runs()) {
        Candidate& c = candidates[run.region];
        if (edges) {
            c.cut |= valid->OnLeft(run.first, run.row) || valid->OnRight(run.last, run.row);
            const bool nearTop = run.row <= valid->lowestTop() + ValidArea::kEdgePixels;
            for (int i = run.first; nearTop && i <= run.last && !c.cutTop; ++i) {
                c.cutTop = valid->OnTop(i, run.row);
            }
        }
        if (c.top < 0) {
            c.top = run.row;
        }
        c.pixels += run.last - run.first + 1;
        c.left = std::min(c.left, run.first);
        c.right = std::max(c.right, run.last);
        const uint16_t* row = background.data() + static_cast<size_t>(run.row) * w;
        for (int i = run.first; i <= run.last; ++i) {
            const Point3 p = projection.ToWorld(i, run.row, row[i]);
            c.x.Add(p.x);
            c.y.Add(p.y);
            c.area_mm2 += projection.PixelArea(row[i]);
        }
    }
    auto plausible = [&](const Candidate& c) {
        const float stature = c.y.high - floorY;
        return !c.cut && c.top > 0 && c.left > 0 && c.right < w - 1 &&
               c.area_mm2 >= kLeastAreaMm2 && c.area_mm2 <= kMostAreaMm2 &&
               c.y.low - floorY < kFeetMm && stature >= kLowestMm && stature <= kTallestMm &&
               c.x.width() >= kNarrowestMm && c.x.width() <= kWidestShare * stature;
    };

    // The runs of each plausible region, in scan order.
    std::vector<std::vector<const DepthRun*>> regionRuns(candidates.size());
    for (const DepthRun& run : regions.runs()) {
        if (plausible(candidates[run.region])) {
            regionRuns[run.region].push_back(&run);
        }
    }

    int found = 0;
    for (size_t region = 0; region < candidates.size(); ++region) {
        const Candidate& c = candidates[region];
        if (regionRuns[region].empty()) {
            continue;
        }
        // The build: head and shoulder widths. And the outline: what lies beside each row.
        const float stature = c.y.high - floorY;
        Extent headX, shoulderX;
        int outline = 0, farther = 0;
        std::vector<std::pair<int, int>> rows(static_cast<size_t>(h), {w, -1});
        for (const DepthRun* run : regionRuns[region]) {
            const uint16_t* row = background.data() + static_cast<size_t>(run->row) * w;
            for (int i = run->first; i <= run->last; ++i) {
                const Point3 p = projection.ToWorld(i, run->row, row[i]);
                const float down = (c.y.high - p.y) / stature;
                if (down >= kHeadTop && down <= kHeadBottom) {
                    headX.Add(p.x);
                } else if (down >= kShoulderTop && down <= kShoulderBottom) {
                    shoulderX.Add(p.x);
                }
            }
            auto& extent = rows[run->row];
            extent.first = std::min(extent.first, run->first);
            extent.second = std::max(extent.second, run->last);
        }
        for (int j = 0; j < h; ++j) {
            const auto [first, last] = rows[j];
            if (last < 0) {
                continue;
            }
            const uint16_t* row = background.data() + static_cast<size_t>(j) * w;
            const int sides[2][2] = {{first, Beside(row, w, first, -1)},
                                     {last, Beside(row, w, last, 1)}};
            for (const auto& [edge, beside] : sides) {
                if (beside != 0) {
                    ++outline;
                    farther += beside - row[edge] > ContinuityMargin(row[edge]) ? 1 : 0;
                }
            }
        }
        if (headX.empty() || shoulderX.empty() || outline == 0 ||
            headX.width() > kHeadShare * shoulderX.width() ||
            std::fabs(headX.middle() - shoulderX.middle()) > kHeadOffCentre * stature ||
            farther < kInFrontShare * outline) {
            continue;
        }

        // What they hide: along each row, from what shows on either side of them (a row
        // with nothing farther beside it takes the row above's).
        ++found;
        int left = 0, right = 0, guessedRow = -1;
        for (const DepthRun* run : regionRuns[region]) {
            const int j = run->row;
            const auto [first, last] = rows[j];
            const uint16_t* row = background.data() + static_cast<size_t>(j) * w;
            if (guessedRow != j) {
                guessedRow = j;
                auto farBeside = [&](int edge, int step) {
                    const int beside = Beside(row, w, edge, step);
                    return beside - row[edge] > ContinuityMargin(row[edge]) ? beside : 0;
                };
                const int rowLeft = farBeside(first, -1), rowRight = farBeside(last, 1);
                if (rowLeft != 0 || rowRight != 0) {
                    left = rowLeft != 0 ? rowLeft : rowRight;
                    right = rowRight != 0 ? rowRight : rowLeft;
                }
            }
            if (left == 0) {
                continue;
            }
            for (int i = run->first; i <= run->last; ++i) {
                const float t =
                    last > first ? static_cast<float>(i - first) / (last - first) : 0.5f;
                const int guess = static_cast<int>(left + t * (right - left) + 0.5f);
                const size_t p = static_cast<size_t>(j) * w + i;
                // Clearly behind them, and a depth the map can hold.
                const int nearest = background[p] + 2 * ContinuityMargin(background[p]);
                behind[p] = static_cast<uint16_t>(std::min(std::max(guess, nearest), 0xfffe));
            }
        }
    }
    return found;
}

}  // namespace tracker
