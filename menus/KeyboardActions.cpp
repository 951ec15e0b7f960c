/*
 * Turns key presses into changes of the camera, the layout and the interaction state of the main
 * GL host. A SelfExec packs what its command needs, such as the current scene or the last key
 * code, into a parameter list and passes it to the action manager; Execute reads it back and
 * checks it again before acting. The layout switch keeps its memory in two members of the scene,
 * so each scene remembers its own layout. The curve editor command only raises a shared flag that
 * is acted on elsewhere.
 */
#include "menus/KeyboardActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "menus/ShortCutManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/CameraBase.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"

CUserActionInfo<CActionCenterCamera> CActionCenterCamera::ActionInfo("CActionCenterCamera", 0);
CUserActionInfo<CActionToggleLayoutFromMouse> CActionToggleLayoutFromMouse::ActionInfo(
    "CActionToggleLayoutFromMouse", 0);
// Flag 0x80: the auto-repeat of the held key does not arm the state again.
CUserActionInfo<CActionMiscTranslateZoomRotateWhileInteractiveAction>
    CActionMiscTranslateZoomRotateWhileInteractiveAction::ActionInfo(
        "CActionMiscTranslateZoomRotateWhileInteractiveAction", 0x80);
CUserActionInfo<CActionMiscResizeBrushWhilePaint> CActionMiscResizeBrushWhilePaint::ActionInfo(
    "CActionMiscResizeBrushWhilePaint", 0x80);
CUserActionInfo<CActionMiscToggleCurveboard> CActionMiscToggleCurveboard::ActionInfo(
    "CActionMiscToggleCurveboard", 0);

namespace {

// Null without a dialog manager, without a current object, or when that object is not a scene. The
// kind test is what makes the static_cast valid.
CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  CDataObject* object = dialogs ? dialogs->GetCurrentScene() : nullptr;
  return object && object->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(object) : nullptr;
}

template <class T>
T ReadFirst(const CParamListBase& params, T fallback) {
  // Starting from the fallback means that a list from which nothing is read yields the fallback
  // instead of an uninitialised value.
  T value = fallback;
  params.ReadParams(1, new CReadParameterDirect<T>(&value));
  return value;
}

// The value of an int member of the scene, read in place.
int32_t MemberOf(CScene* scene, const CMemberStructAtom<int32_t>& member) {
  // GetPtr gives an untyped address, and the int32_t cast holds only because the parameter type
  // admits int32_t members alone. This path is for reading; writes go through CAccessor.
  return *static_cast<const int32_t*>(member.GetPtr(static_cast<CDataObjectBase*>(scene)));
}

void RunWithoutParameters(const CUserActionInfoBase& info) {
  CUserActionManager::Get()->ExecuteAction(info, CParamList(), nullptr);
}

// The key code is taken here, when the command is launched, and travels as a parameter, so Execute
// does not depend on which key the shortcut manager saw last.
void RunWithLastKeyCode(const CUserActionInfoBase& info) {
  CUserActionManager::Get()->ExecuteAction(
      info, CParamList(1, new CParameterDirect<unsigned int>(CShortCutManager::Get()->GetLastKeyCode())),
      nullptr);
}

}  // namespace

// ---- Center camera ----

bool CActionCenterCamera::CanSelfExec() {
  return CurrentScene() != nullptr;
}

// Does not test the scene itself: without one, a null pointer is passed along and Execute returns
// on it.
void CActionCenterCamera::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo, CParamList(1, new CParameterDirect<CScene*>(CurrentScene())), nullptr);
}

void CActionCenterCamera::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = ReadFirst<CScene*>(params, nullptr);
  if (!scene) return;
  // The origin as a point (w is 1). It stays the target when nothing is selected or when the last
  // selection belongs to something other than a 3D object.
  Vec4f target(0.f, 0.f, 0.f, 1.f);
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  if (object && object->IsKindOf(CObject3D::ClassReg()))
    target = static_cast<CObject3D*>(object)->GetRenderGTM()[3];
  // Camera and view both come from the scene's focus, so the two belong together. Without a
  // focused camera nothing moves.
  if (CCameraBase* camera = scene->GetFocusedCam()) camera->CenterOnPoint(target, scene->GetFocusedView());
}

