/*
 * Defines two Face window commands that leave the file work to the workspace manager. SelfExec
 * sends the command to the action manager under its ActionInfo, without parameters, and Execute
 * then calls the export or import. CanSelfExec only answers whether the command can be offered.
 */
#include "faces/FaceSetUpActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "blendshapes/BlendshapeFn.h"
#include "ui/controls/RenderComboText.h"

#include <vector>

CUserActionInfo<CActionSaveBlendshapeSetUp> CActionSaveBlendshapeSetUp::ActionInfo(
    "CActionSaveBlendshapeSetUp", CUserActionInfoBase::FlagSynchronous);
CUserActionInfo<CActionLoadBlendshapeSetUp> CActionLoadBlendshapeSetUp::ActionInfo(
    "CActionLoadBlendshapeSetUp", CUserActionInfoBase::FlagSynchronous);

CRenderComboText* CActionLoadBlendshapeSetUp::_comboBlendshapeMesh = nullptr;

void CActionSaveBlendshapeSetUp::Execute(const CParamListBase&, CParamList**) {
  // Without a workspace manager the command ends with no effect.
  if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->ExportBlendshapeSetUpFile();
}

bool CActionSaveBlendshapeSetUp::CanSelfExec() {
  std::vector<CBlendshapeController*> controllers;
  CBlendshapeFn::GetSelectedBlendshapeControllerArray(controllers);
  return !controllers.empty();
}

void CActionSaveBlendshapeSetUp::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionLoadBlendshapeSetUp::Execute(const CParamListBase&, CParamList**) {
  if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->ImportBlendshapeSetUpFile();
}

bool CActionLoadBlendshapeSetUp::CanSelfExec() {
  // The null test has to come first, and the window must reset the pointer before its combo goes,
  // or GetCount would run on a destroyed object.
  return _comboBlendshapeMesh && _comboBlendshapeMesh->GetCount() > 0;
}

void CActionLoadBlendshapeSetUp::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}
