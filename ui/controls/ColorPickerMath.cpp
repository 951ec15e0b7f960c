/*
 * Converts between hue, saturation and value, RGB and hexadecimal text, and maps pointer offsets
 * to triangle positions and back. The functions keep no state. SaturationValueAt and
 * TrianglePosition are inverses and must change together. Offsets are measured from the wheel's
 * centre with y growing downwards.
 */
#include "ui/controls/ColorPickerMath.h"

#include <algorithm>
#include <cmath>

namespace colorpicker {

namespace {

constexpr float kSin60 = 0.8660254f;
constexpr float kSqrt3 = 1.7320508f;

// Sector index and position within it of a hue.
void Sector(float h, int& k, float& t) {
  // Without this, 360 would give k = 6 and fall into the last sector with t = 0. Hue 90 gives k =
  // 1 and t = 0.5.
  if (h == 360.f) h = 0.f;
  k = static_cast<int>(h / 60.f);
  t = h / 60.f - static_cast<float>(k);
}

uint8_t Channel(float unit) {
  const int value = static_cast<int>(unit * 255.f);
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

WheelGeometry GeometryFor(int width, int height) {
  WheelGeometry g;
  // A 200 x 200 area gives outer 80, inner 65, triangle 58.5 and centre (100, 100).
  g.outer = static_cast<float>(std::min(width, height)) * 0.8f * 0.5f;
  g.inner = g.outer - 15.f;
  g.triangle = g.inner * 0.9f;
  g.cx = static_cast<float>(width) / 2.f;
  g.cy = static_cast<float>(height) / 2.f;
  return g;
}

RGBAi PureHueColor(float h) {
  int k = 0;
  float t = 0.f;
  Sector(h, k, t);
  float r = 0.f, g = 0.f, b = 0.f;
  switch (k) {
    case 0:
      r = 1.f, g = t, b = 0.f;
      break;
    case 1:
      r = 1.f - t, g = 1.f, b = 0.f;
      break;
    case 2:
      r = 0.f, g = 1.f, b = t;
      break;
    case 3:
      r = 0.f, g = 1.f - t, b = 1.f;
      break;
    case 4:
      r = t, g = 0.f, b = 1.f;
      break;
    default:
      r = 1.f, g = 0.f, b = 1.f - t;
      break;
  }
  return RGBAi{Channel(r), Channel(g), Channel(b), 255};
}

void HSVtoRGB01(float h, float s, float v, float& r, float& g, float& b) {
  if (s == 0.f) {
    r = g = b = v;
    return;
  }
  int k = 0;
  float t = 0.f;
  Sector(h, k, t);
  const float p = v * (1.f - s);
  // q is the channel falling across the sector, u the rising one and p the lowest. Hue 90 with s =
  // v = 1 gives q = 0.5 and p = 0, so the colour is (0.5, 1, 0).
  const float q = v * (1.f - s * t);
  const float u = v * (1.f - s * (1.f - t));
  switch (k) {
    case 0:
      r = v, g = u, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = u;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = u, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
}

void HSVtoRGB(float h, float s, float v, float& r, float& g, float& b) {
  HSVtoRGB01(h, s, v, r, g, b);
  r = std::trunc(r * 255.f);
  g = std::trunc(g * 255.f);
  b = std::trunc(b * 255.f);
}

void RGBtoHSV(float r, float g, float b, float& h, float& s, float& v) {
  r /= 255.f;
  g /= 255.f;
  b /= 255.f;
  const float maximum = std::max({r, g, b});
  const float minimum = std::min({r, g, b});
  const float delta = maximum - minimum;
  v = maximum;
  if (delta <= 0.f) {
    h = 0.f;
    s = 0.f;
    return;
  }
  if (maximum == r)
    h = 60.f * std::fmod((g - b) / delta, 6.f);
  else if (maximum == g)
    h = 60.f * ((b - r) / delta + 2.f);
  else
    h = 60.f * ((r - g) / delta + 4.f);
  // Only the red branch goes negative, when blue exceeds green: (255, 0, 128) gives about -30,
  // which becomes 330.
  if (h < 0.f) h += 360.f;
  s = maximum > 0.f ? delta / maximum : 0.f;
}

QString DecimalToHexadecimal(int n) {
  n = std::clamp(n, 0, 255);
  return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

int HexadecimalToDecimal(const QString& text) {
  const QString upper = text.toUpper();
  int value = 0;
  for (const QChar c : upper) {
    int digit = 0;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
      digit = c.unicode() - '0';
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
      digit = c.unicode() - 'A' + 10;
    value = value * 16 + digit;
  }
  return value;
}

RGBAi ColorFromHexadecimal(const QString& text) {
  // mid past the end gives an empty text and so 0: "12" becomes (18, 0, 0).
  auto pair = [&text](int at) { return static_cast<uint8_t>(HexadecimalToDecimal(text.mid(at, 2)) & 0xFF); };
  return RGBAi{pair(0), pair(2), pair(4), 255};
}

QString HexadecimalFromColor(const RGBAi& color) {
  return DecimalToHexadecimal(color.r) + DecimalToHexadecimal(color.g) + DecimalToHexadecimal(color.b);
}

void ClampToTriangle(float r, float& dx, float& dy) {
  // dy is clamped first because the half-width depends on it: 0 at the top corner (dy = -r) and
  // about 0.866 r at the base (dy = r / 2).
  dy = std::clamp(dy, -r, r / 2.f);
  const float half = (r + dy) / (2.f * kSin60);
  dx = std::clamp(dx, -half, half);
}

void SaturationValueAt(float r, float dx, float dy, float& s, float& v) {
  const float x = dx / r;
  const float y = dy / r;
  const float d = x * kSqrt3 - y + 2.f;
  // d / 3 is the value: the top and bottom-right corners give d = 3, the bottom-left one d = 0.
  // There the saturation is undefined, so it is set to 0 instead of dividing.
  v = std::clamp(d / 3.f, 0.f, 1.f);
  s = d > 0.f ? std::clamp(1.f - (1.f - 2.f * y) / d, 0.f, 1.f) : 0.f;
}

void TrianglePosition(float s, float v, float& x, float& y) {
  // Solves SaturationValueAt for x and y: s = 0.5, v = 1 gives about (0.433, -0.25), halfway
  // between the white and pure hue corners.
  x = (3.f * s * v + 3.f * v - 3.f) / 3.4641016f;
  y = kSqrt3 * x + 2.f - 3.f * v;
}

}  // namespace colorpicker
