/*
 * Converts colours between red-green-blue and hue-saturation-lightness. The way back computes one
 * bound on each side of the lightness and places each component between them by its own shifted
 * hue.
 */
#include "objectmodel/Colors.h"

#include <algorithm>
#include <cmath>

HSVAf RGBtoHSV(const RGBAf& color) {
  const float max = std::max({color.r, color.g, color.b});
  const float min = std::min({color.r, color.g, color.b});
  HSVAf result;
  result.v = (max + min) / 2.f;
  result.a = color.a;
  if (max == min) return result;  // grey: hue and saturation 0

  const float d = max - min;
  result.s = result.v < 0.5f ? d / (max + min) : d / (2.f - max - min);
  float x;
  if (color.r == max)
    x = (color.g - color.b) / d + 6.f;
  else if (color.g == max)
    x = (color.b - color.r) / d + 2.f;
  else
    x = (color.r - color.g) / d + 4.f;
  // The added 6 keeps the red case positive for fmod: (1, 0, 0.5) gives -0.5 + 6 = 5.5, hence 330
  // degrees.
  result.h = 60.f * std::fmod(x, 6.f);
  return result;
}

float ConvertHSVComponent(float m1, float m2, float hue) {
  // One turn is enough for the callers' shifts of 120 degrees either way: -120 becomes 240.
  if (hue > 360.f)
    hue -= 360.f;
  else if (hue < 0.f)
    hue += 360.f;
  if (hue < 60.f) return m1 + (m2 - m1) * hue / 60.f;
  if (hue < 180.f) return m2;
  if (hue < 240.f) return m1 + (m2 - m1) * (240.f - hue) / 60.f;
  return m1;
}

RGBAf HSVtoRGB(const HSVAf& color) {
  const float l = color.v;
  const float s = color.s;
  RGBAf result;
  result.a = color.a;
  if (s == 0.f) {
    result.r = result.g = result.b = l;
    return result;
  }
  const float m2 = l <= 0.5f ? l * (1.f + s) : l + s - l * s;
  const float m1 = 2.f * l - m2;
  result.r = ConvertHSVComponent(m1, m2, color.h + 120.f);
  result.g = ConvertHSVComponent(m1, m2, color.h);
  result.b = ConvertHSVComponent(m1, m2, color.h - 120.f);
  return result;
}
