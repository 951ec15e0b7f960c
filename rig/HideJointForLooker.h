#pragma once

#include "scene/Joint.h"

// The hidden end of a look-at controller's chain: a joint placed under the joint that turns, on the
// axis that is to point at the target. It is neither drawn nor picked in the views ("Flags" bit 0x1
// cleared), its parent draws no bone toward it, and it goes as soon as an object it refers to (its
// look-at controller above all) is deleted.
class CHideJointForLooker : public CJoint {
  POM_DATA_OBJECT(CHideJointForLooker)

 public:
  // A joint with "Flags" bit 0x80 set and the visible bit 0x1 cleared, through accessors.
  CHideJointForLooker();
  ~CHideJointForLooker() override;

  // The 3D object's clean-up, then the joint erases itself.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  // The parent joint draws and picks no bone toward the hidden joint.
  bool DrawsBone() const override { return false; }
};
