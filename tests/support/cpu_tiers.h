#pragma once
// Tests of a fast path run each case on every vector tier this machine has (cpu::TiersToTest(),
// the portable one first), each under a cap that allows its tier and none above, the tier's
// name in the test's name:
//
//   class DiffEffectTest : public TierTest {};
//   INSTANTIATE_TEST_SUITE_P(Tiers, DiffEffectTest, testing::ValuesIn(cpu::TiersToTest()),
//                            TierTestName);
//
// or, for a table of cases, TierTable<Case> with OnEveryTier(cases) and TierCaseName<Case>:
//
//   class Layout : public TierTable<Case> {};
//   TEST_P(Layout, ...) { const Case& c = Param(); ... }
//   INSTANTIATE_TEST_SUITE_P(Tiers, Layout, OnEveryTier<Case>(testing::Values(Case{...}, ...)),
//                            TierCaseName<Case>);
//
// A fixture of its own takes the tier as a mixin, instantiated as TierTest is:
//
//   class PaintingOnTier : public Painting, public TierParam {};

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "cpu/features.h"

namespace cpu {

// The tier by its name in the listing of the tests.
inline void PrintTo(Tier tier, std::ostream* out) {
    *out << TierName(tier);
}

}  // namespace cpu

class TierTest : public testing::TestWithParam<cpu::Tier> {
    cpu::ScopedTierCap cap_{GetParam()};
};

inline std::string TierTestName(const testing::TestParamInfo<cpu::Tier>& info) {
    return cpu::TierName(info.param);
}

// The tier of a fixture that has a base of its own. Listed after that base, its cap is set once
// the base is constructed, before SetUp, and lifted after TearDown, when the fixture goes.
class TierParam : public testing::WithParamInterface<cpu::Tier> {
    cpu::ScopedTierCap cap_{GetParam()};
};

template <typename Case>
class TierTable : public testing::TestWithParam<std::tuple<cpu::Tier, Case>> {
    cpu::ScopedTierCap cap_{std::get<0>(this->GetParam())};

protected:
    const Case& Param() const { return std::get<1>(this->GetParam()); }
};

template <typename Case>
auto OnEveryTier(testing::internal::ParamGenerator<Case> cases) {
    return testing::Combine(testing::ValuesIn(cpu::TiersToTest()), cases);
}

// The tier's name and the case's: its own `name` where it has one, else CaseName(case), found
// beside the case's type.
template <typename Case>
std::string TierCaseName(const testing::TestParamInfo<std::tuple<cpu::Tier, Case>>& info) {
    const std::string tier = cpu::TierName(std::get<0>(info.param));
    if constexpr (requires { std::get<1>(info.param).name; }) {
        return tier + "_" + std::get<1>(info.param).name;
    } else {
        return tier + "_" + CaseName(std::get<1>(info.param));
    }
}
