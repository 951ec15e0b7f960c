/*
 * Weighs an animation layer's key fades at a frame and folds layer values into one result.
 * SearchStackKey and ComputeOpacity share FadeWeight, whose weight scales a layer's opacity before
 * mixing. MixLayers, ComputeMixedLTK and ComputeFOVValue then walk the layer list backwards,
 * because each step mixes onto what the layers beneath have already produced.
 */
#include "animation/LayerMixing.h"

#include "animation/AnimStackKey.h"

#include <algorithm>

namespace {

constexpr float kDefaultFOV = 30.f;

// With key i at 100 (FadeIn 10), key i - 1 at 90 (FadeOut 20) and frame 96, the fades are 0.6 and
// 0.7, giving 0.7; without the fade-out the result is 0.6. A zero fade length is skipped, which
// also avoids dividing by it.
float FadeWeight(unsigned i, int frame, const std::vector<CAnimStackKey>& times) {
  const size_t n = times.size();
  float fadeIn = 1.f;
  float fadeOut = 1.f;
  if (i + 1 < n && times[i].FadeIn != 0)
    fadeIn = std::max(0.f, 1.f - static_cast<float>(static_cast<int64_t>(times[i].Time) - frame) /
                                     static_cast<float>(times[i].FadeIn));
  if (i > 0 && i < n && times[i - 1].FadeOut != 0)
    fadeOut = std::max(0.f, 1.f - static_cast<float>(static_cast<int64_t>(frame) - times[i - 1].Time) /
                                      static_cast<float>(times[i - 1].FadeOut));
  if (fadeIn < 1.f && fadeOut < 1.f) return std::max(fadeIn, fadeOut);
  return std::min(fadeIn, fadeOut);
}

}  // namespace

StackKeySearch SearchStackKey(const std::vector<CAnimStackKey>& times, int frame) {
  StackKeySearch search;
  const size_t n = times.size();
  if (n <= 1) return search;
  search.index = static_cast<uint32_t>(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    if (times[i].Time >= frame) {
      search.index = static_cast<uint32_t>(i);
      break;
    }
  }
  // Without this case a key still inside its predecessor's fade-out would be dimmed: 10 frames
  // into a FadeOut of 20 the weight would be 0.5 instead of 1. The closing entry never counts as
  // exact.
  if (search.index + 1 < n && times[search.index].Time == frame) {
    search.exact = true;
    return search;
  }
  search.weight = FadeWeight(search.index, frame, times);
  return search;
}

void ComputeOpacity(float& opacity, unsigned keyIndex, int frame, const std::vector<CAnimStackKey>& times) {
  if (times.size() <= 1) return;
  opacity *= FadeWeight(keyIndex, frame, times);
}

void MixLayer(CMRSKey& mixed, const LayerSample& layer) {
  if (!layer.contributes) return;
  CMRSKey::MixMatrix(mixed, mixed, layer.value, layer.opacity, layer.additive, layer.channelMask);
}

void AntiMixLayer(CMRSKey& result, const CMRSKey& mixed, const LayerSample& layer, bool solveBase) {
  if (!layer.contributes) return;
  // Without solveBase, `result` is both the known base and the output.
  CMRSKey::AntiMixMatrix(result, solveBase ? layer.value : result, mixed, layer.opacity, layer.additive,
                         solveBase, layer.channelMask);
}

CMRSKey MixLayers(const std::vector<LayerSample>& layers) {
  CMRSKey mixed;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) MixLayer(mixed, *it);
  return mixed;
}

CMRSKey ComputeMixedLTK(const CMRSKey& base, const std::vector<LayerSample>& layers) {
  CMRSKey result;
  result.Compose(base, MixLayers(layers));
  return result;
}

float MixBlendshapeValue(float old, float value, float opacity, unsigned additive) {
  return additive ? value * opacity + old : value * opacity + old * (1.f - opacity);
}

void MixFOV(float& fov, float value, float opacity) {
  fov = opacity * value + (1.f - opacity) * fov;
}

// For {(60, 0.5), (40, 1)} the last pair gives 40, then the first moves it halfway to 60,
// returning 50.
float ComputeFOVValue(const std::vector<std::pair<float, float>>& layers) {
  float fov = 0.f;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) MixFOV(fov, it->first, it->second);
  return fov == 0.f ? kDefaultFOV : fov;
}
