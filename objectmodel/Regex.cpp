#include "objectmodel/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <QString>
#include <QVector>

#include <algorithm>

namespace {

// The text as UCS-4 code units (a surrogate pair becomes one unit), up to its first NUL.
QVector<uint> ToCodeUnits(const QString& text) {
  QVector<uint> units = text.toUcs4();
  units.erase(std::find(units.begin(), units.end(), 0u), units.end());
  return units;
}

// A pointer PCRE accepts for the units, also when there are none.
PCRE2_SPTR Units(const QVector<uint>& units) {
  static const PCRE2_UCHAR empty[1] = {0};
  return units.isEmpty() ? empty : reinterpret_cast<PCRE2_SPTR>(units.constData());
}

}  // namespace

CRegex::CRegex(const QString& pattern) {
  const QVector<uint> units = ToCodeUnits(pattern);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  _code = pcre2_compile(Units(units), PCRE2_SIZE(units.size()), 0, &error, &errorOffset, nullptr);
}

CRegex::~CRegex() {
  pcre2_code_free(_code);
}

bool CRegex::Match(const QString& text, int* offsets, int count) const {
  if (!_code) return false;
  const QVector<uint> units = ToCodeUnits(text);
  const int pairs = offsets ? std::max(count, 0) / 3 : 0;
  pcre2_match_data* data = pcre2_match_data_create(uint32_t(std::max(pairs, 1)), nullptr);
  if (!data) return false;
  // A result of 0 is a match whose captures did not all fit in the vector.
  const int result = pcre2_match(_code, Units(units), PCRE2_SIZE(units.size()), 0, 0, data, nullptr);
  const bool matched = result >= 0;
  if (matched && pairs > 0) {
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    const int set = result == 0 ? pairs : std::min(result, pairs);
    for (int i = 0; i < pairs; ++i) {
      const bool used = i < set && vector[2 * i] != PCRE2_UNSET;
      offsets[2 * i] = used ? int(vector[2 * i]) : -1;
      offsets[2 * i + 1] = used ? int(vector[2 * i + 1]) : -1;
    }
  }
  pcre2_match_data_free(data);
  return matched;
}
