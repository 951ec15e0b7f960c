#pragma once

#include "animation/LayerMixing.h"
#include "scene/MRSKey.h"

#include <cstddef>

class CAnimation;
class CAnimStack;
class CAnimTrackMRS;
class CObject3D;

// What CAnimTrackMRS::ResolveStackMRS works out, for one track at many frames: the track's
// animation, its place among the layers and its own layer's mixing data are found once instead of
// at every key. The layers' list, visibility and opacities, and the track's target, must not change
// while one is in use; keys may.
class CStackKeyResolver {
 public:
  explicit CStackKeyResolver(CAnimTrackMRS* track);

  // The value the track's key must hold at `frame` so that the animation's layers, mixed, give
  // `wanted` (a key relative to the target's rig key). Without a layer in an animation, or a target,
  // `wanted` itself.
  CMRSKey Resolve(const CMRSKey& wanted, int frame) const;
  // The same at the time of entry `keyIndex` of the layer's time array (< its size).
  CMRSKey ResolveOnKey(const CMRSKey& wanted, unsigned keyIndex) const;

 private:
  // Resolve with the layer's own sample at `frame` given.
  CMRSKey Solve(const CMRSKey& wanted, int frame, const LayerSample& own) const;

  CAnimation* m_animation = nullptr;
  const CAnimStack* m_stack = nullptr;
  CObject3D* m_target = nullptr;
  // The track's layer's entry in the animation's "StackList" (the last entry holding it).
  size_t m_position = 0;
  bool m_passThrough = true;
  // The layer's own sample on a key: solving for the layer's value reads its weights, not its value.
  LayerSample m_own;
  const CAnimTrackMRS* m_ownTrack = nullptr;
  // The layer's times rise strictly: the time of any entry but the closing one is that key's own,
  // found without a search.
  bool m_timesRise = false;
};
