#pragma once

#include <QString>

#include <cstdint>

class QChar;

// The parameter block of an integer-edit factory of a property page: the inclusive range of the
// edited member and extra edit style bits.
template <class T>
struct CRenderIntEditDataParam {
  T minimum;
  T maximum;
  uint32_t style;
};

// The value logic of the bounded integer edit (CRenderIntEditData) over an unsigned 32-bit member:
// what a typed text becomes, which characters the edit takes, and the range text of its tooltip.
// The control keeps one of these and does the drawing, the focus and the writing around it.
class CIntEditBounds {
 public:
  // Bit patterns meaning "no bound", shown as open ends in the range text.
  static constexpr uint32_t NoMinimum = 0x80000000u;
  static constexpr uint32_t NoMaximum = 0x7FFFFFFFu;
  // Edit style bit that forbids a leading minus.
  static constexpr uint32_t StyleNoMinus = 0x4;

  // The inclusive range [minimum, maximum] (compared unsigned) and the step that typed values are
  // lowered to a multiple of; a step of 0 counts as 1.
  CIntEditBounds(uint32_t minimum, uint32_t maximum, uint32_t step = 1)
      : _minimum(minimum), _maximum(maximum), _step(step ? step : 1) {}

  uint32_t GetMinimum() const { return _minimum; }
  uint32_t GetMaximum() const { return _maximum; }
  uint32_t GetStep() const { return _step; }

  // The value that a typed text stands for: the text read as a signed 32-bit decimal number (a
  // number beyond that range is taken as its nearest end, any other text that is no number as 0),
  // taken as unsigned, lowered to a multiple of the step, then raised to the minimum and lowered to
  // the maximum. A minimum above the maximum gives the maximum.
  uint32_t ReadTypedValue(const QString& text) const;

  // What confirming a typed text does: the value, the text the edit then shows (the value in
  // decimal) and whether the value is written to the member (it differs from `current`, or
  // `force` is set by a confirming key).
  struct Validation {
    uint32_t value;
    QString text;
    bool write;
  };
  Validation Validate(const QString& text, uint32_t current, bool force) const;

  // The tooltip: "[min ; max]", with " ]-∞" and " ; +∞[" for the no-bound patterns.
  QString GetToolTipText() const;

  // Whether the edit takes character `c` typed into `text` whose selection runs between the caret
  // positions `caretA` and `caretB` (equal when nothing is selected). A minus only at the start,
  // once, and not with StyleNoMinus in `style`; digits (and other characters that are numbers,
  // beyond ASCII) anywhere but in front of a leading minus; no other character.
  static bool TestCharacter(QChar c, const QString& text, int caretA, int caretB, uint32_t style);

 private:
  uint32_t _minimum;
  uint32_t _maximum;
  uint32_t _step;
};
