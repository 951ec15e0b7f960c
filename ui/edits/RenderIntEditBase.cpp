/*
 * Moves an integer between the edit's text and a stored value that subclasses supply through
 * ReadValue and WriteValue. RefreshValue turns the stored value into text; ValidateValue turns the
 * text back into a value, writes it and schedules a refresh. The tooltip passes a null output to
 * ask for the state alone, so ReadValue overrides must accept one.
 */
#include "ui/edits/RenderIntEditBase.h"

#include "ui/edits/ValueEditRules.h"

#include <type_traits>

template <class T>
CRenderIntEditBase<T>::CRenderIntEditBase(CRenderControl* parent, const CLocalString& name,
                                          CRenderingFont* font, unsigned flags)
    : CRenderEdit(parent, name, font, flags, UnlimitedLength), _minimum(NoMinimum()), _maximum(NoMaximum()) {}

template <class T>
void CRenderIntEditBase<T>::SetRange(T minimum, T maximum, T step) {
  _minimum = minimum;
  _maximum = maximum;
  // ValidateValue computes value % _step, so a stored step of 0 would divide by zero.
  _step = step == 0 ? T(1) : step;
}

template <class T>
void CRenderIntEditBase<T>::ValidateValue(bool force) {
  T old = 0;
  if (ReadValue(&old) != ValueEditable) return;
  bool ok = false;
  int typed = GetText().toInt(&ok, 10);
  if (!ok) typed = 0;
  T value = static_cast<T>(typed);
  // A text that already shows the stored value keeps it: a clamped value off the step (100 with
  // step 3) is not snapped again when the focus loss after Return validates once more.
  if (value != old) {
    // In the int edit the remainder takes the sign of the value: with step 5, 17 becomes 15 and -7
    // becomes -5. Clamping comes after, so a bound that is off the step can still be reached.
    value = static_cast<T>(value - value % _step);
    if (value < _minimum) value = _minimum;
    if (value > _maximum) value = _maximum;
  }
  SetText(QString::number(value, 10));
  SetSelection(0, GetText().size());
  if (value != old || force) {
    WriteValue(value);
    SetRefresh();
  }
}

template <class T>
void CRenderIntEditBase<T>::RefreshValue() {
  T value = 0;
  const int state = ReadValue(&value);
  // A read-only value is still shown, in a disabled window.
  EnableWindow(state == ValueEditable);
  if (state == ValueNone) {
    ClearText();
    return;
  }
  SetText(QString::number(value, 10));
  SetSelection(0, GetText().size());
}

template <class T>
bool CRenderIntEditBase<T>::TestCharacter(QChar c) const {
  return valueedit::TestIntCharacter(c, GetText(), GetAnchor(), GetCaret(), GetEditFlags());
}

template <class T>
QString CRenderIntEditBase<T>::GetToolTipText(unsigned) {
  if (ReadValue(nullptr) == ValueNone) return QString();
  // The 16-bit edit always writes both bounds.
  const bool small = sizeof(T) < sizeof(int);
  // An unsigned short edit without a range shows [0 ; 65535], because the unbounded patterns
  // convert to those two values.
  return valueedit::RangeText(small || _minimum != NoMinimum(), QString::number(_minimum, 10),
                              small || _maximum != NoMaximum(), QString::number(_maximum, 10));
}

template class CRenderIntEditBase<int>;
template class CRenderIntEditBase<unsigned int>;
template class CRenderIntEditBase<unsigned short>;
