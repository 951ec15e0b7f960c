/*
 * Handles text and state for fraction edits whose storage is supplied by subclasses. ValidateValue
 * scans the text and writes the result, RefreshValue formats the stored value back into text, and
 * both rely on ReadValue for the state.
 */
#include "ui/edits/RenderValueEditBase.h"

#include "ui/edits/ValueEditRules.h"

#include <cmath>

CRenderValueEditBase::CRenderValueEditBase(CRenderControl* parent, const CLocalString& name,
                                           CRenderingFont* font, unsigned flags)
    : CRenderEdit(parent, name, font, flags, UnlimitedLength) {
  ModifyStyle(StyleRightAligned, 0);
}

void CRenderValueEditBase::FormatText(float x) {
  SetText(valueedit::FormatFraction(x));
}

void CRenderValueEditBase::SetValue(const float& value) {
  RefreshValue();
  if (ReadValue(nullptr) != ValueEditable) return;
  SetSelection(0, GetText().size());
  WriteValue(value);
  SetRefresh();
}

void CRenderValueEditBase::ValidateValue(bool force) {
  float old = 0.f;
  if (ReadValue(&old) != ValueEditable) return;
  QString text = GetText();
  const float value = valueedit::ScanFraction(text);
  // ScanFraction may have padded its copy, so a typed .5 is shown again as .50.
  if (text != GetText()) SetText(text);
  SetSelection(0, GetText().size());
  // Differences under 0.00001 count as unchanged: a stored 0.5 and a typed .50 cause no write
  // unless forced.
  if (!force && std::fabs(value - old) < 1e-5f) return;
  WriteValue(value);
  SetRefresh();
}

void CRenderValueEditBase::RefreshValue() {
  float value = 0.f;
  const int state = ReadValue(&value);
  EnableWindow(state == ValueEditable);
  if (state == ValueNone) {
    ClearText();
    return;
  }
  FormatText(value);
  SetSelection(0, GetText().size());
}

QChar CRenderValueEditBase::FilterCharacter(QChar c) {
  // ScanFloat accepts only a point as the decimal sign.
  return c == QLatin1Char(',') ? QLatin1Char('.') : c;
}

bool CRenderValueEditBase::TestCharacter(QChar c) const {
  return valueedit::TestFractionCharacter(c, GetText(), GetAnchor());
}
