#pragma once
// The skinning of one point, shared by the mesh's skinning and the views' vertex picks so that
// both give the same bits.

#include "mesh/VertexWeightArray.h"
#include "objectmodel/ValueTypes.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace meshskin {

// (sum w_k S_jk) P / sum w_k over the influences whose joint has a matrix, written to `out` with
// P's own w (the last row of every S is 0, 0, 0, 1); false, with nothing written, when none counts
// or the weights sum to nothing. The 4x4 forms are read a column at a time into packed registers:
// S_jk P is x c0 + y c1 + z c2 + w c3, four lanes at once.
inline bool SkinPoint(const Mat4f* matrices, size_t joints, const CVertexWeight* influences, size_t count,
                      __m128 point, float* out) {
  const __m128 px = _mm_shuffle_ps(point, point, 0x00);
  const __m128 py = _mm_shuffle_ps(point, point, 0x55);
  const __m128 pz = _mm_shuffle_ps(point, point, 0xAA);
  const __m128 pw = _mm_shuffle_ps(point, point, 0xFF);
  __m128 sum = _mm_setzero_ps();
  float total = 0.f;
  bool any = false;
  for (size_t k = 0; k < count; ++k) {
    const uint32_t j = influences[k].BoneIndex;
    if (j >= joints) continue;
    const float w = influences[k].Weight;
    const float* m = &matrices[j][0][0];
    const __m128 moved =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m), px), _mm_mul_ps(_mm_loadu_ps(m + 4), py)),
                   _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m + 8), pz), _mm_mul_ps(_mm_loadu_ps(m + 12), pw)));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w), moved));
    total += w;
    any = true;
  }
  if (!any || std::abs(total) < 1e-5f) return false;
  const __m128 skinned = _mm_mul_ps(sum, _mm_set1_ps(1.f / total));
  // x, y, z of the skinned point, w of the original one.
  const __m128 zw = _mm_unpackhi_ps(skinned, point);  // z, pz, w, pw
  _mm_storeu_ps(out, _mm_shuffle_ps(skinned, zw, _MM_SHUFFLE(3, 0, 1, 0)));
  return true;
}

}  // namespace meshskin
