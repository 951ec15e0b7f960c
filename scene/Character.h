#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/ReferenceArray.h"

// The root of a rig: its joints, meshes and controllers hang below it. `Controllers` lists its rig
// controllers in controller-index order.
class CCharacter : public CDataObject {
  POM_DATA_OBJECT(CCharacter)

 public:
  static CMemberRefArrayStructAtom<CDataObject> __Controllers;

  CCharacter();
  ~CCharacter() override;

  // The nearest character at or above `object` (the object itself or an ancestor), or null.
  static CCharacter* FindCharacter(const CDataObject* object);

  const CReferenceArray<CDataObject>& GetControllers() const { return _controllers; }

  // A character is a scene object the user selects (new and loaded documents select theirs).
  bool CanSelect() const override { return true; }

 private:
  CReferenceArray<CDataObject> _controllers;
};
