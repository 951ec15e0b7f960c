#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CCharacter;
class CControllerIK;
class CObject3D;

// The base of the commands that put a chain controller on a selected pair of objects (the top and
// the bottom of a chain). Registered, but running it does nothing: it holds the selection rule the
// chain commands share.
class CActionAddConstrainedStringController3D : public CUserAction {
  POM_USER_ACTION(CActionAddConstrainedStringController3D)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Whether the current scene's selection is exactly two 3D objects of one chain of a character
  // that no controller drives yet, from the top (included) down to the bottom's parent; the bottom
  // may already be driven. `forIK` false (the reverse foot) also asks for joints and a chain of at
  // least four objects. The two objects, top first, go to `root` and `end` (either may be null),
  // also on a refusal as far as they were found.
  static bool IsSelectionValid(CObject3D** root, CObject3D** end, bool forIK);
  // Not in the animation context; the selection rule holds and the top's transform mode is 2 or 4.
  static bool CanSelfExecCommon(bool forIK);
};

// Puts an IK controller on the selected chain: two objects (CObject3D*), either order.
class CActionAddIK : public CActionAddConstrainedStringController3D {
  POM_USER_ACTION(CActionAddIK)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  static bool CanSelfExec();
  // Runs the command on the selected pair, top first.
  static void SelfExec();

  // Creates an IK controller under the top's character on the chain between `a` and `b` (either
  // order), gives it a track with keys in every layer that animates the chain, and makes it the one
  // selected controller. Null, nothing created, when neither object is an ancestor of the other or
  // an object between them is not one of the character's objects.
  static CControllerIK* PublicExecute(CObject3D* a, CObject3D* b);
  // Every key of the controller's IK tracks under `character` takes the chain's rig keys as its
  // reference records, each key marked in the running action's undo step.
  static void TakeRigRecords(CControllerIK* controller, CCharacter* character);
};
