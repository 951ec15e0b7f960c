/*
 * Changes how the current scene's views are drawn and laid out. The shading commands compute new
 * flags with a pure Toggled function, and ApplyShading writes the differences to the focused
 * camera. The decoration commands send one flag through the action manager by RunWithFlag and
 * share the Execute of CActionToggleRenderFlag, which changes the focused camera or all cameras.
 * The heads-up command carries a control pointer and a state as parameters, which is why a text
 * form of that pointer is defined here. The layout commands only pass a layout constant to
 * CActionToggleLayout.
 */
#include "views/ViewDisplayActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/DisplayPreferences.h"
#include "scene/CameraBase.h"
#include "scene/Scene.h"
#include "scene/SceneViewActions.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

// Each command has its own object, including the decoration commands that inherit their Execute.
// That keeps them distinct for the action manager although they run the same code.
CUserActionInfo<CActionToggleWireframe> CActionToggleWireframe::ActionInfo("CActionToggleWireframe", 0);
CUserActionInfo<CActionToggleTextured> CActionToggleTextured::ActionInfo("CActionToggleTextured", 0);
CUserActionInfo<CActionToggleUntextured> CActionToggleUntextured::ActionInfo("CActionToggleUntextured", 0);
CUserActionInfo<CActionToggleUnlit> CActionToggleUnlit::ActionInfo("CActionToggleUnlit", 0);
CUserActionInfo<CActionToggleRenderFlag> CActionToggleRenderFlag::ActionInfo("CActionToggleRenderFlag", 0);
CUserActionInfo<CActionToggleJoints> CActionToggleJoints::ActionInfo("CActionToggleJoints", 0);
CUserActionInfo<CActionToggleHiddenBones> CActionToggleHiddenBones::ActionInfo("CActionToggleHiddenBones", 0);
CUserActionInfo<CActionTogglePivots> CActionTogglePivots::ActionInfo("CActionTogglePivots", 0);
CUserActionInfo<CActionToggleGrid> CActionToggleGrid::ActionInfo("CActionToggleGrid", 0);
CUserActionInfo<CActionToggleSkinning> CActionToggleSkinning::ActionInfo("CActionToggleSkinning", 0);
CUserActionInfo<CActionToggleBlendshapeInteractiveZones> CActionToggleBlendshapeInteractiveZones::ActionInfo(
    "CActionToggleBlendshapeInteractiveZones", 0);
CUserActionInfo<CActionToggleHUD> CActionToggleHUD::ActionInfo("CActionToggleHUD", 0);
CUserActionInfo<CActionToggleLayoutSingleView> CActionToggleLayoutSingleView::ActionInfo(
    "CActionToggleLayoutSingleView", 0);
CUserActionInfo<CActionToggleLayout2Views> CActionToggleLayout2Views::ActionInfo("CActionToggleLayout2Views",
                                                                                 0);
CUserActionInfo<CActionToggleLayout2ViewsCurveboard> CActionToggleLayout2ViewsCurveboard::ActionInfo(
    "CActionToggleLayout2ViewsCurveboard", 0);
CUserActionInfo<CActionToggleLayout4Views> CActionToggleLayout4Views::ActionInfo("CActionToggleLayout4Views",
                                                                                 0);

// Only whether the pointer is set is written, because an address means nothing in another run. Any
// control that is not null therefore reads back as the main window's.
QString CParamText<CCustomControlGL*>::ToString(CCustomControlGL* const& value) {
  return CParamText<bool>::ToString(value != nullptr);
}

bool CParamText<CCustomControlGL*>::FromString(const QString& token, CCustomControlGL*& value,
                                               CParamValueStore* store) {
  // Text that is not a valid bool returns false and leaves `value` as it was. A valid false gives
  // null, which CActionToggleHUD::Execute ignores.
  bool set = false;
  if (!CParamText<bool>::FromString(token, set, store)) return false;
  value = set ? CCustomControlGL::GetMainFrame() : nullptr;
  return true;
}

