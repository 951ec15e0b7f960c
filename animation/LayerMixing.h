#pragma once

#include "scene/MRSKey.h"

#include <cstdint>
#include <utility>
#include <vector>

struct CAnimStackKey;

// The arithmetic of mixing an animation's layers, without documents: where a frame lies among a
// layer's keys and how much the key fades weigh there, and how layer values combine onto an
// accumulated key. Layers are listed as in an animation's "StackList": entry 0 is the top layer and
// the last entry is mixed first.

// Where a frame lies in a layer's time array of n entries.
struct StackKeySearch {
  // The first of entries 0 to n - 2 whose time is at or after the frame; n - 1 when none is (0 when
  // n is 1 or 0).
  uint32_t index = 0;
  // The frame is the time of key `index` (index below n - 1): the layer shows that key unfaded.
  bool exact = false;
  // The fade weight at the frame, in [0, 1]; 1 on an exact key.
  float weight = 1.f;
};

// Finds the key of `frame` and its fade weight. The weight of a fade-in of key i is
// max(0, 1 - (Time(i) - frame) / FadeIn(i)), of a fade-out of key i - 1
// max(0, 1 - (frame - Time(i - 1)) / FadeOut(i - 1)); when both are below 1 the larger counts,
// otherwise the smaller.
StackKeySearch SearchStackKey(const std::vector<CAnimStackKey>& times, int frame);

// Multiplies `opacity` by the fade weight at `frame` of the layer whose frame lies before key
// `keyIndex` (as SearchStackKey finds it), without the exact-key rule.
void ComputeOpacity(float& opacity, unsigned keyIndex, int frame, const std::vector<CAnimStackKey>& times);

// One layer's contribution to an object at a frame.
struct LayerSample {
  // False: the layer contributes nothing (hidden, or no move/rotate/scale track for the object).
  bool contributes = false;
  // 1 for an additive layer.
  unsigned additive = 0;
  // The layer's opacity times the fade weight.
  float opacity = 1.f;
  // The track's channel mask (TrackTypeMRS bits).
  unsigned channelMask = TrackTypeMRS::AllTracksMRS;
  CMRSKey value;
};

// Mixes one layer onto `mixed` for the channel groups sharing a bit with its mask: a blend toward the
// value by the opacity, or for an additive layer the value weighted by the opacity and composed
// onto `mixed`. A layer that does not contribute changes nothing.
void MixLayer(CMRSKey& mixed, const LayerSample& layer);

// The inverse of MixLayer for the channels of the layer's mask. solveBase true: `result` receives the
// key beneath the layer that mixing the layer's value onto gives `mixed`. solveBase false: `result`
// holds that key beneath on entry and receives the layer value that gives `mixed`. Where no answer
// exists (opacity 1 under a blend with solveBase, opacity 0 without) the channel of `mixed` is
// written. `result` and `mixed` may be the same key.
void AntiMixLayer(CMRSKey& result, const CMRSKey& mixed, const LayerSample& layer, bool solveBase);

// The identity key with the layers mixed onto it from the last entry to the first.
CMRSKey MixLayers(const std::vector<LayerSample>& layers);

// An object's local key at a frame: the layers mixed from the identity key (last entry first), then
// composed after `base` (its useful local key) channel by channel.
CMRSKey ComputeMixedLTK(const CMRSKey& base, const std::vector<LayerSample>& layers);

// One layer's blendshape axis value onto `old`: value·opacity + old for an additive layer (`additive`
// 1), value·opacity + old·(1 − opacity) otherwise.
float MixBlendshapeValue(float old, float value, float opacity, unsigned additive);

// One layer's field of view: `fov` moves toward `value` by `opacity`.
void MixFOV(float& fov, float value, float opacity);

// A camera's mixed field of view from the layers' (value, opacity) pairs mixed from the last entry to
// the first onto 0; 30 when the result is exactly 0 (no layer gives one).
float ComputeFOVValue(const std::vector<std::pair<float, float>>& layers);
