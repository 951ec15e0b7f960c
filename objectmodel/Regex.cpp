/*
 * Compiles a pattern once with PCRE2 and matches texts against it. Pattern and text are both
 * converted to wide strings first, so the offsets count characters. A failed compilation leaves a
 * null code, which Match answers with false.
 */
#include "objectmodel/Regex.h"

#include "objectmodel/StringConversion.h"

// Must be defined before pcre2.h is included: it makes the unsuffixed names stand for the 32-bit
// library.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <QString>

#include <algorithm>
#include <string>

// Texts reach PCRE as UCS-4 wide strings, one 32-bit unit per character.
static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR), "wide characters must be 32-bit code units");

namespace {
PCRE2_SPTR Units(const std::wstring& text) {
  return reinterpret_cast<PCRE2_SPTR>(text.c_str());
}
}  // namespace

CRegex::CRegex(const QString& pattern) {
  const std::wstring units = ConvertQStringToWString(pattern);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  _code = pcre2_compile(Units(units), units.size(), 0, &error, &errorOffset, nullptr);
}

CRegex::~CRegex() {
  pcre2_code_free(_code);
}

bool CRegex::Match(const QString& text, int* offsets, int count) const {
  if (!_code) return false;
  const std::wstring units = ConvertQStringToWString(text);
  // A count of 9 gives 3 pairs, written to offsets[0] to offsets[5]. Null offsets or a count below
  // 3 give 0 pairs, and nothing is written.
  const int pairs = offsets ? std::max(count, 0) / 3 : 0;
  pcre2_match_data* data = pcre2_match_data_create(uint32_t(std::max(pairs, 1)), nullptr);
  if (!data) return false;
  // A result of 0 is a match whose captures did not all fit in the vector.
  const int result = pcre2_match(_code, Units(units), units.size(), 0, 0, data, nullptr);
  const bool matched = result >= 0;
  if (matched && pairs > 0) {
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    // The result is the highest set group plus one: with 2 and 3 pairs, pairs 0 and 1 are read and
    // pair 2 becomes -1.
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
