/*
 * Routes matrix reads and writes either to the object's own local matrix or to its slot in a pose,
 * so callers need not tell them apart.
 */
#include "scene/TransformMatrixAccess.h"

#include "scene/CharacterPose.h"
#include "scene/Object3D.h"

Mat4f TransformMatrixAccessLTM::GetMatrix() const {
  return GetObject()->GetLTM();
}

void TransformMatrixAccessLTM::SetMatrix(const Mat4f& matrix) {
  GetObject()->SetLTM(matrix);
}

Mat4f TransformMatrixAccessBindPose::GetMatrix() const {
  return _pose->GetMatrixOrLTM(GetObject());
}

void TransformMatrixAccessBindPose::SetMatrix(const Mat4f& matrix) {
  _pose->EditMatrix(GetObject(), matrix);
}
