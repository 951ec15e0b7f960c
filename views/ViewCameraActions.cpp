/*
 * Points views of the current scene at cameras. SelfExec hands a command to the action manager
 * with an empty parameter list, while Execute settles on a camera index and passes it to one of
 * two StaticExecute functions. The one in CActionSetCameraPerspective acts on the focused view and
 * serves the axis and selection commands too; the one in CActionSetCameraFromButtonView takes a
 * view index. Both end in ShowCamera, which checks the two indices, switches the view and records
 * the choice in the scene. No state is kept here between calls: scene, layout and focus are looked
 * up each time.
 */
#include "views/ViewCameraActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "scene/CameraBase.h"
#include "scene/Controller3D.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <vector>

// These static objects identify the commands: a SelfExec passes its own class's ActionInfo to the
// action manager. In each one the string repeats the class name, so a renamed class needs both
// changed.
CUserActionInfo<CActionSetCameraPerspective> CActionSetCameraPerspective::ActionInfo(
    "CActionSetCameraPerspective", 0);
CUserActionInfo<CActionSetCameraFromButtonView> CActionSetCameraFromButtonView::ActionInfo(
    "CActionSetCameraFromButtonView", 0);
CUserActionInfo<CActionSetCameraFront> CActionSetCameraFront::ActionInfo("CActionSetCameraFront", 0);
CUserActionInfo<CActionSetCameraBack> CActionSetCameraBack::ActionInfo("CActionSetCameraBack", 0);
CUserActionInfo<CActionSetCameraRight> CActionSetCameraRight::ActionInfo("CActionSetCameraRight", 0);
CUserActionInfo<CActionSetCameraLeft> CActionSetCameraLeft::ActionInfo("CActionSetCameraLeft", 0);
CUserActionInfo<CActionSetCameraTop> CActionSetCameraTop::ActionInfo("CActionSetCameraTop", 0);
CUserActionInfo<CActionSetCameraBottom> CActionSetCameraBottom::ActionInfo("CActionSetCameraBottom", 0);
CUserActionInfo<CActionSetCamera> CActionSetCamera::ActionInfo("CActionSetCamera", 0);
CUserActionInfo<CActionSetAnimatedCameraFromButtonView> CActionSetAnimatedCameraFromButtonView::ActionInfo(
    "CActionSetAnimatedCameraFromButtonView", 0);
CUserActionInfo<CActionSetCameraIfLastSelected> CActionSetCameraIfLastSelected::ActionInfo(
    "CActionSetCameraIfLastSelected", 0);

namespace {

// Positions of the default cameras in the scene's camera list.
enum : int { kPerspective = 0, kFront = 1, kBack = 2, kRight = 3, kLeft = 4, kTop = 5, kBottom = 6 };

// Null when there is no dialog manager, no current scene, or a current object of another kind. The
// kind test has to come before the static_cast, which checks nothing itself.
CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

// The index of `view` among the views of the scene's current layout, or -1.
int ViewIndexOf(CScene& scene, const CPomeliaView* view) {
  // A view is recognised by its address in the layout's vector, not by its contents. A pointer to
  // a copy, or to a view of another layout, therefore gives -1.
  const std::vector<CPomeliaView>* views = scene.GetLayoutViews(scene.GetLayoutIndex());
  if (!views || !view) return -1;
  for (size_t i = 0; i < views->size(); ++i)
    if (&(*views)[i] == view) return static_cast<int>(i);
  return -1;
}

// View `viewIndex` of the current layout shows camera `cameraIndex`, recorded for the layout; the
// interface is told that what lies under the pointer may have changed.
void ShowCamera(CScene& scene, int viewIndex, int cameraIndex) {
  std::vector<CPomeliaView>* views = scene.GetLayoutViews(scene.GetLayoutIndex());
  // A view index outside the layout ends the call silently; only a bad camera index, tested next,
  // posts a message. The negative test comes before the cast to size_t.
  if (!views || viewIndex < 0 || static_cast<size_t>(viewIndex) >= views->size()) return;
  // A replayed log or an older caller may name a camera the scene does not have.
  if (cameraIndex < 0 || static_cast<size_t>(cameraIndex) >= scene.GetCameraList().GetCount()) {
    // With seven cameras the valid indices are 0 to 6, so 7 ends here. The return comes before
    // ChangeCamera and AdaptViewCamIndices, so neither the view nor its record changes.
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("The scene has no camera %1: the view keeps its camera.").arg(cameraIndex),
        CLogProgressManager::LogError, false);
    return;
  }
  (*views)[static_cast<size_t>(viewIndex)].ChangeCamera(cameraIndex);
  // Takes the same pair of indices that ChangeCamera was just given, so that the layout's record
  // matches what the view shows.
  scene.AdaptViewCamIndices(viewIndex, cameraIndex, -1);
  CCustomControlGL::SendFakeMouseEventFromThread();
}

// The camera index of `camera` in its scene's list (its "CameraId" + 1); -1 for no camera.
int CameraIndexOf(CCameraBase* camera) {
  if (!camera) return -1;
  // Id -1 gives index 0, the perspective camera, and id 6 gives 7, the first place after kBottom.
  // Ids below -1 all become -1, which callers treat as no camera.
  const int32_t id = camera->GetCameraId();
  return id < -1 ? -1 : id + 1;
}

// Suits only commands whose Execute reads no parameters, since the list it sends is empty.
void RunWithoutParameters(const CUserActionInfoBase& info) {
  CUserActionManager::Get()->ExecuteAction(info, CParamList(), nullptr);
}

