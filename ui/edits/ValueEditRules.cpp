/*
 * Converts between edit text and numbers and judges single characters, keeping no state between
 * calls. The format and scan functions work in pairs: the fraction edit scans before it writes and
 * formats when it refreshes. Unreadable text becomes 0 in ScanFloat, on which ScanDegrees and
 * ScanFraction also rest.
 */
#include "ui/edits/ValueEditRules.h"

#include "app/preferences/IntEditBounds.h"

#include <QRegularExpression>

#include <cmath>

namespace valueedit {

namespace {

const QChar kInfinity(0x221E);

bool IsDecimalPoint(QChar c) {
  return c == QLatin1Char('.') || c == QLatin1Char(',');
}

}  // namespace

bool TestIntCharacter(QChar c, const QString& text, int anchor, int caret, unsigned editFlags) {
  return CIntEditBounds::TestCharacter(c, text, anchor, caret, editFlags);
}

bool TestFloatCharacter(QChar c, const QString& text, int anchor, int caret, unsigned editFlags) {
  if (IsDecimalPoint(c)) return true;
  return TestIntCharacter(c, text, anchor, caret, editFlags);
}

bool TestFractionCharacter(QChar c, const QString& text, int anchor) {
  // With anchor 0, as after the edits select all their text, the new point may replace the old
  // one.
  if (IsDecimalPoint(c))
    return anchor == 0 || (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(',')));
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return true;
  return c.unicode() >= 128 && c.isNumber();
}

QString FormatFloat(float x, int decimals) {
  // Without this, -0.0004 with 3 decimals would come out as -0.000.
  if (std::fabs(x) < 0.001f) x = 0.f;
  return QString::number(static_cast<double>(x), 'f', decimals);
}

float ScanFloat(const QString& text) {
  bool ok = false;
  const float value = text.toFloat(&ok);
  return ok ? value : 0.f;
}

QString FormatDegrees(float x, int decimals) {
  return FormatFloat(x, decimals) + QString::fromUtf8(" \xc2\xb0");
}

bool ScanDegrees(const QString& text, float* out) {
  // Both digit groups may be empty, so an empty text matches and gives 0; "12.5 °" gives 12.5.
  static const QRegularExpression pattern(QString::fromUtf8("^([0-9]*\\.?[0-9]*)( \xc2\xb0)?$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return false;
  if (out) *out = ScanFloat(match.captured(1));
  return true;
}

QString FormatFraction(float x) {
  // The cut below drops the leading digit, which would make 1 look like 0 (.00), hence the two
  // special texts.
  if (std::fabs(x) < 1e-5f) return QStringLiteral("0.");
  if (std::fabs(x - 1.f) < 1e-5f) return QStringLiteral("1.");
  return QString::number(static_cast<double>(x), 'f', 3).mid(1, 3);
}

QString FormatFractionSlide(float x) {
  if (std::fabs(x - 1.f) < 1e-5f) return QStringLiteral("1.00");
  return QString::number(static_cast<double>(x), 'f', 2);
}

float ScanFraction(QString& text) {
  // Tested before the padding, which would turn 1 into 100; an empty text becomes 000 and gives 0.
  if (text == QLatin1String("1")) return 1.f;
  while (text.size() < 3) text.append(QLatin1Char('0'));
  return ScanFloat(text);
}

float ClampFloat(float x, float minimum, float maximum) {
  if (x < minimum) x = minimum;
  if (x > maximum) x = maximum;
  return x;
}

QString RangeText(bool minimumBounded, const QString& minimum, bool maximumBounded, const QString& maximum) {
  // Bounds 0 and 10 give "[0 ; 10]"; a minimum of 0 alone gives "[0 ; +∞[".
  QString out = minimumBounded ? QStringLiteral("[") + minimum : QStringLiteral(" ]-") + kInfinity;
  out += maximumBounded ? QStringLiteral(" ; ") + maximum + QLatin1Char(']')
                        : QStringLiteral(" ; +") + kInfinity + QLatin1Char('[');
  return out;
}

}  // namespace valueedit
