#pragma once

#include "scene/Object3D.h"

// A skeleton joint: a character controller listed in its character's "JointArray", by whose index
// mesh skin weights name it. Joints compensate their parent's scale.
class CJoint : public CObject3D {
  POM_DATA_OBJECT(CJoint)

 public:
  // Smoothing class of the joint for the smooth skin binding: 0, 1 or 2.
  static CMemberStructAtom<int32_t> __SmoothMethod;
  // Computed, never stored: whether another joint of the character lies closer than three times
  // the scene's "JointRenderSize" (in the bind pose, else the reference pose).
  static CMemberStructAtom<bool> __IsHighDensity;

  // "SmoothMethod" 0 and "Flags" bit 0x2 set and 0x4 cleared, through accessors.
  CJoint();
  ~CJoint() override;

  int32_t GetSmoothMethod() const { return _smoothMethod; }
  // "IsHighDensity" brought up to date first.
  bool IsHighDensity();

  // Offset of the joint's aim child, kept by the joint alignment service around an action: fourth
  // component 1 with an aim child, all zeros without; (0, 0, 0, -1) until first written.
  Vec4f& AimChildVector() { return _aimChildVector; }

  bool IsCharacterController() const override { return true; }
  bool HasStickyAim() const override { return true; }
  bool TakesPartInRefPoseRecomputation() const override { return true; }
  bool TakesPartInMirrorSkin() const override { return true; }
  void UpdateMemberValue(const CMemberAtomBase& member) override;

 private:
  int32_t _smoothMethod = 0;
  bool _isHighDensity = false;
  Vec4f _aimChildVector{0.f, 0.f, 0.f, -1.f};
};
