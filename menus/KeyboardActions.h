#pragma once
// Commands made to be bound to keys: centring the focused camera, switching between a multi-view
// layout and the single view under the mouse pointer, navigating the views or resizing the paint
// brush while their key is held, and asking for the curve editor. They run by name from their key
// (CShortCutManager) and through the action manager like every command.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Aims the focused camera of the scene (parameter: CScene*) at the last selected 3D object, or at
// the origin when none is selected. Runs by name while there is a current scene.
class CActionCenterCamera : public CUserAction {
  POM_USER_ACTION(CActionCenterCamera)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Over a view of a multi-view layout: that view alone (layout 0) showing its camera; in the single
// view: back to the remembered layout, the camera going back into the view it came from. Nothing
// without a current scene or with the pointer outside the views. No parameters.
class CActionToggleLayoutFromMouse : public CUserAction {
  POM_USER_ACTION(CActionToggleLayoutFromMouse)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// While the key that ran it (parameter: its key code, the shortcut manager's last one) stays down,
// the mouse navigates the 3D views even while a tool such as the weight painter is active. Its
// key's auto-repeat does not run it again (flag 0x80).
class CActionMiscTranslateZoomRotateWhileInteractiveAction : public CUserAction {
  POM_USER_ACTION(CActionMiscTranslateZoomRotateWhileInteractiveAction)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// While its key stays down, mouse drags resize the paint brush. As above.
class CActionMiscResizeBrushWhilePaint : public CUserAction {
  POM_USER_ACTION(CActionMiscResizeBrushWhilePaint)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Asks for the curve editor: the key handler of the GL host toggles it after the key's command when
// the current scene is in the animation context and its layout neither forces nor forbids it.
class CActionMiscToggleCurveboard : public CUserAction {
  POM_USER_ACTION(CActionMiscToggleCurveboard)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
