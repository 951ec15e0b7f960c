#pragma once

#include <cstdint>

class QString;

// Length units of a document. Lengths are stored in centimetres and shown in the unit of the
// scene's "SizeUnit": 0 mm, 1 cm, 2 dm, 3 m, 4 inch, 5 foot, 6 yard.
namespace units {

constexpr int32_t Count = 7;

// The prefix shown before a length ("mm", "cm", "dm", "m", "i", "f", "y"), or "" for an index
// outside [0, Count).
const char* UnitPrefix(int32_t unitIndex);
// Units per centimetre (single precision); 1 for an index outside [0, Count).
float UnitFactor(int32_t unitIndex);

// The prefix, one space, then centimetres x factor (computed in float) with three decimals:
// 125 cm in metres gives "m 1.250".
QString FormatLength(float centimetres, int32_t unitIndex);

// Parses a typed length: optional lower-case letters and spaces (not interpreted: the number is
// always in the given unit), then an optional minus, digits, an optional point and digits, and
// nothing else. An empty number reads 0. Returns false and leaves `centimetres` unchanged when the
// text has another form.
bool ScanLength(const QString& text, int32_t unitIndex, float& centimetres);

}  // namespace units
