#pragma once

// One controller's mixed global transform at several frames side by side: each frame is a lane of
// the same arithmetic, so that a cache fill computes four frames of a controller with each
// instruction. Every function gives, lane by lane, what its one-frame counterpart gives:
// MixLanes what MixLayer (LayerMixing.h) gives, ComposeAfterBase what CMRSKey::Compose gives, and
// ComposeGlobalLanes what TransformComposition::ComposeGlobal gives.

#include "scene/MRSKey.h"
#include "scene/Transform.h"

#include <cstddef>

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
  CMRSKey Get(size_t lane) const;
};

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
