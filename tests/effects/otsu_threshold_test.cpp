#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "effects/auto_threshold.h"

namespace {

using Histogram = std::array<int, 256>;

int Threshold(const Histogram& histogram, int samples) {
    int result[9] = {};
    OtsuThreshold(result, histogram.data(), samples);
    return result[7];
}

int SampleCount(const Histogram& histogram) {
    int n = 0;
    for (int count : histogram) {
        n += count;
    }
    return n;
}

// The dynamic programme written out as described: every cumulative entry summed afresh, both
// class counts tabled in full, the choice variable kept over all ends.
int ReferenceOtsu(const Histogram& histogram, int nSamples) {
    std::vector<int> h(257, 0);
    for (int t = 1; t <= 256; ++t) {
        h[t] = histogram[t - 1];
    }
    std::vector<double> P(257, 0.0);
    std::vector<double> M(257, 0.0);
    for (int i = 0; i <= 256; ++i) {
        double p = 0.0;
        double m = 0.0;
        for (int t = 0; t <= i; ++t) {
            p += static_cast<double>(h[t]) / nSamples;
            m += static_cast<double>(t) * h[t] / nSamples;
        }
        P[i] = p;
        M[i] = m;
    }
    auto value = [&](int a, int b) {
        const double dP = P[b] - P[a];
        if (dP == 0.0) {
            return 0.0;
        }
        const double mu = (M[b] - M[a]) / dP;
        return mu * (dP * mu);
    };
    std::vector<double> V1(257), V2(257, 0.0);
    std::vector<int> T2(257, 0);
    for (int j = 0; j <= 256; ++j) {
        V1[j] = value(0, j);
    }
    int arg = 0;
    for (int j = 1; j <= 256; ++j) {
        double best = 0.0;
        for (int i = 0; i < j; ++i) {
            const double g = value(i, j) + V1[i];
            if (g > best) {
                best = g;
                arg = i;
            }
        }
        V2[j] = best;
        T2[j] = arg;
    }
    return T2[256] - 1;
}

// Otsu's method by exhaustion, exactly in integers: the threshold t (levels 0..t below) with
// the largest between-class variance, n * n * variance = (n * s0 - s * n0)^2 / (n0 * n1), the
// smaller threshold on a tie; -1 when no split beats the empty lower class.
int BruteForceOtsu(const Histogram& histogram) {
    __int128 n = 0;
    __int128 s = 0;
    for (int g = 0; g < 256; ++g) {
        n += histogram[g];
        s += static_cast<__int128>(g) * histogram[g];
    }
    int bestThreshold = -1;
    __int128 bestNumerator = 0;
    __int128 bestDenominator = 1;
    __int128 n0 = 0;
    __int128 s0 = 0;
    for (int t = 0; t < 255; ++t) {
        n0 += histogram[t];
        s0 += static_cast<__int128>(t) * histogram[t];
        const __int128 n1 = n - n0;
        if (n0 == 0 || n1 == 0) {
            continue;
        }
        const __int128 d = n * s0 - s * n0;
        const __int128 numerator = d * d;
        const __int128 denominator = n0 * n1;
        if (numerator * bestDenominator > bestNumerator * denominator) {
            bestNumerator = numerator;
            bestDenominator = denominator;
            bestThreshold = t;
        }
    }
    return bestThreshold;
}

TEST(OtsuThreshold, FillsTheLastThreeEntriesOfTheRecord) {
    Histogram histogram{};
    histogram[10] = 5;
    histogram[200] = 7;
    int result[9];
    for (int& entry : result) {
        entry = 77;
    }
    OtsuThreshold(result, histogram.data(), 12);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(result[i], 77) << i;
    }
    EXPECT_EQ(result[6], 0);
    EXPECT_EQ(result[7], 10);
    EXPECT_EQ(result[8], 255);
}

TEST(OtsuThreshold, PicturesOfOneOrTwoLevels) {
    struct Case {
        std::vector<std::pair<int, int>> levels;  // grey level, count
        int threshold;
    };
    const Case cases[] = {
        {{{0, 76800}}, -1},
        {{{37, 12}}, -1},
        {{{255, 3}}, -1},
        {{{10, 1}, {200, 1}}, 10},
        {{{10, 500}, {200, 3}}, 10},
        {{{10, 3}, {200, 500}}, 10},
        {{{0, 40}, {1, 40}}, 0},
        {{{254, 1}, {255, 1}}, 254},
        {{}, -1},
    };
    for (const Case& c : cases) {
        Histogram histogram{};
        for (const auto& [level, count] : c.levels) {
            histogram[level] = count;
        }
        EXPECT_EQ(Threshold(histogram, SampleCount(histogram)), c.threshold)
            << "case with " << c.levels.size() << " levels, first "
            << (c.levels.empty() ? -1 : c.levels[0].first);
    }
}

