#pragma once
// Tests of exact outputs run once per vector tier the machine has (cpu::TiersToTest()), each
// under that tier's cap, so that every fast path of the scene is held to the same bytes as the
// portable code.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cpu/features.h"

namespace scene_test {

class OnEveryTier : public ::testing::TestWithParam<cpu::Tier> {
protected:
    void SetUp() override { cap_.emplace(GetParam()); }
    void TearDown() override { cap_.reset(); }

private:
    std::optional<cpu::ScopedTierCap> cap_;
};

inline std::string TierTestName(const ::testing::TestParamInfo<cpu::Tier>& info) {
    return cpu::TierName(info.param);
}

}  // namespace scene_test
