#pragma once

// Blending of one animated value over the layers of an animation stack, free of any scene.
namespace fbxsdk {

// What one layer contributes to a value at one time.
struct FbxLayerContribution {
  // False when the layer does not animate the value; the layer is then passed over.
  bool present = false;
  double value = 0.0;
  // The layer's weight as a fraction (the file's percentage / 100); clamped to 0..1.
  double weight = 1.0;
  // 0 additive, 1 override, 2 override-passthrough (the layer blend modes).
  int blendMode = 1;
  bool muted = false;
};

// Blends the layers in stack order (base layer first) over `base`, the value's static value.
// The first layer that animates the value (muted ones aside) has nothing before it to add to, so
// whatever its mode it moves the value from `base` toward its own by its weight. After it,
// override layers move the result toward their value by their weight: r = r + w * (v - r);
// additive layers add their weighted value: r = r + w * v, or with `multiplicative` (scaling)
// scale it: r = r * (1 + w * (v - 1)). Muted and absent layers change nothing. Override-passthrough
// blends like override.
double BlendLayerValues(double base, const FbxLayerContribution* layers, int count, bool multiplicative);

}  // namespace fbxsdk
