/*
 * Converts lengths between stored centimetres and a display unit, as text and back. Both tables
 * are indexed by the same unit number, so their entries must keep the same order; formatting
 * multiplies by the factor and scanning divides by it.
 */
#include "scene/Units.h"

#include "objectmodel/Regex.h"

#include <QString>

namespace units {
namespace {
const char* const s_prefixes[Count] = {"mm", "cm", "dm", "m", "i", "f", "y"};
const float s_factors[Count] = {10.0f, 1.0f, 0.1f, 0.01f, 0.393701f, 0.0328084f, 0.0109361f};

bool Valid(int32_t unitIndex) {
  return unitIndex >= 0 && unitIndex < Count;
}
}  // namespace

const char* UnitPrefix(int32_t unitIndex) {
  return Valid(unitIndex) ? s_prefixes[unitIndex] : "";
}

float UnitFactor(int32_t unitIndex) {
  return Valid(unitIndex) ? s_factors[unitIndex] : 1.0f;
}

QString FormatLength(float centimetres, int32_t unitIndex) {
  const float shown = centimetres * UnitFactor(unitIndex);
  return QString::fromLatin1(UnitPrefix(unitIndex)) + QLatin1Char(' ') +
         QString::number(static_cast<double>(shown), 'f', 3);
}

bool ScanLength(const QString& text, int32_t unitIndex, float& centimetres) {
  // Compiled once; matching only reads the compiled expression.
  static const CRegex s_expression(QStringLiteral("^([a-z ]*)(-?[0-9]*\\.?[0-9]*)$"));
  int offsets[9];
  // "$" also matches before a final line feed; a length never ends with one.
  if (text.endsWith(QLatin1Char('\n')) || !s_expression.Match(text, offsets, 9)) return false;
  // The second group is the number: "m 1.25" with unit 3 gives 1.25 / 0.01, about 125 cm.
  const QString number = offsets[4] >= 0 ? text.mid(offsets[4], offsets[5] - offsets[4]) : QString();
  bool ok = false;
  float value = number.toFloat(&ok);
  // The pattern also accepts an empty number, "-" or ".", which fail to convert and count as 0.
  if (!ok) value = 0.f;
  centimetres = value / UnitFactor(unitIndex);
  return true;
}

}  // namespace units
