#pragma once
// Fraction edit bound to a float member of a data object, the value clamped to [minimum, maximum]
// and written through an accessor. Any change of its object clears the keyboard focus first.
// CRenderObjectMemberEditDataSlide shows two decimals (the edit beside a slider). Without an object
// it shows nothing, is disabled and writes nothing.

#include "objectmodel/RefOwner.h"
#include "ui/edits/BoundMember.h"
#include "ui/edits/RenderValueEditBase.h"

class CRenderObjectMemberEditData : public CRenderValueEditBase, public CRefOwner {
 public:
  CRenderObjectMemberEditData(CRenderControl* parent, const CLocalString& name, CRenderingFont* font,
                              CDataObject* object, const CMemberAtomBase& member, float minimum,
                              float maximum, unsigned flags);

  // Opens the edit in place, as a double click on a slider does: at (left, top) of its parent,
  // `width` wide and one line of the interface text font high, with the keyboard focus.
  void OpenInPlace(int left, int top, int width);

  int ReadValue(float* out) const override;
  void WriteValue(const float& value) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 private:
  CBoundMember _bound;
  float _minimum;
  float _maximum;
};

class CRenderObjectMemberEditDataSlide : public CRenderObjectMemberEditData {
 public:
  using CRenderObjectMemberEditData::CRenderObjectMemberEditData;
  void FormatText(float x) override;
};
