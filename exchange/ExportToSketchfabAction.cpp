/*
 * Starts the upload of the current scene to the hosting service by opening its dialog. Execute
 * repeats the CanSelfExec test, so a command issued without asking first also stops when there is
 * nothing to upload.
 */
#include "exchange/ExportToSketchfabAction.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "mesh/Mesh.h"
#include "online/SketchfabExportDialog.h"

#include <vector>

CUserActionInfo<CActionExportToSketchfab> CActionExportToSketchfab::ActionInfo(
    "CActionExportToSketchfab", CUserActionInfoBase::FlagNoServices | CUserActionInfoBase::FlagSynchronous);

void CActionExportToSketchfab::Execute(const CParamListBase&, CParamList**) {
  if (!CanSelfExec()) return;
  OpenHostingDialogForUpload();
}

bool CActionExportToSketchfab::CanSelfExec() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  const CDataObject* scene = workspace ? workspace->GetCurrentSceneObject() : nullptr;
  if (!scene) return false;
  std::vector<CMesh*> meshes;
  // The search covers the whole tree; a scene of cameras or joints alone is refused.
  scene->GetChildrenOfKindRec(meshes);
  return !meshes.empty();
}

void CActionExportToSketchfab::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}
