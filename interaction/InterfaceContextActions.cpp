/*
 * Switches the current scene between its rigging and animation contexts and asks the follow-up
 * questions. SelfExec works out the opposite context and runs the general command, whose Execute
 * hands the scene to one of two target commands that write the context index. Only on the way to
 * animation does it then test whether a question is due and open the dialog over the main
 * interface.
 */
#include "interaction/InterfaceContextActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "rig/LeavingRigMode.h"
#include "scene/Scene.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/RenderDialog.h"

CUserActionInfo<CActionChangeInterfaceContext> CActionChangeInterfaceContext::ActionInfo(
    "CActionChangeInterfaceContext",
    CUserActionInfoBase::FlagNoServices | CUserActionInfoBase::FlagSynchronous);
CUserActionInfo<CActionChangeInterfaceContextToRigging> CActionChangeInterfaceContextToRigging::ActionInfo(
    "CActionChangeInterfaceContextToRigging", 0);
CUserActionInfo<CActionChangeInterfaceContextToAnimation>
    CActionChangeInterfaceContextToAnimation::ActionInfo("CActionChangeInterfaceContextToAnimation", 0);

namespace {

CScene* CurrentScene() {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  // The cast gives null both for a missing scene and for an object of another class.
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

CScene* ReadScene(const CParamListBase& params) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  return scene;
}

// Opens the question of `registration` on the root of the main interface, centred in the client
// area with the keyboard focus. Nothing without that root (programs without the interface).
void OpenCentred(CDialogRegBase& registration) {
  CRenderControl* root = CHostServices::GetMainRoot();
  CRenderDialog* dialog = root ? registration.CreateDialog(root) : nullptr;
  if (!dialog) return;
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle rect = dialog->GetLocalRect();
  // A client area 1200 wide and a dialog 400 wide give x = 400. A dialog larger than the client
  // area gets a negative position and overhangs equally on both sides.
  dialog->MoveWindow((client.Width() - rect.Width()) / 2, (client.Height() - rect.Height()) / 2);
  dialog->SetFocus();
}

}  // namespace

void CActionChangeInterfaceContext::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  // Starts as 0, so the target is rigging unless the parameter says otherwise.
  unsigned char target = 0;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene),
                    new CReadParameterDirect<unsigned char>(&target));
  if (!scene) return;
  const CParamList forward(1, new CParameterDirect<CScene*>(scene));
  // Only 1 means animation; any other value goes to rigging.
  if (target != 1)
    CUserActionManager::Get()->ExecuteAction(CActionChangeInterfaceContextToRigging::ActionInfo, forward,
                                             nullptr);
  else
    CUserActionManager::Get()->ExecuteAction(CActionChangeInterfaceContextToAnimation::ActionInfo, forward,
                                             nullptr);
  // The tests below belong to leaving rigging, so a switch to rigging ends here.
  if (target != 1) return;
  // Leaving rigging settles what it changed: a moved reference pose asks whether the animations
  // follow it, and controllers made in rigging whether they get tracks; both may ask together.
  // Without animations the first test brings the old reference poses up to date by itself.
  if (CRecomputeAnimationDialog::IsAnimationRecomputationNeeded())
    OpenCentred(CRecomputeAnimationDialog::DialogReg);
  // Tested independently of the first question. When both open, this dialog is created later and
  // takes the focus last.
  if (CAddNewControllersToAnimationsDialog::AreNewControllersCreated())
    OpenCentred(CAddNewControllersToAnimationsDialog::DialogReg);
}

bool CActionChangeInterfaceContext::CanSelfExec() {
  return CurrentScene() != nullptr;
}

void CActionChangeInterfaceContext::SelfExec() {
  CScene* scene = CurrentScene();
  // The scene is fetched again and checked here, so a call without a prior CanSelfExec does
  // nothing when there is no scene.
  if (!scene) return;
  // Index 1 becomes 0, and any other index becomes 1.
  const unsigned char target = scene->GetInterfaceContextIndex() == 1 ? 0 : 1;
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo,
      CParamList(2, new CParameterDirect<CScene*>(scene), new CParameterDirect<unsigned char>(target)),
      nullptr);
}

void CActionChangeInterfaceContextToRigging::Execute(const CParamListBase& params, CParamList**) {
  // The index goes through the member setter, not straight into the scene. A missing scene leaves
  // everything as it is.
  if (CScene* scene = ReadScene(params)) SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(0));
}

void CActionChangeInterfaceContextToAnimation::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = ReadScene(params);
  if (!scene) return;
  SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
  // Done only in this direction: component selections are left alone on the way to rigging.
  if (CSelectionManager* selection = CSelectionManager::Get(scene)) selection->DeselectAllGeometry();
}
