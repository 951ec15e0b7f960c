#pragma once
// The colour picker bound to an RGBAi member of a data object: it starts from the member's value,
// writes every change through an accessor (an undo record and a change notice), and follows the
// member when it changes elsewhere.

#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/controls/ColorPicker.h"

class CRenderColorPickerData : public CRenderColorPicker, public CRefOwner {
 public:
  CRenderColorPickerData(CRenderColorBox* box, const CLocalString& name, CDataObject* object,
                         const CMemberAtomBase& member, RGBAi defaultColor, float width, float height);

  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  // The member's value becomes the picker's colour; nothing without the object.
  void SetColorTargetToPicker() override;
  // The picker's colour is written to the member when it differs; nothing without the object.
  void SetColorPickerToTarget() override;

 private:
  const CMemberAtomBase* _member;
  CReference<CDataObject> _target;
};
