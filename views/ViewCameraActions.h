#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CParamList;
class CParamListBase;

// The commands that choose the camera a view of the current scene looks through. A camera index is
// a position in the scene's "CameraList": 0 perspective, 1 front, 2 back, 3 right, 4 left, 5 top,
// 6 bottom, then the animated cameras (an animated camera at its "CameraId" + 1). The choice is
// recorded for the current layout in the scene's "ViewCamIndices", so that it is saved with the
// document (a view setting, which undo leaves as it is). An index the scene's list does not hold
// changes nothing and posts an error line.

// The focused view shows the perspective camera.
class CActionSetCameraPerspective : public CUserAction {
  POM_USER_ACTION(CActionSetCameraPerspective)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
  // The focused view of the current scene shows camera `cameraIndex`; nothing without a current
  // scene or a focused view.
  static void StaticExecute(const CParamListBase& params, CParamList** results, int cameraIndex);
};

// View 0 of the current layout shows the perspective camera.
class CActionSetCameraFromButtonView : public CUserAction {
  POM_USER_ACTION(CActionSetCameraFromButtonView)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
  // View `viewIndex` of the current layout shows camera `cameraIndex`; nothing without a current
  // scene or for a view the layout does not have.
  static void StaticExecute(const CParamListBase& params, int cameraIndex, unsigned viewIndex);
};

// The focused view shows one of the six axis cameras.
class CActionSetCameraFront : public CUserAction {
  POM_USER_ACTION(CActionSetCameraFront)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
class CActionSetCameraBack : public CUserAction {
  POM_USER_ACTION(CActionSetCameraBack)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
class CActionSetCameraRight : public CUserAction {
  POM_USER_ACTION(CActionSetCameraRight)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
class CActionSetCameraLeft : public CUserAction {
  POM_USER_ACTION(CActionSetCameraLeft)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
class CActionSetCameraTop : public CUserAction {
  POM_USER_ACTION(CActionSetCameraTop)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
class CActionSetCameraBottom : public CUserAction {
  POM_USER_ACTION(CActionSetCameraBottom)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// The focused view shows the camera given as parameter (CCameraBase*). Needs its parameter: run
// without one it changes nothing.
class CActionSetCamera : public CUserAction {
  POM_USER_ACTION(CActionSetCamera)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// View `view` (unsigned) of the current layout shows the animated camera given first (CCameraBase*).
// Needs its parameters.
class CActionSetAnimatedCameraFromButtonView : public CUserAction {
  POM_USER_ACTION(CActionSetAnimatedCameraFromButtonView)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// The focused view shows the most recently selected camera, or the camera aimed by the most
// recently selected camera target; nothing when that object is neither.
class CActionSetCameraIfLastSelected : public CUserAction {
  POM_USER_ACTION(CActionSetCameraIfLastSelected)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
