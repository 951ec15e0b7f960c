/*
 * Registers the joint type and its two members, and computes the density flag on demand: the
 * getter requests an update before reading the field that UpdateMemberValue fills.
 */
#include "scene/Joint.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

POM_DATA_OBJECT_CLASS(CJoint, CObject3D, "Joint", 0x40, "Joint");
POM_MEMBER(CJoint, SmoothMethod, _smoothMethod, 0);
POM_MEMBER(CJoint, IsHighDensity, _isHighDensity, 0x5D);

CJoint::CJoint() {
  SetMemberValue(this, __SmoothMethod, 0);
  ModifyFlags(FlagCompensateScale, FlagCompensateScaleToo);
}

CJoint::~CJoint() = default;

bool CJoint::IsHighDensity() {
  DoUpdateMemberValue(__IsHighDensity);
  return _isHighDensity;
}

void CJoint::UpdateMemberValue(const CMemberAtomBase& member) {
  CObject3D::UpdateMemberValue(member);
  if (&member != &__IsHighDensity) return;
  // Stays false outside a character or a scene, which supply the joint's index and the distance
  // threshold.
  bool dense = false;
  CCharacter* character = FindCharacter_Tmp();
  const CScene* scene = scenedocument::SceneOf(this);
  if (character && scene) {
    uint32_t index = 0;
    character->GetJointIndex(this, index);
    // The threshold scales with the drawn size: a render size of 2 passes 6.
    dense = character->IsHighDensityJoint(index, 3.f * scene->GetJointRenderSize());
  }
  SetMemberValue(this, __IsHighDensity, dense);
}
