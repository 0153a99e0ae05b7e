// Compiled for AVX2 (scene/CMakeLists.txt): the edge holes' row kernel, sixteen pixels at a
// time. Called only where cpu::Uses(cpu::Tier::Avx2).

#include "scene/camera_artefacts_kernel.h"

namespace scene::avx2 {

void FindJumps(const uint16_t* d, int w, uint8_t* jump) {
    FindJumpsBody(d, w, jump);
}

}  // namespace scene::avx2
