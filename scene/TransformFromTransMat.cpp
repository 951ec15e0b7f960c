#include "scene/TransformFromTransMat.h"

#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/TransformComposition.h"
#include "scene/TransformMatrixAccess.h"

#include <glm/matrix.hpp>

#include <memory>

namespace TransformEngine {

namespace {

using Access = std::unique_ptr<TransformMatrixAccessBase>;

CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

// An object's new local matrix and global transform once `matrix` is applied in frame `frame` to
// its global transform `global` under the space `space`. False when the result is not finite.
bool ComputeNewTMs(const CObject3D* object, const Mat4f& matrix, const Transform& space,
                   const Transform& global, const Mat4f& frame, Mat4f& outLTM, Transform& outGTT) {
  const Mat4f d = frame * matrix * glm::inverse(frame) * global.matrix;
  if (!TransformComposition::IsFinite(d)) return false;
  CMRSKey key;
  object->ComputeLTKfromGTTs_GTT(key, space, Transform(d, Vec3f(1.f)));
  outGTT = Transform(d, key.GetScale());
  outLTM = key.Compose();
  return TransformComposition::IsFinite(outLTM);
}

// The local matrix that keeps `child` where it was under `oldParent` once its parent moved to
// `newParent`; `childLocal` is its local matrix before the change.
Mat4f KeepChildInPlace(const CObject3D* child, const Mat4f& childLocal, const Transform& oldParent,
                       const Transform& newParent) {
  Transform childGlobal;
  child->ComputeGTTfromGTTs_LTK(childGlobal, oldParent, CMRSKey::Decompose(childLocal));
  CMRSKey key;
  child->ComputeLTKfromGTTs_GTT(key, newParent, childGlobal);
  return key.Compose();
}

// The global transform of the object's space in a pose (the identity without a 3D parent).
template <class Getter>
Transform SpaceOf(const CObject3D* object, Getter getter) {
  const CObject3D* parent = Parent3D(object);
  return parent ? getter(parent) : Transform();
}

}  // namespace

void TransformFromTransMat(unsigned orientation, unsigned char flags, const Mat4f& matrix,
                           CObject3D* object) {
  if (!object || orientation > OrientationWorld) return;
  const int objectMode = object->GetCurrentTransformMode(false);
  if (objectMode < 1 || objectMode > 4) return;

  // The state before the change.
  CObject3D* parent = Parent3D(object);
  const Transform space = parent ? parent->GetCurrentGTT() : Transform();
  const Transform global = object->GetCurrentGTT();
  Mat4f frame = global.matrix;
  if (orientation == OrientationWorld) {
    frame = Mat4f(1.f);
    frame[3] = global.matrix[3];
  }
  const bool pivot = (flags & FlagPivotEdition) != 0;

  Access access(object->GetEditMatrixAccess());
  if (!access) return;
  Mat4f newLTM;
  Transform newGTT;
  if (!ComputeNewTMs(object, matrix, space, global, frame, newLTM, newGTT)) return;

  // With a bind pose current, the reference poses take the same edit in their own frames.
  const bool bindPoseEdit = object->GetCurrentTransformMode(true) == 2;
  const CCharacter* character = object->FindCharacter_Tmp();
  const bool hasRef = character && character->GetRefPose();
  struct PoseEdit {
    Access access;
    Transform before;
    Mat4f ltm{1.f};
    Transform after;
    bool valid = false;
  };
  PoseEdit ref, refOld;
  if (bindPoseEdit) {
    auto prepare = [&](PoseEdit& edit, TransformMatrixAccessBase* handle, const Transform& before,
                       const Transform& spaceBefore) {
      edit.access.reset(handle);
      edit.before = before;
      Mat4f poseFrame = before.matrix * glm::inverse(global.matrix) * frame;
      poseFrame[3] = before.matrix[3];
      edit.valid =
          edit.access && ComputeNewTMs(object, matrix, spaceBefore, before, poseFrame, edit.ltm, edit.after);
    };
    if (hasRef)
      prepare(ref, object->GetRefPoseEditMatrixAccess(), object->GetRefPoseGTT(),
              SpaceOf(object, [](const CObject3D* o) { return o->GetRefPoseGTT(); }));
    prepare(refOld, object->GetRefPoseOldEditMatrixAccess(), object->GetRefPoseOldGTT(),
            SpaceOf(object, [](const CObject3D* o) { return o->GetRefPoseOldGTT(); }));
  }

  access->SetMatrix(newLTM);
  access.reset();
  if (ref.valid) ref.access->SetMatrix(ref.ltm);
  if (refOld.valid) refOld.access->SetMatrix(refOld.ltm);
  if (!pivot) return;

  // Pivot edition: the children stay where they were, in every pose the edit changed.
  for (CDataObject* node : object->GetChildren()) {
    if (!node->IsObject3D()) continue;
    auto* child = static_cast<CObject3D*>(node);
    Access childAccess(child->GetEditMatrixAccess());
    if (!childAccess) continue;
    Access childRef, childRefOld;
    if (bindPoseEdit) {
      if (hasRef) childRef.reset(child->GetRefPoseEditMatrixAccess());
      childRefOld.reset(child->GetRefPoseOldEditMatrixAccess());
      if ((hasRef && !childRef) || !childRefOld) continue;
    }
    childAccess->SetMatrix(KeepChildInPlace(child, childAccess->GetMatrix(), global, newGTT));
    if (childRef && ref.valid)
      childRef->SetMatrix(KeepChildInPlace(child, childRef->GetMatrix(), ref.before, ref.after));
    if (childRefOld && refOld.valid)
      childRefOld->SetMatrix(KeepChildInPlace(child, childRefOld->GetMatrix(), refOld.before, refOld.after));
  }
}

}  // namespace TransformEngine
