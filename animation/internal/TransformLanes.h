#pragma once

// One controller's mixed global transform at several frames side by side: each frame is a lane of
// the same arithmetic, so that a cache fill computes four frames of a controller with each
// instruction. Every function gives, lane by lane, what its one-frame counterpart gives:
// MixLanes what MixLayer (LayerMixing.h) gives, ComposeAfterBase what CMRSKey::Compose gives, and
// ComposeGlobalLanes what TransformComposition::ComposeGlobal gives.

#include "scene/MRSKey.h"
#include "scene/Transform.h"

#include <cstddef>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace transformlanes {

constexpr size_t kLanes = 4;

// A move/rotate/scale key per lane, channel by channel.
struct KeyLanes {
  alignas(16) float tx[kLanes];
  alignas(16) float ty[kLanes];
  alignas(16) float tz[kLanes];
  alignas(16) float qx[kLanes];
  alignas(16) float qy[kLanes];
  alignas(16) float qz[kLanes];
  alignas(16) float qw[kLanes];
  alignas(16) float sx[kLanes];
  alignas(16) float sy[kLanes];
  alignas(16) float sz[kLanes];

  // The identity key in every lane.
  static KeyLanes Identity();
  // `key` in every lane.
  static KeyLanes Splat(const CMRSKey& key);
  void Set(size_t lane, const CMRSKey& key) {
    tx[lane] = key.translationX;
    ty[lane] = key.translationY;
    tz[lane] = key.translationZ;
    qx[lane] = key.rotation.x;
    qy[lane] = key.rotation.y;
    qz[lane] = key.rotation.z;
    qw[lane] = key.rotation.w;
    sx[lane] = key.scaleX;
    sy[lane] = key.scaleY;
    sz[lane] = key.scaleZ;
  }
  // Lane i takes *keys[i], as Set(i, *keys[i]) for every lane does.
  void SetLanes(const CMRSKey* const keys[kLanes]);
  CMRSKey Get(size_t lane) const;
};

inline void KeyLanes::SetLanes(const CMRSKey* const keys[kLanes]) {
#if defined(__SSE2__)
  // A key's ten floats lie one after another from translationX to scaleZ (translation, rotation x, y,
  // z, w, scale): loaded four at a time from each key and transposed into the lanes.
  const float* k[kLanes];
  for (size_t lane = 0; lane < kLanes; ++lane) k[lane] = &keys[lane]->translationX;
  __m128 a0 = _mm_loadu_ps(k[0]), a1 = _mm_loadu_ps(k[1]), a2 = _mm_loadu_ps(k[2]), a3 = _mm_loadu_ps(k[3]);
  _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
  _mm_store_ps(tx, a0);
  _mm_store_ps(ty, a1);
  _mm_store_ps(tz, a2);
  _mm_store_ps(qx, a3);
  __m128 b0 = _mm_loadu_ps(k[0] + 4), b1 = _mm_loadu_ps(k[1] + 4), b2 = _mm_loadu_ps(k[2] + 4),
         b3 = _mm_loadu_ps(k[3] + 4);
  _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
  _mm_store_ps(qy, b0);
  _mm_store_ps(qz, b1);
  _mm_store_ps(qw, b2);
  _mm_store_ps(sx, b3);
  const __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(k[0] + 8)),
                                  reinterpret_cast<const __m64*>(k[1] + 8));
  const __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(k[2] + 8)),
                                   reinterpret_cast<const __m64*>(k[3] + 8));
  _mm_store_ps(sy, _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
  _mm_store_ps(sz, _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
#else
  for (size_t lane = 0; lane < kLanes; ++lane) Set(lane, *keys[lane]);
#endif
}

// Mixes one layer onto `mixed`, lane by lane as MixLayer mixes a contributing layer: `value` holds the
// layer's value and `weights` its opacity at each lane's frame; `additive` (1 for an additive layer)
// and the channel mask (TrackTypeMRS bits) are the layer's and the track's, the same in every lane.
void MixLanes(KeyLanes& mixed, const KeyLanes& value, const float* weights, unsigned additive, unsigned mask);

// `ltk` = base then mixed, channel by channel (translation base + mixed, rotation base·mixed, scale
// base·mixed), as CMRSKey::Compose(base, mixed) gives it in each lane. `ltk` may be `mixed`.
void ComposeAfterBase(KeyLanes& ltk, const CMRSKey& base, const KeyLanes& mixed);

// *out[lane] = TransformComposition::ComposeGlobal(*parents[lane], local key of the lane,
// compensateScale) for every lane: the matrix, its rotation as GetQuatFromMatrix finds it and the
// local scale. Lanes whose parent matrix is not affine, whose scale-compensated parent is not
// finite, or whose basis needs GetQuatFromMatrix's rarer branches are composed one by one by the
// one-frame rule. `out` pointers may repeat (a lane computed twice writes the same value); none may
// be a parent.
void ComposeGlobalLanes(Transform* const out[kLanes], const Transform* const parents[kLanes],
                        const KeyLanes& ltk, bool compensateScale);

}  // namespace transformlanes
