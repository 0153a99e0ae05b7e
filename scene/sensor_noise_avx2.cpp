// Compiled for AVX2 (scene/CMakeLists.txt): the noise's row kernel with a floor instruction and
// four doubles at a time. Called only where cpu::Uses(cpu::Tier::Avx2).

#include "scene/sensor_noise_kernel.h"

namespace scene::avx2 {

void MeasureRow(const NoiseRow& row) {
    MeasureRowBody<true>(row);
}

}  // namespace scene::avx2
