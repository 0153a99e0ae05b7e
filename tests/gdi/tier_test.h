#pragma once
// Tests of code with vector bodies, run once on every tier this machine has (cpu::TiersToTest:
// the portable code, and each instruction set up to the cap of SALTIRO_CPU), each under a
// cpu::ScopedTierCap for the whole test, the tier's name in the test's name.
//
//   class Copies : public tier_test::OnEveryTier {};
//   TEST_P(Copies, ...) { ... }
//   SALTIRO_ON_EVERY_TIER(Copies);
//
// and for a table of cases, each on every tier:
//
//   class Layout : public tier_test::CaseOnEveryTier<Case> {};
//   TEST_P(Layout, ...) { const Case& c = Param(); ... }
//   SALTIRO_CASES_ON_EVERY_TIER(Layout, ::testing::Values(Case{...}, ...));
//
// A case is named by its `name` member.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "cpu/features.h"

namespace cpu {
// For gtest's messages about a parameter.
inline void PrintTo(Tier tier, std::ostream* os) {
    *os << TierName(tier);
}
}  // namespace cpu

namespace tier_test {

// The cap of a test's tier, set while the fixture lives.
class TierCap {
protected:
    explicit TierCap(cpu::Tier tier) : m_cap(tier) {}

private:
    cpu::ScopedTierCap m_cap;
};

class OnEveryTier : public ::testing::TestWithParam<cpu::Tier>, private TierCap {
protected:
    OnEveryTier() : TierCap(GetParam()) {}
};

template <typename Case>
class CaseOnEveryTier : public ::testing::TestWithParam<std::tuple<Case, cpu::Tier>>,
                        private TierCap {
protected:
    CaseOnEveryTier() : TierCap(std::get<1>(this->GetParam())) {}
    const Case& Param() const { return std::get<0>(this->GetParam()); }
};

// The same for a fixture of its own: class Painting : public Fixture, public tier_test::Tier {}.
class Tier : public ::testing::WithParamInterface<cpu::Tier>, private TierCap {
protected:
    Tier() : TierCap(GetParam()) {}
};

inline std::string TierTestName(const ::testing::TestParamInfo<cpu::Tier>& info) {
    return cpu::TierName(info.param);
}

template <typename Case>
std::string CaseTierTestName(const ::testing::TestParamInfo<std::tuple<Case, cpu::Tier>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + cpu::TierName(std::get<1>(info.param));
}

}  // namespace tier_test

#define SALTIRO_ON_EVERY_TIER(suite)                                                \
    INSTANTIATE_TEST_SUITE_P(Tiers, suite, ::testing::ValuesIn(cpu::TiersToTest()), \
                             tier_test::TierTestName)

#define SALTIRO_CASES_ON_EVERY_TIER(suite, cases)                                                \
    INSTANTIATE_TEST_SUITE_P(Tiers, suite,                                                       \
                             ::testing::Combine(cases, ::testing::ValuesIn(cpu::TiersToTest())), \
                             [](const auto& info) { return tier_test::CaseTierTestName(info); })