// ---- Layout from the mouse ----

void CActionToggleLayoutFromMouse::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

// Works as a two-way switch. Say layout 3 is shown and the pointer is over view 2 with camera 5: 3
// and 2 are stored in the scene and the single layout opens with camera 5. The next run restores
// layout 3 and puts the camera now in the single view, perhaps a different one by then, into view
// 2.
void CActionToggleLayoutFromMouse::Execute(const CParamListBase&, CParamList**) {
  CScene* scene = CurrentScene();
  CCustomControlGL* host = MainGLHost();
  if (!scene || !host) return;
  QPoint pointer;
  host->GetCursorPos(&pointer);
  int view = -1;
  // Fills in the view under the pointer. It guards both directions, so even the way back from the
  // single view needs the pointer inside it.
  if (!scene->IsInViews(pointer, view)) return;
  if (scene->GetLayoutIndex() == CScene::LayoutSingle) {
    // Back to the remembered layout; the camera of the single view returns to its view.
    scene->ChangeLayout(static_cast<CScene::ELayout>(MemberOf(scene, CScene::__ToggledLayoutIndex)),
                        MemberOf(scene, CScene::__ToggledLocalViewIndex),
                        scene->GetViewCamIndexFromLayoutAndView(0, 0));
  } else {
    scene->UpdateFocusedViewStatus(0, pointer);
    // Layout and camera must be read before ChangeLayout, since afterwards the scene would report
    // the single layout and the way back would be lost.
    const int layout = scene->GetLayoutIndex();
    const int camera = scene->GetViewCamIndexFromLayoutAndView(layout, view);
    {
      // Each accessor lives in its own block, so both edits have ended before the layout changes.
      CAccessor<CMemberStructAtom<int32_t>> toggled(scene, CScene::__ToggledLayoutIndex);
      toggled.Value() = layout;
    }
    {
      CAccessor<CMemberStructAtom<int32_t>> toggledView(scene, CScene::__ToggledLocalViewIndex);
      toggledView.Value() = view;
    }
    // The single layout has just view 0, so the camera is what carries over the view that was
    // pointed at.
    scene->ChangeLayout(CScene::LayoutSingle, 0, camera);
  }
  // Hover states follow the new layout; an open context menu belongs to the old one.
  CCustomControlGL::SendFakeMouseEventFromThread();
  if (CControlHost* controls = host->GetControlHost()) controls->CloseContextMenus();
}

// ---- Held-key commands ----

void CActionMiscTranslateZoomRotateWhileInteractiveAction::SelfExec() {
  RunWithLastKeyCode(ActionInfo);
}

void CActionMiscTranslateZoomRotateWhileInteractiveAction::Execute(const CParamListBase& params,
                                                                   CParamList**) {
  // Without a parameter the code is 0, which is still passed on to the host.
  const unsigned code = ReadFirst<unsigned int>(params, 0u);
  if (CCustomControlGL* host = MainGLHost()) host->ShortcuttedTranslateZoomRotateWhilePaint(code);
}

void CActionMiscResizeBrushWhilePaint::SelfExec() {
  RunWithLastKeyCode(ActionInfo);
}

void CActionMiscResizeBrushWhilePaint::Execute(const CParamListBase& params, CParamList**) {
  const unsigned code = ReadFirst<unsigned int>(params, 0u);
  if (CCustomControlGL* host = MainGLHost()) host->ShortcuttedResizeBrushWhilePaint(code);
}

// ---- Curve editor ----

void CActionMiscToggleCurveboard::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionMiscToggleCurveboard::Execute(const CParamListBase&, CParamList**) {
  // Sets the flag instead of flipping it, so two runs before it is consumed still count as one
  // request.
  CRenderControlRoot::CurveboardNeedsToggle = true;
}
