/*
 * Folds the layers in array order into one running value.
 */
#include "Kestrune/fbxsdk/LayerBlend.h"

#include <algorithm>

namespace fbxsdk {

double BlendLayerValues(double base, const FbxLayerContribution* layers, int count, bool multiplicative) {
  double result = base;
  bool first = true;
  for (int i = 0; i < count; ++i) {
    const FbxLayerContribution& layer = layers[i];
    if (!layer.present || layer.muted) continue;
    const double w = std::clamp(layer.weight, 0.0, 1.0);
    if (layer.blendMode == 0 && !first) {
      // With result 2, value 3 and weight 0.5 this gives 2 * (1 + 0.5 * 2) = 4.
      if (multiplicative)
        result *= 1.0 + w * (layer.value - 1.0);
      else
        result += w * layer.value;
    } else {
      result += w * (layer.value - result);
    }
    // Skipped layers never get here; a layer of weight 0 does.
    first = false;
  }
  return result;
}

}  // namespace fbxsdk
