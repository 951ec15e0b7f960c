#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CCameraAnimated;
class CCameraTarget;
class CHideJointForLooker;

// Adds an animated camera with its target, no parameters: the camera goes into the character of the
// last selected object, or into a new character named like the camera when nothing is selected. It
// stands at the character's origin looking along -Z, and its target 40 units in front of it.
class CActionAddCameraAnimated : public CUserAction {
  POM_USER_ACTION(CActionAddCameraAnimated)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Runs the command without parameters.
  static void SelfExec();

  // Gives `camera` a hidden joint 40 units in front of it (aligned with its character) and a target
  // on the chain from the camera to that joint. Null when the camera is not in a character.
  static CCameraTarget* AddCameraTargetAndHideJoint(CCameraAnimated* camera);
  // A target under the camera's character on the chain from `camera` to `joint`, named
  // "Camera_Target_01" (made unique), with tracks in every layer that animates the camera. Null
  // outside a character.
  static CCameraTarget* AddCameraTarget(CCameraAnimated* camera, CHideJointForLooker* joint);
};
