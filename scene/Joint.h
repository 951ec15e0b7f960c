#pragma once

#include "scene/Object3D.h"

// A skeleton joint: a character controller listed in its character's "JointArray", by whose index
// mesh skin weights name it. Joints compensate their parent's scale.
class CJoint : public CObject3D {
  POM_DATA_OBJECT(CJoint)

 public:
  // "Flags" bit 0x2 set and 0x4 cleared, through an accessor.
  CJoint();
  ~CJoint() override;

  bool IsCharacterController() const override { return true; }
  bool HasStickyAim() const override { return true; }
  bool TakesPartInRefPoseRecomputation() const override { return true; }
  bool TakesPartInMirrorSkin() const override { return true; }
};
