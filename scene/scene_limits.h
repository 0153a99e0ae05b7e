#pragma once
// How large a scene may be. A scene file is outside input: every list, repetition and nesting
// it can ask for is bounded here, so that the largest legal scene stays a few megabytes in
// memory and a frame of it renders in milliseconds. scene/README.md lists the same limits.

#include <cstddef>
#include <cstdint>

namespace scene {

inline constexpr size_t kMaxSceneFileBytes = 1024 * 1024;
// Objects and lists inside each other; a scene needs 6.
inline constexpr int kMaxNesting = 32;
// A real sensor tracks a handful of people.
inline constexpr size_t kMaxUsers = 16;
// Entries of each list: a user's timeline, a user's low_confidence, the faults.
inline constexpr size_t kMaxListEntries = 1000;
// Each box is tested at every pixel of every frame.
inline constexpr size_t kMaxBoxes = 64;
// Repetitions of one thrust or wave.
inline constexpr int kMaxCycles = 1000;
// The pose keyframes all timelines of a scene expand to (walks take one per stride).
inline constexpr int64_t kMaxPoseKeys = 50'000;

}  // namespace scene
