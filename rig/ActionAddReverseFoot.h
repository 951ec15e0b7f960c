#pragma once

#include "rig/ActionAddIK.h"

class CControllerReverseFoot;

// Puts a reverse-foot controller on the selected leg: two joints (CObject3D*), the top of the leg
// (hip) and the ball joint at the base of the toes, either order, with at least four joints from
// one to the other.
class CActionAddReverseFoot : public CActionAddConstrainedStringController3D {
  POM_USER_ACTION(CActionAddReverseFoot)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Not in the animation context; two selected joints of one free chain of at least four joints.
  static bool CanSelfExec();
  // Runs the command on the selected pair, top first.
  static void SelfExec();

  // Creates a reverse-foot controller under the character on the chain from `root` down to `end`
  // (either order), with its seven locators, tracks with keys in every layer that animates the
  // chain, and makes it the one selected controller. Null, nothing created, with a warning in the
  // log, when the two are not joints of one character's chain of at least four joints, or when the
  // last two joints are vertical or coincident (no forward direction for the foot).
  static CControllerReverseFoot* PublicExecute(CObject3D* root, CObject3D* end);
};
