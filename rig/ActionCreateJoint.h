#pragma once

#include "app/actions/UserActionInfo.h"
#include "rig/ActionCenteredElement.h"

class CCharacter;
class CJoint;
class CObject3D;

// The Create Joint tool of the rigging context: a press in a view starts one drag that places a
// new joint under the cursor on the camera-facing axis plane and follows the cursor; the release
// drops it midway through the mesh under the cursor, if any. The joint goes under the last
// selected object of the current character (or the character itself), with its axes along the
// world's; with the skeleton preferences' auto-orientation on, a parent joint that had no child
// joint is aimed at it in every stored pose. The whole drag is one undo step and one log line
// ("CreateJoint" with the character and the position). Return or Enter ends the tool.
class CActionCreateJoint : public CActionCenteredElement {
  POM_INTERACTIVE_USER_ACTION(CActionCreateJoint)
 public:
  // (character, global position): makes the joint as CreateJointAt does, with the parent's global
  // matrix taken at the press.
  void Execute(const CParamListBase& params, CParamList** results) override;

  // The gizmo is not offered while the tool is active.
  bool AllowMRSManipulator() const override { return false; }
  bool OnKeyDown(int key, int count, unsigned flags) override;
  bool OnLButtonDown(unsigned flags, QPoint point) override;
  bool OnMouseMove(unsigned flags, QPoint point) override;
  bool OnLButtonUp(unsigned flags, QPoint point) override;
  void OnLoseCapture() override;
  // Shows the joints ("RenderFlags" 0x1) in every view of the current scene's current layout.
  void OnActivateAction() override;

  // The registration's availability: a current character in transform mode 2 or 4 whose scene's
  // last selected object is a joint or a character.
  static bool CanActivate();

  // The object a new joint goes under: `character`'s scene's last selected object when it is the
  // character or lies below it, else the character.
  static CObject3D* FutureParent(CCharacter* character);
  // Makes a joint of `character` at global `position` under FutureParent, its local matrix
  // inverse(`parentMatrix`) with the position brought into the parent's frame as translation, named
  // "Joint_01" or the next free "Joint_NN"; orients a parent joint without joint child toward it
  // when the skeleton preferences ask; selects it alone and makes it the views' manipulated object.
  // Null without a character.
  static CJoint* CreateJointAt(CCharacter* character, const Vec4f& position, const Mat4f& parentMatrix);
  // Aims `parent` at its new only child joint `joint` in every bind pose and the reference pose (the
  // old reference pose without a reference pose), the child's rotation in each the identity.
  static void OrientParentToward(CCharacter* character, CJoint* parent, CJoint* joint);

  bool IsDragging() const { return _dragging; }

 private:
  bool _dragging = false;
  Mat4f _parentMatrix{1.f};
};
