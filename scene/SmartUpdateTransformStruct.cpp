/*
 * Runs one matrix computation over an object's plain local matrix and then over each gathered
 * pose. The accessors choose what they read and write from the entry at the cursor, so a derived
 * class has the same code for both cases.
 */
#include "scene/SmartUpdateTransformStruct.h"

#include "scene/Transform.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Object3D.h"

void CSmartUpdateTransformStruct::Proceed() {
  // The null entry comes first because its pass, through SetLocalMatrix, gathers the poses of a
  // controller's character. The loop reads size() again on each turn and so reaches them: with
  // three gathered poses, UpdateLocalTransform runs four times.
  _poses.push_back(nullptr);
  // The list grows while its first entry is processed (the poses are gathered then).
  for (_cursor = 0; _cursor < _poses.size(); ++_cursor) UpdateLocalTransform();
}

Mat4f CSmartUpdateTransformStruct::GetCTM(CObject3D* object) const {
  CCharacterPose* pose = CurrentPose();
  if (pose && _character && _character->IsAncestor(object)) return _character->GetPoseCTM(pose, object);
  return object->GetNoPoseGTT().matrix;
}

Mat4f CSmartUpdateTransformStruct::GetLocalMatrix(CObject3D* object) const {
  CCharacterPose* pose = CurrentPose();
  return pose ? pose->GetMatrixOrLTM(object) : object->GetLTM();
}

void CSmartUpdateTransformStruct::SetLocalMatrix(CObject3D* object, const Mat4f& matrix) {
  if (CCharacterPose* pose = CurrentPose()) {
    pose->SetMatrix(object->GetControllerIndex(), matrix);
    return;
  }
  if (object->GetControllerIndex() != -1) GatherPoses(object);
  object->SetLTM(matrix);
}

void CSmartUpdateTransformStruct::GatherPoses(CObject3D* object) {
  _character = object->FindCharacter_Tmp();
  if (!_character) return;
  // Gathered once per batch, whatever the derived class writes.
  if (_poses.size() > 1) return;
  _character->GatherPoses(_poses);
  _cursor = 0;
}

void CSmartUpdateTransformStructParentGlobal::UpdateLocalTransform() {
  const Mat4f a = _oldParent ? GetCTM(_oldParent) : Mat4f(1.f);
  const Mat4f b = _newParent ? GetCTM(_newParent) : Mat4f(1.f);
  // With translations only: old parent at x = 10, new parent at x = 4, local x = 1. The object
  // stands at 11, and its new local x is -4 + 10 + 1 = 7.
  SetLocalMatrix(_object, glm::inverse(b) * a * GetLocalMatrix(_object));
}
