/*
 * Passes the value between a fraction edit and its parent, which is looked up again at each read
 * and write instead of being kept as a second pointer.
 */
#include "ui/edits/RenderSlideValueEditControlParentNotify.h"

CRenderSlideValueEditControlParentNotify::CRenderSlideValueEditControlParentNotify(CRenderControl* parent,
                                                                                   const CLocalString& name,
                                                                                   CRenderingFont* font,
                                                                                   unsigned flags)
    : CRenderValueEditBase(parent, name, font, flags) {
  ModifyStyle(StyleRightAligned, 0);
  SetRefresh();
}

CSlideValueHolder* CRenderSlideValueEditControlParentNotify::Holder() const {
  // The parent is known here as a control, not as a value holder, so the cast is checked at run
  // time and gives null for a parent without the interface.
  return dynamic_cast<CSlideValueHolder*>(GetParent());
}

int CRenderSlideValueEditControlParentNotify::ReadValue(float* out) const {
  CSlideValueHolder* holder = Holder();
  float value = 0.f;
  if (!holder || !holder->GetSlideValue(value)) return ValueNone;
  if (out) *out = value;
  return ValueEditable;
}

void CRenderSlideValueEditControlParentNotify::WriteValue(const float& value) {
  if (CSlideValueHolder* holder = Holder()) holder->SetSlideValue(value);
}
