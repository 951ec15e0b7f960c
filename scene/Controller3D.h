#pragma once

#include "scene/Object3D.h"

#include <vector>

// The base of every rig controller (IK chains, reverse feet, look-at controllers): a character
// controller that 3D objects name as their "Constraint" and that may watch other objects' keys.
class CController3D : public CObject3D {
  POM_DATA_OBJECT(CController3D)

 public:
  CController3D();
  ~CController3D() override;

  bool IsCharacterController() const override { return true; }
  bool IsRigController() const override { return true; }
  bool CanBeSwitchingSpace() const override { return false; }

  // An object this controller constrains changed ancestors within a compressed undo step.
  virtual void OnConstrainedObjectAncestorChanged() {}
  // Builds the present counterpart of a controller of a document older than 19.3.1.0, which the
  // upgrade then erases; present controllers have none to build.
  virtual void TransferToVKController_AC_to_V2000() {}
  // Appends the objects of functional group `group` (0: every object the controller drives, then
  // the controller; 1: the controller; 3: the driven objects) to `out`. The base controller drives
  // nothing: a constrained one passes the question to its own constraint, others append nothing.
  virtual void GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const;
};
