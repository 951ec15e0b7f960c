#pragma once

#include "app/actions/ParamListText.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>

class CCameraBase;
class CCustomControlGL;
class CParamList;
class CParamListBase;
class CScene;

// The commands that change what the views of the current scene show: the shading mode and the
// decorations of the focused view's camera ("RenderFlags", written through accessors), the heads-up
// interface of a GL control, and the view layout. Like the camera a view looks through, these are
// view settings: saved with the document, but left alone by undo.

// The GL control travels in the action log as whether it was set; reading a logged "1" gives the
// main window's control.
template <>
struct CParamText<CCustomControlGL*> {
  static QString ToString(CCustomControlGL* const& value);
  static bool FromString(const QString& token, CCustomControlGL*& value, CParamValueStore* store);
};

// Shading of the focused camera. Each toggle leaves wireframe or one of the two shaded modes on,
// and never both shaded modes: wireframe off turns textured on when untextured is off; switching
// one shaded mode clears the other, and when that leaves nothing drawn the other comes back on.
class CActionToggleWireframe : public CUserAction {
  POM_USER_ACTION(CActionToggleWireframe)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
  // The flags `flags` become after the wireframe toggle.
  static uint32_t Toggled(uint32_t flags);
};
class CActionToggleTextured : public CUserAction {
  POM_USER_ACTION(CActionToggleTextured)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
  static uint32_t Toggled(uint32_t flags);
};
class CActionToggleUntextured : public CUserAction {
  POM_USER_ACTION(CActionToggleUntextured)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
  static uint32_t Toggled(uint32_t flags);
};
// Lighting on or off in the focused view.
class CActionToggleUnlit : public CUserAction {
  POM_USER_ACTION(CActionToggleUnlit)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Toggles the decoration bits given as parameter (unsigned) on the focused camera; with the display
// preference "ShowHideOnAllViews" set, every camera of the scene gets the opposite of the focused
// camera's state instead, so that all views end alike. Needs its parameter; the classes below run
// it for one decoration each.
class CActionToggleRenderFlag : public CUserAction {
  POM_USER_ACTION(CActionToggleRenderFlag)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(uint32_t flag);
  // Runs the registered command `info` with `flag` as its parameter.
  static void RunWithFlag(const CUserActionInfoBase& info, uint32_t flag);
};
class CActionToggleJoints : public CActionToggleRenderFlag {
  POM_USER_ACTION(CActionToggleJoints)
 public:
  static void SelfExec();
};
// Runs without parameters only while joints are drawn in the light style (the classic style draws
// no hidden bones).
class CActionToggleHiddenBones : public CActionToggleRenderFlag {
  POM_USER_ACTION(CActionToggleHiddenBones)
 public:
  static bool CanSelfExec();
  static void SelfExec();
};
class CActionTogglePivots : public CActionToggleRenderFlag {
  POM_USER_ACTION(CActionTogglePivots)
 public:
  static void SelfExec();
};
class CActionToggleGrid : public CActionToggleRenderFlag {
  POM_USER_ACTION(CActionToggleGrid)
 public:
  static void SelfExec();
};
class CActionToggleSkinning : public CActionToggleRenderFlag {
  POM_USER_ACTION(CActionToggleSkinning)
 public:
  static void SelfExec();
};
class CActionToggleBlendshapeInteractiveZones : public CActionToggleRenderFlag {
  POM_USER_ACTION(CActionToggleBlendshapeInteractiveZones)
 public:
  static void SelfExec();
};

// Shows or hides the heads-up interface of a GL control. Parameters: the control
// (CCustomControlGL*) and whether to show it (bool). Without parameters: the main window's control,
// to the opposite of its current state.
class CActionToggleHUD : public CUserAction {
  POM_USER_ACTION(CActionToggleHUD)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// The four view layouts (single view, two views, two views and the curve editor, four views).
// The single view keeps the camera of the view that had the focus.
class CActionToggleLayoutSingleView : public CUserAction {
  POM_USER_ACTION(CActionToggleLayoutSingleView)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
class CActionToggleLayout2Views : public CUserAction {
  POM_USER_ACTION(CActionToggleLayout2Views)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
class CActionToggleLayout2ViewsCurveboard : public CUserAction {
  POM_USER_ACTION(CActionToggleLayout2ViewsCurveboard)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
class CActionToggleLayout4Views : public CUserAction {
  POM_USER_ACTION(CActionToggleLayout4Views)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

namespace viewdisplay {
// The scene the views show: the dialog manager's current scene, or null.
CScene* CurrentScene();
// That scene's focused camera, or null.
CCameraBase* FocusedCamera();
}  // namespace viewdisplay
