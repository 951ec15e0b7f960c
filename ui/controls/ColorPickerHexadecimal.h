#pragma once
// The colour picker's six-digit hexadecimal field: takes 0-9, A-F and a-f while it holds fewer than
// six characters or part of the text is selected; Return, Enter or Tab apply the text to the
// picker, losing the focus applies nothing.

#include "ui/controls/RenderEdit.h"

class CRenderColorPicker;

class CRenderHexadecimalColor : public CRenderEdit {
 public:
  // Right-aligned, no length limit of its own; the text is the picker's colour. `picker` is the
  // parent and outlives the field.
  CRenderHexadecimalColor(CRenderControl* parent, CRenderColorPicker* picker, const CLocalString& name,
                          CRenderingFont* font, unsigned editFlags);

  void ValidateValue(bool force) override;
  bool TestCharacter(QChar c) const override;
  // The text becomes the picker's colour in hexadecimal.
  void SetTextColor();

 private:
  CRenderColorPicker* _picker;
};
