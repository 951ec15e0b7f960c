#pragma once

#include <cstdint>

// Colour of four floats in [0, 1].
struct RGBAf {
  float r = 0.f;
  float g = 0.f;
  float b = 0.f;
  float a = 0.f;
};

// Colour of four 8-bit components, stored in the order red, green, blue, alpha; opaque black by
// default.
struct RGBAi {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
};

// Hue in degrees [0, 360), saturation in [0, 1], lightness in [0, 1] (kept in `v`: the
// conversions below use the hue-saturation-lightness model), alpha.
struct HSVAf {
  float h = 0.f;
  float s = 0.f;
  float v = 0.f;
  float a = 0.f;
};

// Hue, saturation and lightness of a colour; a grey has hue 0 and saturation 0. Alpha is copied.
HSVAf RGBtoHSV(const RGBAf& color);
// The colour of a hue (degrees, within [-120, 480)), saturation and lightness. Alpha is copied.
RGBAf HSVtoRGB(const HSVAf& color);
// One colour component of the hue-saturation-lightness model, between m1 and m2, for a hue in
// degrees wrapped once into [0, 360].
float ConvertHSVComponent(float m1, float m2, float hue);
