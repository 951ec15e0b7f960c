#pragma once
// Fraction edit: a value between 0 and 1 typed without its leading zero (".5"); short texts are
// padded with zeros, so "5" reads as 500 and the member bound to it clamps.

#include "ui/controls/RenderEdit.h"

class CRenderValueEditBase : public CRenderEdit {
 public:
  enum EValueState { ValueEditable = 0, ValueNone = 1, ValueReadOnly = 2 };

  CRenderValueEditBase(CRenderControl* parent, const CLocalString& name, CRenderingFont* font,
                       unsigned flags);

  virtual int ReadValue(float* out) const = 0;
  virtual void WriteValue(const float& value) = 0;
  // Sets the edit's text for `x`.
  virtual void FormatText(float x);

  // Refreshes the text, then, when the value is editable, selects it all, writes `value` and
  // schedules a refresh.
  void SetValue(const float& value);

  void ValidateValue(bool force) override;
  void RefreshValue() override;
  QChar FilterCharacter(QChar c) override;
  bool TestCharacter(QChar c) const override;
  QString GetToolTipText(unsigned) override { return QString(); }
};
