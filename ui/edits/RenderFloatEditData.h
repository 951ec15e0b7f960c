#pragma once
// Float edit bound to one member of one data object: reads the member, refreshes when it changes,
// writes through CUserActionEditFloat when the object belongs to a scene. Without an object (none
// given, or deleted since) it shows no value, is disabled and writes nothing.

#include "objectmodel/RefOwner.h"
#include "ui/edits/BoundMember.h"
#include "ui/edits/RenderFloatEditBase.h"

class CParamListBase;

// The range and edit flags a property page gives.
struct CRenderFloatEditDataParam {
  float minimum;
  float maximum;
  unsigned flags;
};

class CRenderFloatEditData : public CRenderFloatEditBase, public CRefOwner {
 public:
  // The given font and flags, unbounded, 3 decimals.
  CRenderFloatEditData(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                       const CMemberAtomBase& member, CRenderingFont* font, unsigned flags);
  // The interface text font, the parameter's range, framed, right-aligned, six font heights wide.
  CRenderFloatEditData(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                       const CMemberAtomBase& member, const CRenderFloatEditDataParam& param);

  int ReadValue(float* out) const override;
  void WriteValue(const float& value) override;
  // Runs the member edit command (scene, member name, value) for objects in a scene.
  virtual void ExecuteAction(float value);

  void SetObject(CDataObject* object);
  CDataObject* GetObject() const { return _bound.GetObject(); }

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 protected:
  CBoundMember _bound;
};

// Shows the value followed by " °"; a text that is not a plain unsigned number (a minus sign,
// letters) leaves the value unchanged.
class CRenderFloatEditDataDegrees : public CRenderFloatEditData {
 public:
  using CRenderFloatEditData::CRenderFloatEditData;
  QString FormatText(float x) override;
  void ScanText(float* out) override;
};
