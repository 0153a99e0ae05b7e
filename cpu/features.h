#pragma once
// Which vector code may run: the processor's features, asked once, capped by one switch.
//
// Every fast path keeps a portable body that gives the same result; the vector bodies are
// chosen here, never by asking the processor directly. Two things cap the tier in use:
//   - the environment variable SALTIRO_CPU, read once: "portable" (or "none") runs only the
//     portable bodies, "sse2", "ssse3" and "avx2" allow up to that tier; anything else is
//     ignored. This is how a machine without the newer instructions can be reproduced, and how
//     the test command runs the whole suite on the portable code.
//   - cpu::SetTierCap(), which tests call to run a kernel once on every tier the machine has.
// The cap is read on every call of a fast path (a relaxed atomic load), so a test may change it
// between calls; code that picks a body once and keeps it would miss the change.
//
// Header-only: each shared object that includes it keeps its own copy of the cap, read from the
// same environment.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cpu {

// In order: a tier includes the ones before it.
enum class Tier : int { Portable = 0, Sse2 = 1, Ssse3 = 2, Avx2 = 3 };

inline const char* TierName(Tier tier) {
    switch (tier) {
        case Tier::Portable:
            return "portable";
        case Tier::Sse2:
            return "sse2";
        case Tier::Ssse3:
            return "ssse3";
        case Tier::Avx2:
            return "avx2";
    }
    return "?";
}

// The highest tier this processor runs, whatever the cap.
inline Tier MachineTier() {
    static const Tier tier = [] {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2"))
            return Tier::Avx2;
        if (__builtin_cpu_supports("ssse3"))
            return Tier::Ssse3;
        if (__builtin_cpu_supports("sse2"))
            return Tier::Sse2;
#endif
        return Tier::Portable;
    }();
    return tier;
}

namespace detail {

inline Tier CapFromEnvironment() {
    const char* value = std::getenv("SALTIRO_CPU");
    if (value == nullptr)
        return Tier::Avx2;
    if (std::strcmp(value, "portable") == 0 || std::strcmp(value, "none") == 0)
        return Tier::Portable;
    if (std::strcmp(value, "sse2") == 0)
        return Tier::Sse2;
    if (std::strcmp(value, "ssse3") == 0)
        return Tier::Ssse3;
    return Tier::Avx2;
}

inline std::atomic<int>& Cap() {
    static std::atomic<int> cap{static_cast<int>(CapFromEnvironment())};
    return cap;
}

}  // namespace detail

// The cap in force: SALTIRO_CPU's, or the last one set.
inline Tier TierCap() {
    return static_cast<Tier>(detail::Cap().load(std::memory_order_relaxed));
}

inline void SetTierCap(Tier cap) {
    detail::Cap().store(static_cast<int>(cap), std::memory_order_relaxed);
}

// Whether a body written for `tier` may run now: the processor has it and the cap allows it.
inline bool Uses(Tier tier) {
    return tier <= MachineTier() && tier <= TierCap();
}

// The tiers a test should run a kernel on: the portable one and each the machine has up to the
// cap from the environment (so a run with SALTIRO_CPU=portable exercises only portable bodies).
inline std::vector<Tier> TiersToTest() {
    std::vector<Tier> tiers;
    const int top = static_cast<int>(MachineTier());
    const int cap = static_cast<int>(detail::CapFromEnvironment());
    for (int t = 0; t <= top && t <= cap; ++t)
        tiers.push_back(static_cast<Tier>(t));
    return tiers;
}

// Sets the cap for a scope and puts the previous one back.
class ScopedTierCap {
public:
    explicit ScopedTierCap(Tier cap) : previous_(TierCap()) { SetTierCap(cap); }
    ~ScopedTierCap() { SetTierCap(previous_); }
    ScopedTierCap(const ScopedTierCap&) = delete;
    ScopedTierCap& operator=(const ScopedTierCap&) = delete;

private:
    Tier previous_;
};

}  // namespace cpu
