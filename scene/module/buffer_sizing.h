#pragma once
// Sizes a node's map buffer for `mode` without moving it when it can: OpenNI keeps the data
// pointer of the last update, so the buffer is reserved for the largest mode once and only
// its used part changes.

#include <XnTypes.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace scene_module {

template <typename T>
void SizeMapBuffer(std::vector<T>& buffer, const XnMapOutputMode& mode,
                   const std::vector<XnMapOutputMode>& supported, size_t valuesPerPixel) {
    size_t largest = static_cast<size_t>(mode.nXRes) * mode.nYRes;
    for (const XnMapOutputMode& m : supported) {
        largest = std::max(largest, static_cast<size_t>(m.nXRes) * m.nYRes);
    }
    buffer.reserve(largest * valuesPerPixel);
    buffer.assign(static_cast<size_t>(mode.nXRes) * mode.nYRes * valuesPerPixel, T{});
}

}  // namespace scene_module
