#pragma once
// Integer value edit over T (int, unsigned int or unsigned short; instantiated in its source):
// the typed decimal number lowered to a multiple of the step, clamped and written when editing ends.

#include "ui/controls/RenderEdit.h"

template <class T>
class CRenderIntEditBase : public CRenderEdit {
 public:
  enum EValueState { ValueEditable = 0, ValueNone = 1, ValueReadOnly = 2 };
  // Bounds meaning "unbounded": the bit patterns 0x80000000 and 0x7FFFFFFF converted to T.
  static T NoMinimum() { return static_cast<T>(0x80000000u); }
  static T NoMaximum() { return static_cast<T>(0x7FFFFFFFu); }

  CRenderIntEditBase(CRenderControl* parent, const CLocalString& name, CRenderingFont* font, unsigned flags);

  virtual int ReadValue(T* out) const = 0;
  virtual void WriteValue(T value) = 0;

  // A step of 0 counts as 1.
  void SetRange(T minimum, T maximum, T step = 1);
  T GetMinimum() const { return _minimum; }
  T GetMaximum() const { return _maximum; }
  T GetStep() const { return _step; }

  // The text read in decimal (0 when no number), lowered toward zero to a multiple of the step in
  // T's arithmetic, clamped, shown again; written when it differs from the stored value or with
  // `force`.
  void ValidateValue(bool force) override;
  void RefreshValue() override;
  bool TestCharacter(QChar c) const override;
  QString GetToolTipText(unsigned) override;

 private:
  T _minimum;
  T _maximum;
  T _step = 1;
};

extern template class CRenderIntEditBase<int>;
extern template class CRenderIntEditBase<unsigned int>;
extern template class CRenderIntEditBase<unsigned short>;
