/*
 * Computes caret stops, mouse hits and a drawing offset from plain values, keeping no state
 * between calls. Both word moves share one test that compares the characters on either side of the
 * caret.
 */
#include "ui/controls/EditText.h"

namespace edittext {

bool IsLetter(const QChar& c) {
  const ushort u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

namespace {

// Kind of the character at `index`; past the end counts as a non-letter.
bool LetterAt(const QString& text, int index) {
  return index >= 0 && index < text.size() && IsLetter(text[index]);
}

bool SameKindAround(const QString& text, int caret) {
  return LetterAt(text, caret - 1) == LetterAt(text, caret);
}

}  // namespace

// In "ab cd" a caret at 5 goes to 3, then to 2, since the space forms a run of its own.
int WordLeft(const QString& text, int caret) {
  if (caret <= 0) return 0;
  --caret;
  while (caret > 0 && SameKindAround(text, caret)) --caret;
  return caret;
}

int WordRight(const QString& text, int caret) {
  const int length = text.size();
  if (caret >= length) return length;
  ++caret;
  while (caret < length && SameKindAround(text, caret)) ++caret;
  return caret;
}

int HitIndex(const std::vector<unsigned>& positions, int origin, int x) {
  if (positions.size() < 2) return 0;
  const int length = static_cast<int>(positions.size()) - 1;
  // With offsets 0, 10, 20 and origin 100, x 105 gives 0, 106 gives 1 and 116 gives 2.
  for (int i = 0; i < length; ++i) {
    const int middle = static_cast<int>((positions[i] + positions[i + 1]) / 2);
    if (x <= origin + middle) return i;
  }
  return length;
}

int RightTextOffset(const QString& text, float scale) {
  const bool endsInTwo = !text.isEmpty() && text.back() == QChar('2');
  return static_cast<int>(scale * (endsInTwo ? -2.f : -3.f));
}

}  // namespace edittext
