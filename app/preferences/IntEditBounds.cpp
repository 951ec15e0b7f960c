#include "app/preferences/IntEditBounds.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

bool IsAsciiDigits(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
  });
}

// The text as a signed 32-bit decimal number. A number too large in either direction gives that
// end of the range, so that typing too many digits clamps to the nearest bound rather than to 0.
int32_t ReadSigned32(const QString& text) {
  constexpr qlonglong Lowest = std::numeric_limits<int32_t>::min();
  constexpr qlonglong Highest = std::numeric_limits<int32_t>::max();
  bool ok = false;
  const qlonglong wide = text.toLongLong(&ok);
  if (ok) return static_cast<int32_t>(std::clamp(wide, Lowest, Highest));
  // Beyond 64 bits: a sign followed by digits alone still counts as a number.
  QString digits = text.trimmed();
  const bool negative = digits.startsWith(QLatin1Char('-'));
  if (negative || digits.startsWith(QLatin1Char('+'))) digits.remove(0, 1);
  if (!IsAsciiDigits(digits)) return 0;
  return static_cast<int32_t>(negative ? Lowest : Highest);
}

}  // namespace

uint32_t CIntEditBounds::ReadTypedValue(const QString& text) const {
  uint32_t value = static_cast<uint32_t>(ReadSigned32(text));
  value -= value % _step;
  value = std::max(value, _minimum);
  return std::min(value, _maximum);
}

CIntEditBounds::Validation CIntEditBounds::Validate(const QString& text, uint32_t current, bool force) const {
  const uint32_t value = ReadTypedValue(text);
  return {value, QString::number(value), force || value != current};
}

QString CIntEditBounds::GetToolTipText() const {
  const QChar infinity(0x221E);
  const QString lower =
      _minimum == NoMinimum ? QStringLiteral(" ]-") + infinity : QStringLiteral("[%1").arg(_minimum);
  const QString upper = _maximum == NoMaximum ? QStringLiteral(" ; +") + infinity + QLatin1Char('[')
                                              : QStringLiteral(" ; %1]").arg(_maximum);
  return lower + upper;
}

bool CIntEditBounds::TestCharacter(QChar c, const QString& text, int caretA, int caretB, uint32_t style) {
  const bool nothingSelected = caretA == caretB;
  const bool leadingMinus = text.startsWith(QLatin1Char('-'));
  if (c == QLatin1Char('-')) {
    if (leadingMinus && nothingSelected) return false;
    if (caretA != 0 && caretB != 0) return false;
    return !(style & StyleNoMinus);
  }
  // Nothing may go in front of a leading minus.
  const bool inFrontOfMinus = nothingSelected && caretA == 0 && leadingMinus;
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return !inFrontOfMinus;
  if (c.unicode() < 128) return false;
  return c.isNumber() && !inFrontOfMinus;
}
