/*
 * Holds the constant data for drawing a tracked user as line segments: the joint pairs to connect
 * and the pen colours. The limb drawing walks the pairs and looks the colour up by user id, so a
 * user's limbs all share one colour.
 */
#pragma once
// The skeleton's limbs (joint pairs, drawn in this order) and the users' limb colours: user id
// mod 15 picks the colour.

#include "platform/runtime/win_types.h"
#include "sensor/sensor_source.h"

struct Limb {
    SkeletonJoint eFrom;
    SkeletonJoint eTo;
};

inline constexpr Limb LIMBS[] = {
    {JOINT_HEAD, JOINT_NECK},
    {JOINT_NECK, JOINT_LEFT_SHOULDER},
    {JOINT_LEFT_SHOULDER, JOINT_LEFT_ELBOW},
    {JOINT_LEFT_ELBOW, JOINT_LEFT_HAND},
    {JOINT_NECK, JOINT_RIGHT_SHOULDER},
    {JOINT_RIGHT_SHOULDER, JOINT_RIGHT_ELBOW},
    {JOINT_RIGHT_ELBOW, JOINT_RIGHT_HAND},
    {JOINT_LEFT_SHOULDER, JOINT_TORSO},
    {JOINT_RIGHT_SHOULDER, JOINT_TORSO},
    {JOINT_TORSO, JOINT_LEFT_HIP},
    {JOINT_LEFT_HIP, JOINT_LEFT_KNEE},
    {JOINT_LEFT_KNEE, JOINT_LEFT_FOOT},
    {JOINT_TORSO, JOINT_RIGHT_HIP},
    {JOINT_RIGHT_HIP, JOINT_RIGHT_KNEE},
    {JOINT_RIGHT_KNEE, JOINT_RIGHT_FOOT},
    {JOINT_LEFT_HIP, JOINT_RIGHT_HIP},
};

// Users 1 and 16 share entry 1, as 16 mod 15 is 1. Entries 2 and 6 are equal too, so one colour
// can stand for several users.
inline constexpr COLORREF LIMB_COLORS[] = {
    RGB(0, 0, 255),  RGB(0, 120, 120), RGB(0, 255, 0),    RGB(120, 0, 80),  RGB(0, 60, 120),
    RGB(0, 120, 80), RGB(0, 255, 0),   RGB(60, 60, 120),  RGB(60, 60, 20),  RGB(60, 60, 80),
    RGB(60, 40, 80), RGB(60, 80, 120), RGB(60, 120, 120), RGB(60, 60, 120), RGB(60, 60, 60),
};
inline constexpr unsigned LIMB_COLOR_COUNT = sizeof(LIMB_COLORS) / sizeof(LIMB_COLORS[0]);
