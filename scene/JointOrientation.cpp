// Reorientation of joints toward their father or a child, and the aligned frame of a joint on its
// aim child in a stored pose (the alignment itself goes through the transform core, in views/).

#include "scene/Joint.h"

#include "app/preferences/SkeletonPreferences.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/JointAlignment.h"
#include "scene/Transform.h"

#include <glm/matrix.hpp>

namespace {

// The object's local matrix in `pose` (its "LTM" without pose or slot).
Mat4f LocalIn(const CCharacterPose* pose, const CObject3D* object) {
  return pose ? pose->GetMatrixOrLTM(object) : object->GetLTM();
}

}  // namespace

Mat4f CJoint::GetReorientToFatherMatrix(const Transform& transform, const CJoint* father) {
  if (!father) return Mat4f(1.f);
  return JointAlignment::ReorientToward(transform.rotation, father->GetRenderGTM()[3] - transform.matrix[3]);
}

Mat4f CJoint::GetReorientToChildMatrix(const Transform& transform, const CJoint* /*child*/,
                                       const Vec4f& direction) {
  return JointAlignment::ReorientToward(transform.rotation, direction);
}

bool CJoint::ComputeAlignedRef(const CCharacterPose* pose, Mat4f& matrix, int upAxis, int aimAxis) {
  // Without a preference node the node's defaults apply: aim Z, up Y, no reversed axis.
  const CSkeletonPreferences* preferences = CSkeletonPreferences::Find();
  if (aimAxis == -1) aimAxis = preferences ? preferences->GetJointAim() : 2;
  if (upAxis == -1) upAxis = preferences ? preferences->GetJointUp() : 1;
  const unsigned flags = preferences ? preferences->GetFlags() : 0u;

  CDataObject* parentNode = GetParent();
  CCharacter* character = FindCharacter_Tmp();
  if (!parentNode || !parentNode->IsObject3D() || !character) return false;
  const auto* parent = static_cast<const CObject3D*>(parentNode);

  const CJoint* aimChild = nullptr;
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (size_t i = 0; i < controllers.GetCount() && !aimChild; ++i) {
    const CObject3D* controller = controllers.GetAt(i);
    if (controller && controller->GetParent() == this && controller->IsKindOf(CJoint::ClassReg()))
      aimChild = static_cast<const CJoint*>(controller);
  }
  if (!aimChild) return false;

  const Mat4f parentMatrix = character->GetPoseCTM(pose, parent);
  const Mat4f jointMatrix = parentMatrix * LocalIn(pose, this);
  return JointAlignment::ComputeAlignedFrame(parentMatrix, jointMatrix, LocalIn(pose, aimChild)[3], upAxis,
                                             aimAxis, flags, matrix);
}
