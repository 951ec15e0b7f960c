#pragma once
// Text rules of the value edits, free of controls: which characters a float, integer or fraction
// edit takes, how floats, degrees and fractions are written and read back, and the range tooltip.

#include <QChar>
#include <QString>

namespace valueedit {

constexpr float kNoMinimum = -3.4028235e38f;
constexpr float kNoMaximum = 3.4028235e38f;

// Float edits: "." and "," always; a minus and digits as integer edits take them (a minus only at
// the start, once, and not with the non-negative edit flag 0x4; nothing in front of a leading minus).
bool TestFloatCharacter(QChar c, const QString& text, int anchor, int caret, unsigned editFlags);
// Integer edits: the float rule without "." and ",".
bool TestIntCharacter(QChar c, const QString& text, int anchor, int caret, unsigned editFlags);
// Fraction edits: numbers; "." or "," only when the anchor is 0 or the text holds neither.
bool TestFractionCharacter(QChar c, const QString& text, int anchor);

// Fixed notation with `decimals` decimals; |x| < 0.001 is written as 0 (no negative zero).
QString FormatFloat(float x, int decimals);
// The whole text read as a float; 0 when it is no number.
float ScanFloat(const QString& text);
// FormatFloat followed by " °".
QString FormatDegrees(float x, int decimals);
// Reads "digits[.digits][ °]" into `out`; false (and `out` unchanged) for any other text, a minus
// sign included.
bool ScanDegrees(const QString& text, float* out);
// "0." near 0, "1." near 1, else the three characters from index 1 of x with 3 decimals (".25"
// for 0.256: digits truncated).
QString FormatFraction(float x);
// "1.00" near 1, else x with 2 decimals.
QString FormatFractionSlide(float x);
// The value of a typed fraction: "1" is 1; a shorter text than 3 characters is padded on the right
// with "0" in place (".5" becomes ".50", "5" becomes "500").
float ScanFraction(QString& text);

// Clamped to [minimum, maximum]: below the minimum gives the minimum, then above the maximum the
// maximum.
float ClampFloat(float x, float minimum, float maximum);

// "[min ; max]" from the written bounds, with " ]-∞" for an unbounded minimum and " ; +∞[" for an
// unbounded maximum (their texts are then not used).
QString RangeText(bool minimumBounded, const QString& minimum, bool maximumBounded, const QString& maximum);

}  // namespace valueedit
