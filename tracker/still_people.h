#pragma once
// Someone who stands still in view while the background is learned becomes part of it, and
// would stay there until they move away. This looks for such people in the learned
// background: regions standing on the floor in front of what lies behind them, of a
// person's size and build (a head narrower than the shoulders below it, centred over them),
// and guesses what they hide from what shows beside them along each row. Putting that guess
// into the background makes them foreground again, and so users.

#include <cstdint>
#include <vector>

#include "tracker/background_model.h"
#include "tracker/depth_frame.h"

namespace tracker {

// Looks for people in the background map `background` (the frame's size and projection) of a
// room whose floor lies at height `floorY`. Returns how many it found; `behind` (sized as the
// map) gets for each of their pixels the guessed depth behind them, and 0 elsewhere. Whole in
// the picture means clear of the edges of `valid` (the map's own edges without it).
int FindStillPeople(const DepthFrame& geometry, const std::vector<uint16_t>& background,
                    float floorY, std::vector<uint16_t>& behind, const ValidArea* valid = nullptr);

}  // namespace tracker
