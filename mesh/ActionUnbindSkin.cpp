/*
 * Detaches skinned meshes from their joints, working from the selection of one scene. SelfExec
 * sends the current scene through the action manager to Execute, which passes it to Apply. Apply
 * first gathers every candidate mesh and only then changes them, so the result does not depend on
 * whether a mesh or its character was selected first. CanSelfExec walks the same selection without
 * changing it.
 */
#include "mesh/ActionUnbindSkin.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "mesh/Mesh.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"

#include <algorithm>
#include <vector>

CUserActionInfo<CActionUnbindSkin> CActionUnbindSkin::ActionInfo("CActionUnbindSkin", 0);

namespace {

CScene* CurrentScene() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
}

}  // namespace

void CActionUnbindSkin::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  // SelfExec passes a null scene when there is no current one; the lookup is then tried again
  // here, and without a scene the command does nothing.
  if (!scene) scene = CurrentScene();
  if (scene) Apply(scene);
}

bool CActionUnbindSkin::CanSelfExec() {
  CScene* scene = CurrentScene();
  if (!scene) return false;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    const auto* mesh = selection ? dynamic_cast<const CMesh*>(selection->GetParent()) : nullptr;
    if (mesh && mesh->IsSkinned() && !mesh->IsSkinnedMeshLocked()) return true;
    // A selected character, or one of its joints, stands for its meshes.
    if (CCharacter* character = selection ? CCharacter::FindCharacter(selection->GetParent()) : nullptr) {
      std::vector<CMesh*> meshes;
      character->GetChildrenOfKindRec(meshes);
      for (const CMesh* m : meshes)
        if (m->IsSkinned() && !m->IsSkinnedMeshLocked()) return true;
    }
  }
  return false;
}

void CActionUnbindSkin::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo, CParamList(1, new CParameterDirect<CScene*>(CurrentScene())), nullptr);
}

int CActionUnbindSkin::Apply(CScene* scene) {
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  std::vector<CMesh*> meshes;
  // The meshes selected themselves: they leave their character for the scene, where they stay at
  // the place they were drawn.
  std::vector<CMesh*> selectedMeshes;
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (!object) continue;
    // A mesh selected itself stands only for itself: the continue below keeps the other meshes of
    // its character out of the list.
    if (auto* mesh = dynamic_cast<CMesh*>(object)) {
      meshes.push_back(mesh);
      selectedMeshes.push_back(mesh);
      continue;
    }
    // A selected character, or any of its joints and controllers, stands for its meshes.
    if (CCharacter* character = CCharacter::FindCharacter(object)) character->GetChildrenOfKindRec(meshes);
  }
  int unbound = 0;
  for (size_t i = 0; i < meshes.size(); ++i) {
    CMesh* mesh = meshes[i];
    // A mesh can be listed twice, once by its own selection and once through its character or
    // several of its joints; only its first place in the list counts. Selecting three joints of a
    // character with two meshes lists six entries, of which two are handled.
    if (std::find(meshes.begin(), meshes.begin() + static_cast<std::ptrdiff_t>(i), mesh) !=
            meshes.begin() + static_cast<std::ptrdiff_t>(i) ||
        !mesh->IsSkinned() || mesh->IsSkinnedMeshLocked())
      continue;
    // The world matrix is read while the mesh still follows its joints.
    const Mat4f world = mesh->GetCurrentGTT().matrix;
    mesh->SetSkinned(false);
    ++unbound;
    // Meshes reached only through their character stay under it. One already directly under the
    // scene keeps its own local matrix, as it has no parent to leave.
    if (std::find(selectedMeshes.begin(), selectedMeshes.end(), mesh) == selectedMeshes.end() ||
        mesh->GetParent() == scene)
      continue;
    // Directly under the scene the local matrix takes the place of the whole chain of parents, so
    // it receives the world matrix read above.
    mesh->SetLTM(world);
    mesh->SetParent(scene);
  }
  return unbound;
}
