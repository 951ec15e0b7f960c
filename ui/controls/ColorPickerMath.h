#pragma once
// The colour rules of the colour picker, free of controls and OpenGL: pure hue colours, the
// conversions between RGB and HSV, the two-digit hexadecimal text of a channel, and the geometry of
// the hue ring and the saturation-and-value triangle.
//
// Hue is in degrees [0, 360), saturation and value in [0, 1]. RGB channels are on the 0-255 scale
// unless a name says 0-1.

#include "objectmodel/Colors.h"

#include <QString>

namespace colorpicker {

// The ring and triangle of a wheel area of `width` x `height` pixels whose top-left corner is the
// origin: outer ring radius, inner ring radius (15 less), triangle radius, centre.
struct WheelGeometry {
  float outer = 0.f;
  float inner = 0.f;
  float triangle = 0.f;
  float cx = 0.f;
  float cy = 0.f;
  // The radius on which the ring's gizmo centre lies (7.5 inside the outer edge).
  float RingGizmoRadius() const { return outer - 7.5f; }
};
WheelGeometry GeometryFor(int width, int height);

// The pure colour of hue `h` (360 counts as 0; above 360 wraps into the last sector's formula),
// each channel truncated to 0-255, alpha 255.
RGBAi PureHueColor(float h);

// HSV to RGB on the 0-1 scale (not truncated).
void HSVtoRGB01(float h, float s, float v, float& r, float& g, float& b);
// HSV to RGB on the 0-255 scale, each channel truncated.
void HSVtoRGB(float h, float s, float v, float& r, float& g, float& b);
// RGB on the 0-255 scale to HSV. A grey (no spread between channels) has hue and saturation 0.
void RGBtoHSV(float r, float g, float b, float& h, float& s, float& v);

// Two upper-case hexadecimal digits of `n`: "00" for n <= 0, "FF" for n >= 255.
QString DecimalToHexadecimal(int n);
// The value of a hexadecimal text (any case): digits 0-9 and A-F; a character that is no digit
// counts as 0; an empty text gives 0. Texts of more than seven digits are not expected (the field
// holds six).
int HexadecimalToDecimal(const QString& text);
// The colour of a six-digit hexadecimal text: channel pairs 0-1, 2-3, 4-5; a missing pair gives 0;
// alpha 255.
RGBAi ColorFromHexadecimal(const QString& text);
// The six-digit text of a colour: red, green, blue.
QString HexadecimalFromColor(const RGBAi& color);

// Keeps a drag offset (dx, dy) from the wheel centre inside the triangle of radius `r`: dy within
// [-r, r / 2], then dx within the triangle's half-width at that height.
void ClampToTriangle(float r, float& dx, float& dy);
// Saturation and value of an offset (dx, dy) inside the triangle of radius `r`: the top corner
// is white (0, 1), the bottom-right one the pure hue (1, 1), the bottom-left one black (value 0).
void SaturationValueAt(float r, float dx, float dy, float& s, float& v);
// Where a saturation and value lie in the triangle, in units of its radius, from the centre.
void TrianglePosition(float s, float v, float& x, float& y);

}  // namespace colorpicker
