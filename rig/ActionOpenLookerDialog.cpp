/*
 * Opens the look-at dialog from an action that takes no parameters. SelfExec runs the action
 * through the manager with an empty list, and Execute ignores its arguments and calls Open.
 * CanSelfExec checks the selection separately; neither Execute nor Open repeats that check.
 */
#include "rig/ActionOpenLookerDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "rig/LookerDialog.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogCentring.h"

#include <vector>

CUserActionInfo<CActionOpenLookerDialog> CActionOpenLookerDialog::ActionInfo("CActionOpenLookerDialog", 0x41);

void CActionOpenLookerDialog::Execute(const CParamListBase&, CParamList**) {
  Open();
}

bool CActionOpenLookerDialog::CanSelfExec() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CScene* scene = workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
  if (!scene) return false;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  // Needed for more than the empty case: past this point the loop runs at least once, and each
  // pass either returns or sets `character`, so it is not null when the mode is read.
  if (selections.empty()) return false;
  CCharacter* character = nullptr;
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (!object || !object->IsKindOf(CJoint::ClassReg())) return false;
    auto* joint = static_cast<CJoint*>(object);
    if (joint->GetConstraint()) return false;
    CCharacter* owner = CCharacter::FindCharacter(joint);
    // The first joint fixes the character and later ones must match it; two joints of character A
    // and one of B give false.
    if (!owner || (character && owner != character)) return false;
    character = owner;
  }
  const int mode = character->GetCurrentTransformMode(false);
  return mode == 2 || mode == 4;
}

void CActionOpenLookerDialog::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

CLookerDialog* CActionOpenLookerDialog::Open() {
  CRenderControl* root = CHostServices::GetMainRoot();
  if (!root) return nullptr;
  // The cast relies on DialogReg creating a CLookerDialog.
  auto* dialog = static_cast<CLookerDialog*>(CLookerDialog::DialogReg.CreateDialog(root));
  dialogcentring::CentreAndStore(dialog, false);
  dialog->SetFocus();
  dialog->SetModal();
  return dialog;
}
