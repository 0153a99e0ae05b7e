#pragma once
// Timing shared by the benchmarks: the calling thread's own CPU clock, so that time spent
// waiting for a core on a loaded machine counts for neither side of a comparison, and the
// fastest repetition, the steadiest figure on a shared machine.

#include <algorithm>
#include <ctime>
#include <vector>

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// For ComputeStatistics("min", Fastest) with --benchmark_repetitions.
inline double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}
