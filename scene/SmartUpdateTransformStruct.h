#pragma once

#include "objectmodel/ValueTypes.h"

#include <cstddef>
#include <vector>

class CCharacter;
class CCharacterPose;
class CObject3D;

// A batch that rewrites an object's local matrix so that the object stays where it is after a
// hierarchy edit, in its plain "LTM" and in every stored pose of its character (each bind pose, the
// reference pose, then the old reference pose). A derived class computes the new local matrix with
// GetCTM, GetLocalMatrix and SetLocalMatrix, which read and write the pose in hand; Proceed runs
// that computation for the plain matrix first, then once per gathered pose. Built on the stack for
// one Proceed; every write goes through accessors and belongs to the current undo step.
class CSmartUpdateTransformStruct {
 public:
  CSmartUpdateTransformStruct() = default;
  virtual ~CSmartUpdateTransformStruct() = default;

  void Proceed();

  // The object's character-space matrix in the current pose when the batch's character is the
  // object or one of its ancestors; otherwise its no-pose global matrix.
  Mat4f GetCTM(CObject3D* object) const;
  // The object's slot in the current pose ("LTM" without a pose, or when the pose has no slot).
  Mat4f GetLocalMatrix(CObject3D* object) const;
  // Writes the slot of the current pose (nothing when the pose has none), or, without a pose, the
  // "LTM" after gathering the character's poses when the object is a controller.
  void SetLocalMatrix(CObject3D* object, const Mat4f& matrix);

 protected:
  virtual void UpdateLocalTransform() = 0;
  CCharacterPose* CurrentPose() const { return _poses[_cursor]; }

 private:
  void GatherPoses(CObject3D* object);

  CCharacter* _character = nullptr;
  // A null entry stands for the plain local matrix.
  std::vector<CCharacterPose*> _poses;
  size_t _cursor = 0;
};

// A change of parent: run after the object was given its new parent, it keeps in every pose the
// matrix the object had relative to the old parent's space, now relative to the new parent. A
// null parent (outside the 3D hierarchy) counts as the identity.
class CSmartUpdateTransformStructParentGlobal : public CSmartUpdateTransformStruct {
 public:
  CSmartUpdateTransformStructParentGlobal(CObject3D* oldParent, CObject3D* newParent, CObject3D* object)
      : _oldParent(oldParent), _newParent(newParent), _object(object) {}

 protected:
  void UpdateLocalTransform() override;

 private:
  CObject3D* _oldParent;
  CObject3D* _newParent;
  CObject3D* _object;
};
