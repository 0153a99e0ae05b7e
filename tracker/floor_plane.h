#pragma once
// The floor under the users, from the background: the height of the lowest level surface
// that fills a good share of the lower part of the picture. The sensor is taken to stand
// level (its y axis up), as the program's users set it up on a shelf or a stand.

#include <cstdint>
#include <optional>
#include <vector>

#include "tracker/depth_frame.h"

namespace tracker {

// The floor's height (real-world y, millimetres) seen in the background map `background`
// (the frame's size and projection), or nothing when no floor shows.
std::optional<float> FindFloorHeight(const DepthFrame& frame,
                                     const std::vector<uint16_t>& background);

}  // namespace tracker
