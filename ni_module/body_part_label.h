#pragma once
// The part of a body a pixel shows: what the scene renderer labels and the tracker's body-parts
// forest learns and answers. Left and right are the body's own sides; hair counts as the head,
// clothes as the part they cover. The numbers are stored in forest files and scene frames.

#include <cstdint>

namespace ni_module {

enum class BodyPartLabel : uint8_t {
    None = 0,
    Head,
    Neck,
    Trunk,
    LeftUpperArm,
    RightUpperArm,
    LeftForearm,
    RightForearm,
    LeftHand,
    RightHand,
    LeftThigh,
    RightThigh,
    LeftShin,
    RightShin,
    LeftFoot,
    RightFoot,
};
inline constexpr int kBodyPartLabelCount = 16;  // None included

}  // namespace ni_module
