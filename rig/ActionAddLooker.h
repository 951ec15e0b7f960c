#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CJoint;
class CLooker;

// Gives each selected joint a look-at controller aimed along one of its local axes: one unsigned
// parameter, the axis index (0 X, 1 Y, 2 Z, 3 -X, 4 -Y, 5 -Z). The selection is left as it is.
class CActionAddLooker : public CUserAction {
  POM_USER_ACTION(CActionAddLooker)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Runs the command with the axis of the first selected joint toward its first child joint.
  static void SelfExec();

  // The axis index along which `joint`'s first child joint lies in the joint's local frame (the
  // largest component of the child's bind-pose or build-pose translation, negative directions 3 to
  // 5); 0 (+X) without a child joint.
  static unsigned AxisTowardFirstChild(const CJoint& joint);
  // Puts a look-at controller on `joint`: a hidden joint under it at 9 times the distance to its
  // parent joint (60 without one) along axis `axis` (taken modulo 3, pointing the other way above
  // 2), and a controller named "Looker_" and the joint's name (made unique) on the chain from the
  // joint to the hidden joint, with tracks in every layer that animates the joint. Null, nothing
  // created, outside a character.
  static CLooker* PublicExecute(CJoint* joint, unsigned axis);
};
