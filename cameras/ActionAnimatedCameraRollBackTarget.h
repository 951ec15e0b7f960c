#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CCameraAnimated;
class CCameraTarget;
class CScene;

// Puts the target of the selected animated camera (or the selected camera target) back 40 units
// straight in front of the camera at each selected key of the current layer; no parameters. The
// other keys are left as they are; the layer's closing entry is never changed.
class CActionAnimatedCameraRollBackTarget : public CUserAction {
  POM_USER_ACTION(CActionAnimatedCameraRollBackTarget)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Whether the last selected object is a camera target, or an animated camera with a target, and
  // the target is in the animation or no-pose transform mode.
  static bool CanSelfExec();
  static void SelfExec();

  // The camera and target of the last selection of `scene`; false when it names neither.
  static bool FindCameraAndTarget(CScene* scene, CCameraAnimated*& camera, CCameraTarget*& target);
};
