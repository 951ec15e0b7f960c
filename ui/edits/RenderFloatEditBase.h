#pragma once
// Float value edit: the text of one float, parsed, clamped to a range and written when editing
// ends. Subclasses read and write the value and may change how it is written and read as text.

#include "ui/controls/RenderEdit.h"

class CRenderFloatEditBase : public CRenderEdit {
 public:
  // Value states of ReadValue.
  enum EValueState { ValueEditable = 0, ValueNone = 1, ValueReadOnly = 2 };

  CRenderFloatEditBase(CRenderControl* parent, const CLocalString& name, CRenderingFont* font,
                       unsigned flags);

  // State of the value; the value goes to `out` when it is not null and the state is not ValueNone.
  virtual int ReadValue(float* out) const = 0;
  virtual void WriteValue(const float& value) = 0;
  virtual void SetDecimals(int decimals) { _decimals = decimals; }
  virtual QString FormatText(float x);
  // Reads the text into `out`; text that is no number gives 0 here (subclasses may leave `out`).
  virtual void ScanText(float* out);

  void SetRange(float minimum, float maximum) {
    _minimum = minimum;
    _maximum = maximum;
  }
  float GetMinimum() const { return _minimum; }
  float GetMaximum() const { return _maximum; }
  int GetDecimals() const { return _decimals; }

  // The text is parsed, clamped and shown again; the value is written when it moved by 0.001 or
  // more, or with `force`. The other selected members of its Tab group validate first.
  void ValidateValue(bool force) override;
  void RefreshValue() override;
  QChar FilterCharacter(QChar c) override;
  bool TestCharacter(QChar c) const override;
  // The range, " ]-∞ ; +∞[" when unbounded; empty without a value.
  QString GetToolTipText(unsigned) override;

 private:
  float _minimum;
  float _maximum;
  int _decimals = 3;
};
