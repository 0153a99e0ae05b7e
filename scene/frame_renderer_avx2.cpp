// Compiled for AVX2 (scene/CMakeLists.txt): the renderer's row kernel, eight pixels at a time.
// Called only where cpu::Uses(cpu::Tier::Avx2).
//
// Runs of one colour are shaded eight pixels at a time. Spheres are the shared template as the
// compiler vectorises it. Capsules are written out: the
// same operations in the same order as RasterizeRowBody (so the same bytes), but where all
// eight rays of a block meet the capsule's body, its end caps cannot win and are not computed.

#include <immintrin.h>

#include "scene/frame_renderer_kernel.h"

namespace scene::avx2 {
namespace {

// x < 0 ? 0 : x, as AtLeastZero (max returns its second operand when either is NaN).
inline __m256 AtLeastZero8(__m256 x) {
    return _mm256_max_ps(_mm256_setzero_ps(), x);
}

// One end cap: its distance where the ray meets it in front of the sensor, infinity elsewhere.
inline __m256 Cap8(__m256 rx, __m256 dd, float axis, float e, float cc) {
    const __m256 b = _mm256_add_ps(_mm256_mul_ps(rx, _mm256_set1_ps(axis)), _mm256_set1_ps(e));
    const __m256 h = _mm256_sub_ps(_mm256_mul_ps(b, b), _mm256_mul_ps(dd, _mm256_set1_ps(cc)));
    const __m256 t = _mm256_div_ps(_mm256_sub_ps(b, _mm256_sqrt_ps(AtLeastZero8(h))), dd);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 hit =
        _mm256_and_ps(_mm256_cmp_ps(h, zero, _CMP_GE_OQ), _mm256_cmp_ps(t, zero, _CMP_GT_OQ));
    return _mm256_blendv_ps(_mm256_set1_ps(kRowNoSurface), t, hit);
}

void RasterizeCapsuleRow(const ShapeRow& s, const float* rays, int count, float* distances,
                         float* depths, int32_t* owners, int32_t index) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 baz = _mm256_set1_ps(s.baz), bax = _mm256_set1_ps(s.bax),
                 bay = _mm256_set1_ps(s.bay);
    const __m256 baxFry = _mm256_set1_ps(s.bax * s.fry);
    const __m256 qxqx = _mm256_set1_ps(s.qx * s.qx), sign = _mm256_set1_ps(-0.0f);
    const __m256 wxqx = _mm256_set1_ps(s.wx * s.qx), wy = _mm256_set1_ps(s.wy),
                 wz = _mm256_set1_ps(s.wz);
    const __m256 k0 = _mm256_set1_ps(s.k0), baoa = _mm256_set1_ps(s.baoa),
                 bdRow = _mm256_set1_ps(s.bdRow), baba = _mm256_set1_ps(s.baba),
                 ddRow = _mm256_set1_ps(s.ddRow);
    const __m256i owner = _mm256_set1_epi32(index);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256 rx = _mm256_loadu_ps(rays + k);
        const __m256 qy = _mm256_sub_ps(_mm256_mul_ps(baz, rx), bax);
        const __m256 qz = _mm256_sub_ps(baxFry, _mm256_mul_ps(bay, rx));
        const __m256 k2 =
            _mm256_add_ps(_mm256_add_ps(qxqx, _mm256_mul_ps(qy, qy)), _mm256_mul_ps(qz, qz));
        const __m256 k1 =
            _mm256_add_ps(_mm256_add_ps(wxqx, _mm256_mul_ps(wy, qy)), _mm256_mul_ps(wz, qz));
        const __m256 disc = _mm256_sub_ps(_mm256_mul_ps(k1, k1), _mm256_mul_ps(k2, k0));
        const __m256 tBody = _mm256_div_ps(
            _mm256_sub_ps(_mm256_xor_ps(k1, sign), _mm256_sqrt_ps(AtLeastZero8(disc))), k2);
        const __m256 along =
            _mm256_add_ps(baoa, _mm256_mul_ps(tBody, _mm256_add_ps(_mm256_mul_ps(bax, rx), bdRow)));
        const __m256 body = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(disc, zero, _CMP_GE_OQ),
                                                        _mm256_cmp_ps(tBody, zero, _CMP_GT_OQ)),
                                          _mm256_and_ps(_mm256_cmp_ps(along, zero, _CMP_GT_OQ),
                                                        _mm256_cmp_ps(along, baba, _CMP_LT_OQ)));
        __m256 distance = tBody;
        if (_mm256_movemask_ps(body) != 0xff) {
            const __m256 dd = _mm256_add_ps(_mm256_mul_ps(rx, rx), ddRow);
            const __m256 capA = Cap8(rx, dd, s.ax, s.eA, s.ccA);
            const __m256 capB = Cap8(rx, dd, s.bx, s.eB, s.ccB);
            const __m256 cap = _mm256_blendv_ps(capB, capA, _mm256_cmp_ps(capA, capB, _CMP_LT_OQ));
            distance = _mm256_blendv_ps(cap, tBody, body);
        }
        const __m256 depth = _mm256_loadu_ps(depths + k);
        const __m256 nearer = _mm256_cmp_ps(distance, depth, _CMP_LT_OQ);
        _mm256_storeu_ps(depths + k, _mm256_blendv_ps(depth, distance, nearer));
        const __m256i owners8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(owners + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(owners + k),
                            _mm256_blendv_epi8(owners8, owner, _mm256_castps_si256(nearer)));
    }
    if (k < count) {
        RasterizeRowBody(s, rays + k, count - k, distances + k, depths + k, owners + k, index);
    }
}

}  // namespace

