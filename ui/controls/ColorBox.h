#pragma once
// The property-page control of an RGBAi member: a swatch of the member's colour. A press opens a
// colour picker bound to the same member under the swatch; the swatch repaints when the member
// changes. Destroying the box destroys its open picker. GUI thread only.

#include "objectmodel/Colors.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/core/RenderControl.h"

class CDataObject;
class CMemberAtomBase;
class CRenderColorPicker;

class CRenderColorBox : public CRenderControl, public CRefOwner {
 public:
  // `object` may be null (the box then shows black and opens no picker). `defaultColor` is what
  // the picker's reset button restores.
  CRenderColorBox(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                  const CMemberAtomBase& member, RGBAi defaultColor);
  ~CRenderColorBox() override;

  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  // The member's value; opaque black without the object.
  virtual RGBAi GetColor();

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnDestroy() override;

  CRenderColorPicker* GetPicker() const { return _picker; }
  // The picker is going (called by its destructor).
  void ForgetPicker(CRenderColorPicker* picker);
  CDataObject* GetObject() const { return _target.Get(); }
  const CMemberAtomBase& GetMember() const { return *_member; }

 private:
  void ClosePicker();

  RGBAi _defaultColor;
  CReference<CDataObject> _target;
  const CMemberAtomBase* _member;
  CRenderColorPicker* _picker = nullptr;
};
