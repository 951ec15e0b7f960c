#pragma once

#include "scene/Object3D.h"

#include <set>
#include <vector>

class CMirrorMatch;

// The base of every rig controller (IK chains, reverse feet, look-at controllers): a character
// controller that 3D objects name as their "Constraint" and that may watch other objects' keys.
class CController3D : public CObject3D {
  POM_DATA_OBJECT(CController3D)

 public:
  // GetSelectionMode bits.
  enum : unsigned {
    SelectionController = 0x1,
    SelectionChain = 0x2,
  };

  // Multiplier of the scene's "TargetRenderSize" for the controller's drawn target (1.0 by default).
  static CMemberStructAtom<float> __TargetRenderSizeRatio;

  // "TargetRenderSizeRatio" 1.0 through an accessor.
  CController3D();
  ~CController3D() override;

  float GetTargetRenderSizeRatio() const { return _targetRenderSizeRatio; }

  bool IsCharacterController() const override { return true; }
  bool IsRigController() const override { return true; }
  bool CanBeSwitchingSpace() const override { return false; }

  // SelectionController when the controller is selected, SelectionChain when at least one object
  // of its chain (functional group 3) is.
  unsigned GetSelectionMode() const;
  // The objects a key copy of this controller takes along: with a track in `stack` and a selected
  // chain every object of functional group 0 (animated cameras excepted); the controller itself
  // always. True.
  bool GetObjectsToClipboardCopy(std::set<CObject3D*>& objects, CAnimStack* stack) override;

  // Whether channel `channel` (9 to 12: pole, roll, twist, bank) is one of the controller's angle
  // channels. None here.
  virtual bool HasAngleChannel(unsigned /*channel*/) const { return false; }
  // The last and the first object of the chain the controller drives; null here.
  virtual CObject3D* GetChainEndObject() const { return nullptr; }
  virtual CObject3D* GetChainRootObject() const { return nullptr; }
  // Makes the symmetrical counterpart of the controller during a skin mirroring; the new
  // controller, or null when none was made (here).
  virtual CController3D* HandleMirrorSkin(const CMirrorMatch& /*match*/) { return nullptr; }
  // Whether the controller decides key `key` of `track` (a track of an object it constrains).
  virtual bool ConstrainsKey(CAnimTrackBase* /*track*/, unsigned /*key*/) const { return true; }
  // An object this controller constrains changed ancestors within a compressed undo step.
  virtual void OnConstrainedObjectAncestorChanged() {}
  // Whether `object` (an object the controller constrains) may be turned or moved at key `keyIndex`
  // of `stack` on the channels of `channelMask`: 1 allowed, any other answer refused. 1 here.
  virtual int ConstraintAllowsSpinnerTransform(const CObject3D* /*object*/, const CAnimStack* /*stack*/,
                                               unsigned /*keyIndex*/, unsigned /*channelMask*/) const {
    return 1;
  }
  // The chain was reoriented (its joints' axes changed); nothing here.
  virtual void OnReorient() {}
  // Asks a look-at controller to leave its keys where they are during its next update pass (the
  // key copy of an animated camera whose target is not copied along); nothing here.
  virtual void SetIgnoreLookerPositionReplace(bool /*ignore*/) {}
  // Builds the present counterpart of a controller of a document older than 19.3.1.0, which the
  // upgrade then erases; present controllers have none to build.
  virtual void TransferToVKController_AC_to_V2000() {}
  // Appends the objects of functional group `group` (0: every object the controller drives, then
  // the controller; 1: the controller; 3: the driven objects) to `out`. The base controller drives
  // nothing: a constrained one passes the question to its own constraint, others append nothing.
  virtual void GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const;

 private:
  float _targetRenderSizeRatio = 1.0f;
};
