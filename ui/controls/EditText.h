#pragma once
// Text-editing rules of the single-line edit that need no control: letters for word moves, word
// stops, the character under a mouse x and the right-aligned text offset.

#include <QChar>
#include <QString>

#include <vector>

namespace edittext {

// True exactly for "A" to "Z" and "a" to "z"; digits, spaces, punctuation and accented letters are
// not letters for word moves.
bool IsLetter(const QChar& c);

// Word moves from `caret` (0 to text length): one step, then on while the characters on both sides
// of the caret are of the same kind (letter or not; the end of the text counts as a non-letter).
// A caret already at the start (left) or end (right) stays.
int WordLeft(const QString& text, int caret);
int WordRight(const QString& text, int caret);

// Index of the character boundary under `x`: the smallest i (0 to count - 2) with
// x <= origin + (pos[i] + pos[i+1]) / 2, else the text length; `positions` holds length + 1
// offsets. Empty positions (or a single one) give 0.
int HitIndex(const std::vector<unsigned>& positions, int origin, int x);

// Offset added to the x of right-aligned text: scale * -3 truncated toward zero, or scale * -2
// when the text ends in the digit 2.
int RightTextOffset(const QString& text, float scale);

}  // namespace edittext
