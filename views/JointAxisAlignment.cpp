// The axis alignment of a joint on its aim child, applied through the transform core as a pivot
// edition: the joint turns, its children keep their places, and in the bind pose the reference
// poses and the animations follow as for any pivot rotation.
#include "scene/Joint.h"

#include "scene/CharacterPose.h"
#include "scene/SceneDocument.h"
#include "scene/TransformComposition.h"
#include "views/ActionTransformAxis.h"

#include <glm/matrix.hpp>

void CJoint::AlignAxes(const CCharacterPose* pose, int upAxis, int aimAxis) {
  Mat4f aligned(1.f);
  if (!ComputeAlignedRef(pose, aligned, upAxis, aimAxis)) return;
  // The change from the current local rotation to the aligned one, applied in the joint's frame.
  Mat4f change = glm::inverse(pose ? pose->GetMatrixOrLTM(this) : GetLTM()) * aligned;
  change[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  if (!TransformComposition::IsFinite(change)) return;
  CActionTransformAxis transient;
  transient.TransformFromTransMat(
      scenedocument::SceneOf(this), CActionTransformBase::KindRotate, CActionTransformBase::OrientationLocal,
      CActionTransformBase::FlagPivotEdition, change, CActionTransformBase::RotateXYZ, this, nullptr, true,
      nullptr, false, nullptr, true);
}
