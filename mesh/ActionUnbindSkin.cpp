#include "mesh/ActionUnbindSkin.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "mesh/Mesh.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <algorithm>
#include <vector>

CUserActionInfo<CActionUnbindSkin> CActionUnbindSkin::ActionInfo("CActionUnbindSkin", 0);

void CActionUnbindSkin::Execute(const CParamListBase&, CParamList**) {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  if (CScene* scene = workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr)
    Apply(scene);
}

void CActionUnbindSkin::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

int CActionUnbindSkin::Apply(CScene* scene) {
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  std::vector<CMesh*> meshes;
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (!object) continue;
    if (auto* mesh = dynamic_cast<CMesh*>(object)) {
      meshes.push_back(mesh);
      continue;
    }
    // A selected character, or any of its joints and controllers, stands for its meshes.
    if (CCharacter* character = CCharacter::FindCharacter(object)) character->GetChildrenOfKindRec(meshes);
  }
  int unbound = 0;
  for (size_t i = 0; i < meshes.size(); ++i) {
    CMesh* mesh = meshes[i];
    if (std::find(meshes.begin(), meshes.begin() + static_cast<std::ptrdiff_t>(i), mesh) !=
            meshes.begin() + static_cast<std::ptrdiff_t>(i) ||
        !mesh->IsSkinned())
      continue;
    mesh->SetSkinned(false);
    ++unbound;
  }
  return unbound;
}
