/*
 * Derives a layer's colour from its index alone, with no state between calls, so an index gives
 * the same hue each time.
 */
#include "animation/StackColor.h"

#include <cmath>

namespace {
// The golden-ratio step that spreads successive hues apart.
constexpr double kGoldenStep = 0.6180340051651001;

uint8_t ToByte(float channel) {
  const float scaled = channel * 255.f;
  // Written as a negation so that NaN also ends at 255.
  if (!(scaled < 255.f)) return 255;
  return scaled <= 0.f ? 0 : static_cast<uint8_t>(scaled);
}
}  // namespace

float StackColorHue(unsigned index) {
  // For index 1 the sum is 0.8415 + 0.6180 = 1.4595, giving about 165 degrees.
  const double x = std::fmod(std::sin(static_cast<double>(index)), 1.0) + kGoldenStep;
  return std::fmod(static_cast<float>(x), 1.0f) * 360.f;
}

RGBAi GenerateStackColorValue(unsigned index, const RGBAi& firstLayer) {
  if (index == 0) return firstLayer;
  HSVAf hsl;
  hsl.h = StackColorHue(index);
  hsl.s = 0.5f;
  hsl.v = 0.55f;
  hsl.a = 1.f;
  const RGBAf rgb = HSVtoRGB(hsl);
  RGBAi color;
  color.r = ToByte(rgb.r);
  color.g = ToByte(rgb.g);
  color.b = ToByte(rgb.b);
  color.a = ToByte(rgb.a);
  return color;
}
