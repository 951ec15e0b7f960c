#pragma once

#include "objectmodel/ValueTypes.h"

class CCharacterPose;
class CObject3D;

// The editable local matrix of one object in the current transform mode: its "LTM" member, or its
// slot in a stored pose. Made by CObject3D::GetEditMatrixAccess and deleted by the caller; it must
// not outlive the object or pose it edits.
class TransformMatrixAccessBase {
 public:
  explicit TransformMatrixAccessBase(CObject3D* object) : _object(object) {}
  virtual ~TransformMatrixAccessBase() = default;
  CObject3D* GetObject() const { return _object; }
  virtual Mat4f GetMatrix() const = 0;
  // Writes through an accessor (part of the current undo step).
  virtual void SetMatrix(const Mat4f& matrix) = 0;

 private:
  CObject3D* _object;
};

// Edits the object's "LTM" member.
class TransformMatrixAccessLTM : public TransformMatrixAccessBase {
 public:
  using TransformMatrixAccessBase::TransformMatrixAccessBase;
  Mat4f GetMatrix() const override;
  void SetMatrix(const Mat4f& matrix) override;
};

// Edits the object's slot in a pose (its controller index in "Matrices"). A slot the pose does not
// have reads the object's "LTM" and takes no write.
class TransformMatrixAccessBindPose : public TransformMatrixAccessBase {
 public:
  TransformMatrixAccessBindPose(CObject3D* object, CCharacterPose* pose)
      : TransformMatrixAccessBase(object), _pose(pose) {}
  CCharacterPose* GetPose() const { return _pose; }
  Mat4f GetMatrix() const override;
  // CCharacterPose::EditMatrix: the write, then the index recorded for the end of the action.
  void SetMatrix(const Mat4f& matrix) override;

 private:
  CCharacterPose* _pose;
};
