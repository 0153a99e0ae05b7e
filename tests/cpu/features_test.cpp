#include "cpu/features.h"

#include <gtest/gtest.h>

namespace {

TEST(CpuFeatures, TheCapLimitsWhatRunsAndComesBack) {
    const cpu::Tier before = cpu::TierCap();
    {
        cpu::ScopedTierCap portable(cpu::Tier::Portable);
        EXPECT_TRUE(cpu::Uses(cpu::Tier::Portable));
        EXPECT_FALSE(cpu::Uses(cpu::Tier::Sse2));
        EXPECT_FALSE(cpu::Uses(cpu::Tier::Avx2));
    }
    EXPECT_EQ(cpu::TierCap(), before);
    cpu::ScopedTierCap all(cpu::Tier::Avx2);
    EXPECT_EQ(cpu::Uses(cpu::Tier::Avx2), cpu::MachineTier() == cpu::Tier::Avx2);
}

TEST(CpuFeatures, TiersToTestStartPortableAndStayOnTheMachine) {
    const auto tiers = cpu::TiersToTest();
    ASSERT_FALSE(tiers.empty());
    EXPECT_EQ(tiers.front(), cpu::Tier::Portable);
    for (cpu::Tier tier : tiers)
        EXPECT_LE(tier, cpu::MachineTier()) << cpu::TierName(tier);
}

}  // namespace
