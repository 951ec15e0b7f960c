#pragma once

#include "animation/MRSKey.h"

#include <vector>

class CAnimation;
class CAnimStack;
class CObject3D;
struct CAnimStackKey;

// Combines the layers of an animation into the local move/rotate/scale key an object shows at a
// frame, and runs the mix backwards so that an edit of the mixed result becomes one layer's key. No
// state: every call reads the layers, tracks and keys it is given.
class CLayerMixFn {
 public:
  CLayerMixFn() = delete;

  // True when `stack` contributes to the object's value at `frame`: the layer is visible and holds a
  // move/rotate/scale track for the object. Then `additive` (0 or 1), `opacity` (the layer's opacity
  // times its fade weight, unfaded on a key), `channelMask` and `value` (the key on a key's frame,
  // otherwise the track's interpolated value) are written; otherwise only additive and opacity may
  // be.
  static bool PrepareMixingData(const CAnimStack* stack, CObject3D* object, int frame, unsigned& additive,
                                float& opacity, unsigned& channelMask, CMRSKey& value);
  // Multiplies `opacity` by the fade weight at `frame` before key `keyIndex`.
  static void ComputeOpacity(float& opacity, unsigned keyIndex, int frame,
                             const std::vector<CAnimStackKey>& times);
  // Mixes the stack's contribution onto `key`.
  static void MixMatrix(CMRSKey& key, CObject3D* object, const CAnimStack* stack, int frame);
  // solveBase true: `result` receives the key beneath the stack that gives `mixed`; false: `result`
  // holds the key beneath and receives the stack value that gives `mixed`. Nothing is written when
  // the stack does not contribute.
  static void AntiMixMatrix(CMRSKey& result, const CMRSKey& mixed, CObject3D* object, const CAnimStack* stack,
                            int frame, bool solveBase);
  // The object's local key: every layer of the animation mixed (bottom layer first) and composed
  // after its useful local key (the identity key when the object mixes from it). An animation that
  // is null or an object outside a character gives that base key.
  static CMRSKey ComputeMixedLTK(CObject3D* object, CAnimation* animation, int frame);
  // The same over `stacks`, an animation's "StackList" (top layer first) read once by a caller that
  // mixes many objects at one frame; `animated` false gives the base key.
  static CMRSKey ComputeMixedLTK(CObject3D* object, bool animated,
                                 const std::vector<const CAnimStack*>& stacks, int frame);
  // The mix of the given stacks alone (last entry first) from the identity key.
  static CMRSKey ComputeRelativeMixedMRSKey(CObject3D* object, CAnimation* animation,
                                            const std::vector<const CAnimStack*>& stacks, int frame);
};
