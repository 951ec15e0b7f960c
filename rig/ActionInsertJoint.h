#pragma once

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/Geo3D.h"
#include "objectmodel/ValueTypes.h"

#include <QPoint>

class CCharacter;
class CJoint;

// Accepts the joints of the dialog manager's current character (the view picking of Insert Joint).
class CJointPredicate : public CObjectPredicate {
 public:
  bool operator()(const CDataObject* object) const override;
};

// The Insert Joint tool of the rigging context: a press on a bone of the current character starts
// one drag that puts a new joint on that bone, at the point of the bone nearest to the mouse ray,
// and slides it along the bone while the mouse moves. The new joint takes the bone's parent joint
// as parent and the bone's child joint as child, which keeps its place in the world. A bone inside
// a constrained chain (both ends sharing one constraint target) is left alone. The whole drag is one
// undo step and one log line ("InsertJoint" with the bone's child joint and the position). Return or
// Enter ends the tool.
class CActionInsertJoint : public CInteractiveUserAction {
  POM_INTERACTIVE_USER_ACTION(CActionInsertJoint)
 public:
  // (joint at the end of the bone, global position): InsertJointAt with the matrix of the joint's
  // parent taken at the press.
  void Execute(const CParamListBase& params, CParamList** results) override;

  bool OnKeyDown(int key, int count, unsigned flags) override;
  bool OnLButtonDown(unsigned flags, QPoint point) override;
  bool OnMouseMove(unsigned flags, QPoint point) override;
  bool OnLButtonUp(unsigned flags, QPoint point) override;
  void OnLoseCapture() override;

  // Puts the new joint at the point of the bone nearest to the mouse ray under `point` and runs the
  // open mouse action; nothing without a ray or a nearest point.
  void PlaceJoint(const QPoint& point);

  // The registration's availability: a current character in transform mode 2 or 4 with at least
  // two joints.
  static bool CanActivate();

  // The bone's child joint for a pick of `parent` with element `element`: the element-th child of
  // `parent` that is a joint (elements count from 1; 0 is the joint itself and names no bone).
  static CJoint* BoneChild(CJoint* parent, unsigned element);
  // Whether a joint must not be inserted above `child`: its constraint targets an object and the
  // constraint of its parent targets the same one.
  static bool InConstrainedChain(const CJoint* child);
  // The point of the bone from `a` to `b` nearest to the ray's line, kept between the bone's ends;
  // false for a bone of no length or a ray parallel to it.
  static bool NearestOnBone(const Vec4f& a, const Vec4f& b, const Geo3D::Segment& ray, Vec4f& out);
  // Makes a joint N under `child`'s parent P at global `position` (translation only: N keeps P's
  // axes; `parentMatrix` is P's global matrix), moves `child` under N keeping its global transform in
  // every pose, names N "Joint_01" or the next free "Joint_NN" and selects it alone. Null when
  // `child` has no parent.
  static CJoint* InsertJointAt(CJoint* child, const Vec4f& position, const Mat4f& parentMatrix);

  CJoint* GetBoneChild() const { return _child; }
  bool IsDragging() const { return _dragging; }

 private:
  CJoint* _child = nullptr;
  bool _dragging = false;
  Mat4f _parentMatrix{1.f};
  // The bone's ends (global positions of the child's parent and of the child) at the press.
  Vec4f _boneStart{0.f, 0.f, 0.f, 1.f};
  Vec4f _boneEnd{0.f, 0.f, 0.f, 1.f};
};
