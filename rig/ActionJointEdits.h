#pragma once
// The skeleton edits of the rig: parenting the selected joints to the last selected one, moving
// joints out of their chain to their character's root, deleting joints while keeping their
// children, and turning joint axes toward their aim child. Each takes one parameter, the scene
// (CScene*), and works on that scene's selection; re-parented joints keep their place in the world
// in every stored pose. They act on the rig only: their buttons are enabled while the edited
// character is in transform mode 2 (a pose other than the reference pose) or 4 (the reference pose
// without bind pose).

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <vector>

class CJoint;
class CScene;

// Parents every other selected joint to the last selected joint T. Joints driven by a controller,
// T itself and T's ancestors are skipped.
class CActionParentJoints : public CUserAction {
  POM_USER_ACTION(CActionParentJoints)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // T is a joint in transform mode 2 or 4, another selected object is a joint, and no other
  // selected joint is driven by a controller or is T or one of T's ancestors.
  static bool CanSelfExec();
  static void SelfExec();

  static void Apply(CScene* scene);
};

// Makes every selected joint that no controller drives a direct child of its own character's root;
// a joint under no character goes directly under the scene. Both keep their global transform.
class CActionUnparentJoints : public CUserAction {
  POM_USER_ACTION(CActionUnparentJoints)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The scene's current character is in mode 2 or 4, no selected joint is driven by a controller
  // and one of them may be deleted.
  static bool CanSelfExec();
  static void SelfExec();

  static void Apply(CScene* scene);
};

// Deletes the selected joints that may be deleted. Their children that are not selected and may be
// re-parented move, in place, to the root of the character above the removed joint (under no
// character: to the nearest ancestor that is not removed); the others go with the joint.
class CActionRemoveJoints : public CUserAction {
  POM_USER_ACTION(CActionRemoveJoints)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // A current character in the dialog manager, the scene's current character in mode 2 or 4, and
  // every selected joint may be deleted (an empty selection qualifies and does nothing).
  static bool CanSelfExec();
  static void SelfExec();

  static void Apply(CScene* scene);
};

// Turns each selected joint's axes toward its aim child in its character's current pose, with the
// axes of the skeleton preferences; joints of a character without current pose are skipped.
class CActionOrientJoints : public CUserAction {
  POM_USER_ACTION(CActionOrientJoints)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The last selected object is a joint in mode 2 or 4 whose character has a current pose.
  static bool CanSelfExec();
  static void SelfExec();

  // Orients `joints` with second axis `secondAxis` and aim axis `aimAxis` (0 X, 1 Y, 2 Z; -1 takes
  // the preference). `scene` is not used. Opens no undo step of its own: runs inside the caller's
  // action (the FBX import's post-process).
  static void PublicExecute(CScene* scene, const std::vector<CJoint*>& joints, int secondAxis, int aimAxis);
};
