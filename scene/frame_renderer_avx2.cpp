// Compiled for AVX2 (scene/CMakeLists.txt): the renderer's row kernel, eight pixels at a time.
// Called only where cpu::Uses(cpu::Tier::Avx2).

#include "scene/frame_renderer_kernel.h"

namespace scene::avx2 {

void RasterizeRow(const ShapeRow& s, const float* rays, int count, float* distances, float* depths,
                  int32_t* owners, int32_t index) {
    RasterizeRowBody(s, rays, count, distances, depths, owners, index);
}

}  // namespace scene::avx2
