#include "ni_module/body_joint.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using ni_module::BodyJoint;

TEST(BodyJointTable, SlotsAndNumbersLeadBackToTheSameJoint) {
    std::set<int> numbers;
    for (int slot = 0; slot < ni_module::kBodyJointCount; ++slot) {
        const BodyJoint joint = ni_module::kBodyJoints[slot];
        const int number = static_cast<int>(joint);
        EXPECT_EQ(ni_module::JointSlot(joint), slot);
        EXPECT_EQ(ni_module::JointFromNumber(number), joint);
        EXPECT_TRUE(ni_module::IsBodyJoint(number));
        EXPECT_GT(number, 0);
        EXPECT_LT(number, ni_module::kJointNumberLimit);
        numbers.insert(number);
    }
    EXPECT_EQ(numbers.size(), static_cast<size_t>(ni_module::kBodyJointCount));
}

TEST(BodyJointTable, NumbersOfJointsNotModelledAreNone) {
    // OpenNI's waist, collars, wrists, fingertips and ankles, and numbers outside its range.
    for (int number : {-1, 0, 4, 5, 8, 10, 11, 14, 16, 19, 23, 25, 1000}) {
        EXPECT_FALSE(ni_module::JointFromNumber(number).has_value()) << number;
        EXPECT_FALSE(ni_module::IsBodyJoint(number)) << number;
    }
    EXPECT_EQ(ni_module::JointSlot(static_cast<BodyJoint>(4)), -1);
}

}  // namespace
