#pragma once
// Fraction edit whose value lives in its parent control (a slider beside it): the parent implements
// CSlideValueHolder; a parent that does not gives no value and takes no write.

#include "ui/edits/RenderValueEditBase.h"

// What the parent of a CRenderSlideValueEditControlParentNotify provides.
class CSlideValueHolder {
 public:
  virtual ~CSlideValueHolder() = default;
  // The value, or false when there is none to show.
  virtual bool GetSlideValue(float& value) const = 0;
  // The value typed in the edit.
  virtual void SetSlideValue(float value) = 0;
};

class CRenderSlideValueEditControlParentNotify : public CRenderValueEditBase {
 public:
  // Right-aligned; `font` is not owned.
  CRenderSlideValueEditControlParentNotify(CRenderControl* parent, const CLocalString& name,
                                           CRenderingFont* font, unsigned flags);

  int ReadValue(float* out) const override;
  void WriteValue(const float& value) override;

 private:
  CSlideValueHolder* Holder() const;
};
