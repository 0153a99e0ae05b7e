/*
 * Fills a fixed five-entry array with one sensor query per joint; an uncertain joint still takes
 * its slot, so callers index by JointSetEntry and test confidence themselves.
 */
#include "games/joint_set.h"

JointSet ReadJointSet(JointSource& sensor, UserId nUserId) {
    JointSet aJoints;
    aJoints[JOINT_SET_RIGHT_HAND] = sensor.GetSkeletonJointPosition(nUserId, JOINT_RIGHT_HAND);
    aJoints[JOINT_SET_LEFT_HAND] = sensor.GetSkeletonJointPosition(nUserId, JOINT_LEFT_HAND);
    aJoints[JOINT_SET_HEAD] = sensor.GetSkeletonJointPosition(nUserId, JOINT_HEAD);
    aJoints[JOINT_SET_LEFT_SHOULDER] =
        sensor.GetSkeletonJointPosition(nUserId, JOINT_LEFT_SHOULDER);
    aJoints[JOINT_SET_RIGHT_SHOULDER] =
        sensor.GetSkeletonJointPosition(nUserId, JOINT_RIGHT_SHOULDER);
    return aJoints;
}