// Camera targets live in a folder above this one; they are told by their registered class.
bool IsCameraTarget(const CDataObject* object) {
  // The class is looked up by its registered name, so no header of the class is needed. A null
  // object, or a name that is not registered, gives false.
  CDataObjectRegBase* reg = CDataObjectRegBase::GetDataObjectReg(CAtom("class CCameraTarget"));
  return object && reg && object->IsKindOf(reg);
}

}  // namespace

// Neither the parameters nor the results are used; they are accepted so that the Execute methods
// can pass theirs on. The focused view is turned into an index because ShowCamera works by index,
// and -1 stops here.
void CActionSetCameraPerspective::StaticExecute(const CParamListBase&, CParamList**, int cameraIndex) {
  CScene* scene = CurrentScene();
  if (!scene) return;
  const int view = ViewIndexOf(*scene, scene->GetFocusedView());
  if (view >= 0) ShowCamera(*scene, view, cameraIndex);
}

void CActionSetCameraFromButtonView::StaticExecute(const CParamListBase&, int cameraIndex,
                                                   unsigned viewIndex) {
  // A view index too large for int turns negative on the usual two's complement platforms, and
  // ShowCamera then ignores it.
  if (CScene* scene = CurrentScene()) ShowCamera(*scene, static_cast<int>(viewIndex), cameraIndex);
}

void CActionSetCameraPerspective::Execute(const CParamListBase& params, CParamList** results) {
  StaticExecute(params, results, kPerspective);
}
void CActionSetCameraPerspective::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionSetCameraFromButtonView::Execute(const CParamListBase& params, CParamList**) {
  // The order here is camera, then view, the reverse of ShowCamera. Both are integers, so the
  // compiler would not notice a swap.
  StaticExecute(params, kPerspective, 0);
}
void CActionSetCameraFromButtonView::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

// The axis commands differ only in the constant they pass. Here kFront is 1, so the focused view
// gets the second camera of the list.
void CActionSetCameraFront::Execute(const CParamListBase& params, CParamList** results) {
  CActionSetCameraPerspective::StaticExecute(params, results, kFront);
}
void CActionSetCameraFront::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionSetCameraBack::Execute(const CParamListBase& params, CParamList** results) {
  CActionSetCameraPerspective::StaticExecute(params, results, kBack);
}
void CActionSetCameraBack::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionSetCameraRight::Execute(const CParamListBase& params, CParamList** results) {
  CActionSetCameraPerspective::StaticExecute(params, results, kRight);
}
void CActionSetCameraRight::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionSetCameraLeft::Execute(const CParamListBase& params, CParamList** results) {
  CActionSetCameraPerspective::StaticExecute(params, results, kLeft);
}
void CActionSetCameraLeft::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionSetCameraTop::Execute(const CParamListBase& params, CParamList** results) {
  CActionSetCameraPerspective::StaticExecute(params, results, kTop);
}
void CActionSetCameraTop::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

// kBottom, 6, is the last of the fixed positions; a camera with a higher index is reached through
// the commands below, which derive the index from a camera object.
void CActionSetCameraBottom::Execute(const CParamListBase& params, CParamList** results) {
  CActionSetCameraPerspective::StaticExecute(params, results, kBottom);
}
void CActionSetCameraBottom::SelfExec() {
  RunWithoutParameters(ActionInfo);
}

void CActionSetCamera::Execute(const CParamListBase& params, CParamList** results) {
  // Starts as null so that, when no camera is read, CameraIndexOf gives -1 and nothing changes.
  CCameraBase* camera = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CCameraBase*>(&camera));
  const int index = CameraIndexOf(camera);
  if (index >= 0) CActionSetCameraPerspective::StaticExecute(params, results, index);
}

void CActionSetAnimatedCameraFromButtonView::Execute(const CParamListBase& params, CParamList**) {
  CCameraBase* camera = nullptr;
  unsigned view = 0;
  // The readers stand in the order of the parameters, camera first and view second, and the
  // leading number is their count. All three must change together.
  params.ReadParams(2, new CReadParameterDirect<CCameraBase*>(&camera),
                    new CReadParameterDirect<unsigned>(&view));
  const int index = CameraIndexOf(camera);
  if (index >= 0) CActionSetCameraFromButtonView::StaticExecute(params, index, view);
}

void CActionSetCameraIfLastSelected::Execute(const CParamListBase& params, CParamList** results) {
  CScene* scene = CurrentScene();
  if (!scene) return;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  CDataObject* last = nullptr;
  // The loop runs to the end, so if several objects report being last selected, the later one in
  // the list wins. Null selections and selections without a parent are skipped.
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (object && object->IsLastSelected()) last = object;
  }
  CCameraBase* camera = nullptr;
  if (last && last->IsKindOf(CCameraBase::ClassReg())) {
    camera = static_cast<CCameraBase*>(last);
  } else if (IsCameraTarget(last)) {
    // A target's chain runs from the camera it aims to its hidden joint.
    CObject3D* root = static_cast<CController3D*>(last)->GetChainRootObject();
    // The root is tested before the cast, so a target whose chain starts at something other than a
    // camera leaves `camera` null.
    if (root && root->IsKindOf(CCameraBase::ClassReg())) camera = static_cast<CCameraBase*>(root);
  }
  // Every case without a camera meets here: nothing selected, an object of another kind, or a
  // target without a camera root all give -1, and the view keeps its camera.
  const int index = CameraIndexOf(camera);
  if (index >= 0) CActionSetCameraPerspective::StaticExecute(params, results, index);
}
void CActionSetCameraIfLastSelected::SelfExec() {
  RunWithoutParameters(ActionInfo);
}