void RasterizeRow(const ShapeRow& s, const float* rays, int count, float* distances, float* depths,
                  int32_t* owners, int32_t index) {
    if (s.sphere) {
        RasterizeRowBody(s, rays, count, distances, depths, owners, index);
    } else {
        RasterizeCapsuleRow(s, rays, count, distances, depths, owners, index);
    }
}

// ShadeRunBody written out eight pixels at a time, the same operations in the same order; the
// pixels that are left go to the template.
void ShadeRun(const RunShading& run, const float* rays, const float* distances, int count,
              uint8_t* rgb, uint16_t* depths, uint16_t* labels) {
    const __m256 ax = _mm256_set1_ps(run.ax), ay = _mm256_set1_ps(run.ay),
                 az = _mm256_set1_ps(run.az), ry = _mm256_set1_ps(run.ry);
    const __m256 axisX = _mm256_set1_ps(run.axisX), axisY = _mm256_set1_ps(run.axisY),
                 axisZ = _mm256_set1_ps(run.axisZ);
    const __m256 inverseAxisSquared = _mm256_set1_ps(run.inverseAxisSquared),
                 inverseRadius = _mm256_set1_ps(run.inverseRadius);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 lightX = _mm256_set1_ps(kLightX), lightY = _mm256_set1_ps(kLightY),
                 lightZ = _mm256_set1_ps(kLightZ);
    const __m256 ambient = _mm256_set1_ps(0.42f), direct = _mm256_set1_ps(0.62f),
                 half = _mm256_set1_ps(0.5f);
    const __m256 minDepth = _mm256_set1_ps(run.minDepth), maxDepth = _mm256_set1_ps(run.maxDepth);
    const __m256 r = _mm256_set1_ps(run.r), g = _mm256_set1_ps(run.g), b = _mm256_set1_ps(run.b);
    const __m256i top = _mm256_set1_epi32(255);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256 rx = _mm256_loadu_ps(rays + k), z = _mm256_loadu_ps(distances + k);
        const __m256 px = _mm256_sub_ps(_mm256_mul_ps(rx, z), ax);
        const __m256 py = _mm256_sub_ps(_mm256_mul_ps(ry, z), ay);
        const __m256 pz = _mm256_sub_ps(z, az);
        const __m256 along = _mm256_mul_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(px, axisX), _mm256_mul_ps(py, axisY)),
                          _mm256_mul_ps(pz, axisZ)),
            inverseAxisSquared);
        // max(a, b) is a > b ? a : b, min(a, b) a < b ? a : b: the selects of the template.
        const __m256 s = _mm256_min_ps(one, _mm256_max_ps(zero, along));
        const __m256 nx = _mm256_mul_ps(_mm256_sub_ps(px, _mm256_mul_ps(s, axisX)), inverseRadius);
        const __m256 ny = _mm256_mul_ps(_mm256_sub_ps(py, _mm256_mul_ps(s, axisY)), inverseRadius);
        const __m256 nz = _mm256_mul_ps(_mm256_sub_ps(pz, _mm256_mul_ps(s, axisZ)), inverseRadius);
        const __m256 dot =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, lightX), _mm256_mul_ps(ny, lightY)),
                          _mm256_mul_ps(nz, lightZ));
        const __m256 factor =
            _mm256_add_ps(ambient, _mm256_mul_ps(direct, _mm256_max_ps(dot, zero)));
        alignas(32) int32_t red[8], green[8], blue[8], depth[8], inRange[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(red),
                           _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(r, factor)), top));
        _mm256_store_si256(reinterpret_cast<__m256i*>(green),
                           _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(g, factor)), top));
        _mm256_store_si256(reinterpret_cast<__m256i*>(blue),
                           _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(b, factor)), top));
        const __m256 kept = _mm256_and_ps(_mm256_cmp_ps(z, minDepth, _CMP_GE_OQ),
                                          _mm256_cmp_ps(z, maxDepth, _CMP_LE_OQ));
        _mm256_store_si256(reinterpret_cast<__m256i*>(depth),
                           _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(z, half)),
                                            _mm256_castps_si256(kept)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(inRange), _mm256_castps_si256(kept));
        for (int j = 0; j < 8; ++j) {
            uint8_t* pixel = rgb + (k + j) * 3;
            pixel[0] = static_cast<uint8_t>(red[j]);
            pixel[1] = static_cast<uint8_t>(green[j]);
            pixel[2] = static_cast<uint8_t>(blue[j]);
            depths[k + j] = static_cast<uint16_t>(depth[j]);
            labels[k + j] = static_cast<uint16_t>(run.label & inRange[j]);
        }
    }
    if (k < count) {
        ShadeRunBody(run, rays + k, distances + k, count - k, rgb + k * 3, depths + k, labels + k);
    }
}

}  // namespace scene::avx2
