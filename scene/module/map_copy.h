#pragma once
// Copies a map of width x height pixels of `channels` values each, turned left to right when
// `mirror` is set.

#include <algorithm>
#include <cstddef>

namespace scene_module {

template <typename T>
void CopyMap(const T* source, T* target, int width, int height, int channels, bool mirror) {
    const size_t row = static_cast<size_t>(width) * channels;
    if (!mirror) {
        std::copy(source, source + row * height, target);
        return;
    }
    for (int y = 0; y < height; ++y) {
        const T* in = source + row * y;
        T* out = target + row * y + row;
        for (int x = 0; x < width; ++x) {
            out -= channels;
            std::copy(in, in + channels, out);
            in += channels;
        }
    }
}

}  // namespace scene_module
