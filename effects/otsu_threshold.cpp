#include <array>

#include "effects/auto_threshold.h"

namespace {

constexpr int kGreyLevels = 256;
// Index t of the tables stands for grey level t - 1; index 0 is the empty start.
constexpr int kEnd = kGreyLevels;
using Table = std::array<double, kEnd + 1>;

struct Moments {
    Table P{};  // P[i]: share of the samples below grey level i
    Table M{};  // M[i]: their first moment, in grey level + 1
};

// Each term is divided by the sample count on its own and the terms are added from index 0
// upwards. Every entry is the previous one plus the next term, which is bit for bit the sum
// taken afresh from index 0 in the same order.
Moments CumulativeMoments(const int* pHistogram, int nSamples) {
    std::array<int, kEnd + 1> shifted{};
    for (int t = 1; t <= kEnd; ++t) {
        shifted[t] = pHistogram[t - 1];
    }
    Moments moments;
    double p = 0.0;
    double m = 0.0;
    for (int t = 0; t <= kEnd; ++t) {
        p += static_cast<double>(shifted[t]) / nSamples;
        m += static_cast<double>(t) * shifted[t] / nSamples;
        moments.P[t] = p;
        moments.M[t] = m;
    }
    return moments;
}

// The criterion of the class of indices (a, b]: its squared moment over its share.
double ClassValue(const Moments& moments, int a, int b) {
    const double dP = moments.P[b] - moments.P[a];
    if (dP == 0.0) {
        return 0.0;
    }
    const double mu = (moments.M[b] - moments.M[a]) / dP;
    return mu * (dP * mu);
}

// The dynamic programme's choice for the range (0, j] in two classes: the boundary i at which
// the best value last strictly improved, trying i upwards from 0, or -1 when no boundary gives
// a value above 0.
int LastImprovingBoundary(const Moments& moments, const Table& oneClass, int j) {
    double best = 0.0;
    int arg = -1;
    for (int i = 0; i < j; ++i) {
        const double g = ClassValue(moments, i, j) + oneClass[i];
        if (g > best) {
            best = g;
            arg = i;
        }
    }
    return arg;
}

}  // namespace

void OtsuThreshold(int* pResult, const int* pHistogram, int nSamples) {
    const Moments moments = CumulativeMoments(pHistogram, nSamples);
    Table oneClass{};
    for (int j = 0; j <= kEnd; ++j) {
        oneClass[j] = ClassValue(moments, 0, j);
    }
    // Only the choice for the whole range is read. The programme keeps one choice variable over
    // all ends, starting at 0, so that choice is the last improvement of the highest end that
    // saw one; for any histogram with a sample that is the whole range itself.
    int boundary = -1;
    for (int j = kEnd; j >= 1 && boundary < 0; --j) {
        boundary = LastImprovingBoundary(moments, oneClass, j);
    }
    if (boundary < 0) {
        boundary = 0;
    }
    // The lower class is the index range (0, boundary]: grey levels 0 to boundary - 1.
    pResult[6] = 0;
    pResult[7] = boundary - 1;
    pResult[8] = kGreyLevels - 1;
}