// An empty gap between two clusters: every boundary inside it gives the same value, and the
// first one wins, so the threshold is the top of the lower cluster.
TEST(OtsuThreshold, TwoClustersSplitAtTheTopOfTheLowerOne) {
    Histogram histogram{};
    for (int g = 20; g <= 40; ++g) {
        histogram[g] = 100 + g;
    }
    for (int g = 150; g <= 190; ++g) {
        histogram[g] = 300 - g;
    }
    EXPECT_EQ(Threshold(histogram, SampleCount(histogram)), 40);
    EXPECT_EQ(BruteForceOtsu(histogram), 40);
}

TEST(OtsuThreshold, AgreesWithOtsusMethodOnRandomHistograms) {
    std::mt19937 random(29);
    for (int trial = 0; trial < 300; ++trial) {
        Histogram histogram{};
        // Sparse and dense histograms, small and frame-sized counts.
        const int levels = 1 + static_cast<int>(random() % 256);
        const int most = trial % 2 ? 10 : 3000;
        std::uniform_int_distribution<int> level(0, 255);
        std::uniform_int_distribution<int> count(1, most);
        for (int k = 0; k < levels; ++k) {
            histogram[level(random)] += count(random);
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        EXPECT_EQ(Threshold(histogram, SampleCount(histogram)), BruteForceOtsu(histogram));
    }
}

TEST(OtsuThreshold, SameResultAsTheFullProgrammeOnAnyInput) {
    std::mt19937 random(31);
    for (int trial = 0; trial < 400; ++trial) {
        Histogram histogram{};
        const int levels = 1 + static_cast<int>(random() % (trial % 3 ? 6 : 256));
        std::uniform_int_distribution<int> level(0, 255);
        // Negative counts and sample counts that do not match the histogram are outside what
        // a frame gives, yet the result must still be the programme's.
        std::uniform_int_distribution<int> count(trial % 4 ? -6 : 0, trial % 5 ? 6 : 100000);
        for (int k = 0; k < levels; ++k) {
            histogram[level(random)] += count(random);
        }
        const int sum = SampleCount(histogram);
        const int samples[] = {sum, sum + 1, 1, -3, 0, 307200};
        const int n = samples[trial % 6];
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", samples " << n);
        EXPECT_EQ(Threshold(histogram, n), ReferenceOtsu(histogram, n));
    }
}

// No boundary improves on the whole range here, so the choice made for a shorter range, end
// 115 at boundary 28, is what the record gets.
TEST(OtsuThreshold, ChoiceCarriesOverFromAShorterRange) {
    Histogram histogram{};
    histogram[27] = -3;
    histogram[92] = 2;
    histogram[115] = -3;
    EXPECT_EQ(ReferenceOtsu(histogram, 2), 27);
    EXPECT_EQ(Threshold(histogram, 2), 27);
}

// Three levels placed symmetrically, the outer two equally often: splitting below or above the
// middle level is an exact tie, which the programme's rounding decides, not always towards the
// smaller threshold.
TEST(OtsuThreshold, ExactTiesFollowTheProgrammesArithmetic) {
    struct Case {
        int low, middle, high, outerCount, middleCount, threshold;
    };
    const Case cases[] = {
        {30, 49, 68, 25, 10, 30},
        {45, 52, 59, 4, 40, 45},
        {204, 205, 206, 34, 29, 205},
        {154, 163, 172, 42, 29, 163},
    };
    for (const Case& c : cases) {
        Histogram histogram{};
        histogram[c.low] = c.outerCount;
        histogram[c.middle] = c.middleCount;
        histogram[c.high] = c.outerCount;
        const int n = SampleCount(histogram);
        EXPECT_EQ(ReferenceOtsu(histogram, n), c.threshold) << c.middle;
        EXPECT_EQ(Threshold(histogram, n), c.threshold) << c.middle;
    }
}

TEST(OtsuThreshold, NoSamplesGiveMinusOne) {
    Histogram histogram{};
    EXPECT_EQ(Threshold(histogram, 0), -1);
    histogram[50] = 4;
    EXPECT_EQ(Threshold(histogram, 0), -1);
}

}  // namespace
