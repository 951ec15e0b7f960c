/*
 * Turns edited text into a float and back. RefreshValue goes from ReadValue through FormatText to
 * the edit; ValidateValue goes back through ScanText and the range clamp to WriteValue. Subclasses
 * supply the value and may override the two text steps.
 */
#include "ui/edits/RenderFloatEditBase.h"

#include "ui/core/ControlGroup.h"
#include "ui/edits/ValueEditRules.h"

#include <cmath>
#include <functional>

CRenderFloatEditBase::CRenderFloatEditBase(CRenderControl* parent, const CLocalString& name,
                                           CRenderingFont* font, unsigned flags)
    : CRenderEdit(parent, name, font, flags, UnlimitedLength),
      _minimum(valueedit::kNoMinimum),
      _maximum(valueedit::kNoMaximum) {}

QString CRenderFloatEditBase::FormatText(float x) {
  return valueedit::FormatFloat(x, _decimals);
}

void CRenderFloatEditBase::ScanText(float* out) {
  if (out) *out = valueedit::ScanFloat(GetText());
}

void CRenderFloatEditBase::ValidateValue(bool force) {
  CControlHost* host = GetHost();
  CControlGroup* group = host ? host->FindGroup(this) : nullptr;
  // Only the group's current edit passes validation on; the other members are not current, so they
  // skip this branch and the calls do not circle.
  if (group && group->GetCurrent() == this) {
    std::function<void(CRenderControl*)> validate = [force](CRenderControl* member) {
      if (auto* edit = dynamic_cast<CRenderEdit*>(member)) edit->ValidateValue(force);
    };
    group->Functor(validate);
  }
  float old = 0.f;
  if (ReadValue(&old) != ValueEditable) return;
  // Starts from the old value because a ScanText override may leave it untouched.
  float value = old;
  ScanText(&value);
  value = valueedit::ClampFloat(value, _minimum, _maximum);
  SetText(FormatText(value));
  SetSelection(0, GetText().size());
  // The shown text is rounded: a stored 1.23456 read back as 1.235 differs by under 0.001, so the
  // stored value is kept, and even `force` writes 1.23456.
  if (std::fabs(value - old) < 0.001f) {
    value = old;
    if (!force) return;
  }
  WriteValue(value);
  SetRefresh();
}

void CRenderFloatEditBase::RefreshValue() {
  float value = 0.f;
  const int state = ReadValue(&value);
  // A read-only value is still shown, but in a disabled edit.
  EnableWindow(state == ValueEditable);
  if (state == ValueNone) {
    ClearText();
    return;
  }
  SetText(FormatText(value));
  SetSelection(0, GetText().size());
}

QChar CRenderFloatEditBase::FilterCharacter(QChar c) {
  return c == QLatin1Char(',') ? QLatin1Char('.') : c;
}

bool CRenderFloatEditBase::TestCharacter(QChar c) const {
  return valueedit::TestFloatCharacter(c, GetText(), GetAnchor(), GetCaret(), GetEditFlags());
}

QString CRenderFloatEditBase::GetToolTipText(unsigned) {
  if (ReadValue(nullptr) == ValueNone) return QString();
  return valueedit::RangeText(_minimum > valueedit::kNoMinimum, FormatText(_minimum),
                              _maximum < valueedit::kNoMaximum, FormatText(_maximum));
}
