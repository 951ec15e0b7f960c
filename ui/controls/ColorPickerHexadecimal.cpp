/*
 * Ties a text field to the picker's colour in both directions: a forced validation hands the text
 * to SetHSVColor, and SetTextColor writes the current colour back.
 */
#include "ui/controls/ColorPickerHexadecimal.h"

#include "ui/controls/ColorPicker.h"

CRenderHexadecimalColor::CRenderHexadecimalColor(CRenderControl* parent, CRenderColorPicker* picker,
                                                 const CLocalString& name, CRenderingFont* font,
                                                 unsigned editFlags)
    : CRenderEdit(parent, name, font, editFlags, UnlimitedLength), _picker(picker) {
  ModifyStyle(StyleRightAligned, 0);
  SetTextColor();
}

void CRenderHexadecimalColor::ValidateValue(bool force) {
  if (force) _picker->SetHSVColor(GetText());
}

bool CRenderHexadecimalColor::TestCharacter(QChar c) const {
  // At six characters a key is taken only while caret and anchor differ, because the typed
  // character then takes the place of selected ones.
  if (GetText().size() >= 6 && GetCaret() == GetAnchor()) return false;
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

void CRenderHexadecimalColor::SetTextColor() {
  SetText(_picker->GetHexadecimalColor());
}