namespace viewdisplay {

CScene* CurrentScene() {
  // The manager may not exist yet, hence GetOrNot and the null test. An object that is not a
  // CScene also counts as no scene.
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

CCameraBase* FocusedCamera() {
  CScene* scene = CurrentScene();
  return scene ? scene->GetFocusedCam() : nullptr;
}

}  // namespace viewdisplay

using viewdisplay::CurrentScene;
using viewdisplay::FocusedCamera;

namespace {

// These three bits are the only ones ApplyShading compares, so a camera's other render flags are
// left alone.
constexpr uint32_t kTextured = CCameraBase::RenderTextured;
constexpr uint32_t kUntextured = CCameraBase::RenderUntextured;
constexpr uint32_t kWireframe = CCameraBase::RenderWireframe;


// Writes the shading bits `toggled` gives for the focused camera's current flags.
void ApplyShading(uint32_t (*toggled)(uint32_t)) {
  CCameraBase* camera = FocusedCamera();
  if (!camera) return;
  // The exclusive or marks the bits that differ, and only those are set. Going from untextured to
  // textured, for instance, makes two SetRenderFlag calls, and the wireframe bit is not touched.
  const uint32_t before = camera->GetRenderFlags();
  const uint32_t after = toggled(before);
  for (uint32_t bit : {kWireframe, kTextured, kUntextured})
    if ((before ^ after) & bit) camera->SetRenderFlag(bit, (after & bit) != 0);
}

// For commands whose Execute reads no parameters. The decoration and heads-up commands build their
// own lists instead.
void RunWithoutParameters(const CUserActionInfoBase& info) {
  CUserActionManager::Get()->ExecuteAction(info, CParamList(), nullptr);
}

}  // namespace

// Shading ----------------------------------------------------------------------------------------

uint32_t CActionToggleWireframe::Toggled(uint32_t flags) {
  // Wireframe alone becomes textured alone, because the flip leaves nothing to draw. Wireframe
  // with untextured becomes untextured, and textured alone becomes textured with wireframe.
  flags ^= kWireframe;
  if (!(flags & (kUntextured | kWireframe))) flags |= kTextured;
  return flags;
}

uint32_t CActionToggleTextured::Toggled(uint32_t flags) {
  // The flip must come before the last test, which looks at its result. Textured alone becomes
  // untextured, and untextured alone becomes textured, so without wireframe repeated calls
  // alternate between the two. With wireframe on, textured simply goes on and off.
  flags ^= kTextured;
  flags &= ~kUntextured;
  if (!(flags & (kTextured | kWireframe))) flags |= kUntextured;
  return flags;
}

uint32_t CActionToggleUntextured::Toggled(uint32_t flags) {
  // The mirror of the textured rule: untextured alone falls back to textured, while wireframe with
  // textured becomes wireframe with untextured.
  flags ^= kUntextured;
  flags &= ~kTextured;
  if (!(flags & (kUntextured | kWireframe))) flags |= kTextured;
  return flags;
}

void CActionToggleWireframe::Execute(const CParamListBase&, CParamList**) {
  // Toggled is looked up in the class first, so each of the three shading commands passes its own
  // rule although the bodies read the same.
  ApplyShading(&Toggled);
}
void CActionToggleWireframe::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionToggleTextured::Execute(const CParamListBase&, CParamList**) {
  ApplyShading(&Toggled);
}
void CActionToggleTextured::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionToggleUntextured::Execute(const CParamListBase&, CParamList**) {
  ApplyShading(&Toggled);
}
void CActionToggleUntextured::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionToggleUnlit::Execute(const CParamListBase&, CParamList**) {
  // This bit is independent of the shading modes, so it needs no Toggled rule. It changes the
  // focused camera only, whatever the preference for all views says.
  if (CCameraBase* camera = FocusedCamera()) camera->ToggleRenderFlag(CCameraBase::RenderUnlit);
}
void CActionToggleUnlit::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

// Decorations ------------------------------------------------------------------------------------

void CActionToggleRenderFlag::Execute(const CParamListBase& params, CParamList**) {
  // Starts at 0, which StaticExecute ignores, so a run that reads no flag changes nothing.
  uint32_t flag = 0;
  params.ReadParams(1, new CReadParameterDirect<unsigned>(&flag));
  StaticExecute(flag);
}

void CActionToggleRenderFlag::StaticExecute(uint32_t flag) {
  CScene* scene = CurrentScene();
  CCameraBase* focused = scene ? scene->GetFocusedCam() : nullptr;
  if (!focused || !flag) return;
  // Without display preferences the command acts on the focused camera alone, as it does when the
  // preference is off.
  const CDisplayPreferences* display = CDisplayPreferences::Find();
  if (!display || !display->GetShowHideOnAllViews()) {
    focused->ToggleRenderFlag(flag);
    return;
  }
  // Every camera takes the focused camera's new state, whatever it showed before.
  const bool on = !focused->HasRenderFlag(flag);
  // `on` is fixed before the loop, so changing the focused camera on the way cannot alter what the
  // later ones get. If its grid is off while two other cameras show theirs, `on` is true and all
  // three end with the grid shown.
  const CReferenceArray<CCameraBase>& cameras = scene->GetCameraList();
  for (size_t i = 0; i < cameras.GetCount(); ++i)
    if (CCameraBase* camera = cameras[i]) camera->SetRenderFlag(flag, on);
}

// The parameter is written as unsigned because CActionToggleRenderFlag::Execute reads it as
// unsigned; the two types must stay the same.
void CActionToggleRenderFlag::RunWithFlag(const CUserActionInfoBase& info, uint32_t flag) {
  CUserActionManager::Get()->ExecuteAction(info, CParamList(1, new CParameterDirect<unsigned>(flag)),
                                           nullptr);
}

void CActionToggleJoints::SelfExec() {
  // ActionInfo is this class's own, which hides the one of the base class. The same holds for the
  // decoration commands below.
  RunWithFlag(ActionInfo, CCameraBase::RenderJoints);
}

bool CActionToggleHiddenBones::CanSelfExec() {
  // Missing preferences count as permission; otherwise the joint display mode must be the light
  // one.
  const CDisplayPreferences* display = CDisplayPreferences::Find();
  return !display || display->GetJointDisplayMode() == CDisplayPreferences::JointDisplayLight;
}
void CActionToggleHiddenBones::SelfExec() {
  // The mode is tested on this path only. The inherited Execute, when given the flag directly,
  // does not ask CanSelfExec.
  if (CanSelfExec()) RunWithFlag(ActionInfo, CCameraBase::RenderHiddenBones);
}

void CActionTogglePivots::SelfExec() {
  RunWithFlag(ActionInfo, CCameraBase::RenderPivots);
}

void CActionToggleGrid::SelfExec() {
  RunWithFlag(ActionInfo, CCameraBase::RenderGrid);
}

// Like the other decorations this ends in CActionToggleRenderFlag::StaticExecute, so the
// preference for all views applies to it as well.
void CActionToggleSkinning::SelfExec() {
  RunWithFlag(ActionInfo, CCameraBase::RenderSkinning);
}

void CActionToggleBlendshapeInteractiveZones::SelfExec() {
  RunWithFlag(ActionInfo, CCameraBase::RenderBlendshapeZones);
}

// Heads-up interface -----------------------------------------------------------------------------

void CActionToggleHUD::Execute(const CParamListBase& params, CParamList**) {
  // Null unless a control is read, in which case the command does nothing; `show` is then of no
  // effect.
  CCustomControlGL* control = nullptr;
  bool show = true;
  params.ReadParams(2, new CReadParameterDirect<CCustomControlGL*>(&control),
                    new CReadParameterDirect<bool>(&show));
  if (control) control->ShowHUD(show);
}

void CActionToggleHUD::SelfExec() {
  // The new state is worked out here and sent as a plain bool, so the command says "show" or
  // "hide" rather than "toggle". Running it again with the same parameters gives the same state.
  // The order, control and then bool, must match the readers in Execute.
  CCustomControlGL* main = CCustomControlGL::GetMainFrame();
  if (!main) return;
  CUserActionManager::Get()->ExecuteAction(ActionInfo,
                                           CParamList(2, new CParameterDirect<CCustomControlGL*>(main),
                                                      new CParameterDirect<bool>(!main->GetShowHUD())),
                                           nullptr);
}

// Layouts ----------------------------------------------------------------------------------------

void CActionToggleLayoutSingleView::Execute(const CParamListBase&, CParamList**) {
  // The layout change itself is left to CActionToggleLayout; the four commands here differ only in
  // the constant they pass.
  CActionToggleLayout::ToggleLayout(CScene::LayoutSingle);
}
void CActionToggleLayoutSingleView::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionToggleLayout2Views::Execute(const CParamListBase&, CParamList**) {
  CActionToggleLayout::ToggleLayout(CScene::LayoutTwoViews);
}
void CActionToggleLayout2Views::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

// Uses a layout constant of its own, separate from LayoutTwoViews, so the two commands with two
// views do not share a layout index.
void CActionToggleLayout2ViewsCurveboard::Execute(const CParamListBase&, CParamList**) {
  CActionToggleLayout::ToggleLayout(CScene::LayoutCurveboard);
}
void CActionToggleLayout2ViewsCurveboard::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionToggleLayout4Views::Execute(const CParamListBase&, CParamList**) {
  CActionToggleLayout::ToggleLayout(CScene::LayoutFourViews);
}
// An empty list is enough, since Execute fixes the layout itself.
void CActionToggleLayout4Views::SelfExec() {
  RunWithoutParameters(ActionInfo);
}
