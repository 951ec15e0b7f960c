/*
 * Swaps skinned meshes of the current character for selected unskinned ones and carries the old
 * weights over. SelfExec goes through the action manager, and Execute then reads the character and
 * the selection afresh, since no parameters are passed. Execute duplicates the character so that
 * the old meshes survive as weight sources, erases the originals, binds the new meshes, and calls
 * PasteWeights once for rigid and once for smooth weights. The duplicate must outlive both
 * transfers and is erased last. Each transfer also changes the character's start mode and a static
 * flag of the copy action.
 */
#include "skinning/UpdateSkinnedMesh.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/ActionResetAndFreeze.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "skinning/WeightTransfer.h"
#include "ui/dialogs/DialogManager.h"

#include <numeric>

CUserActionInfo<CActionUpdateSkinnedMesh> CActionUpdateSkinnedMesh::ActionInfo("CActionUpdateSkinnedMesh", 0);

namespace {

CCharacter* CurrentCharacter() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CCharacter*>(dialogs->GetCurrentCharacter()) : nullptr;
}

// Walks up from the object itself, so a scene yields itself; a null object or a chain without a
// scene yields null.
CScene* SceneOf(const CDataObject* object) {
  for (const CDataObject* o = object; o; o = o->GetParent())
    if (o->IsKindOf(CScene::ClassReg())) return const_cast<CScene*>(static_cast<const CScene*>(o));
  return nullptr;
}

}  // namespace

void CActionUpdateSkinnedMesh::GetNewAndToReplaceMeshArray(const CCharacter* character,
                                                           std::vector<CMesh*>& newMeshes,
                                                           std::vector<CMesh*>& toReplace) {
  CScene* scene = SceneOf(character);
  if (!scene) return;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    // The selected object is the parent of its selection; null selections and parents that are not
    // meshes are skipped.
    auto* mesh = selection ? dynamic_cast<CMesh*>(selection->GetParent()) : nullptr;
    if (!mesh) continue;
    const CCharacter* owner = CCharacter::FindCharacter(mesh);
    if (owner && owner != character) continue;
    (mesh->IsSkinned() ? toReplace : newMeshes).push_back(mesh);
  }
}

void CActionUpdateSkinnedMesh::ComputeFakeSelectionArray(const std::vector<CMesh*>& meshes,
                                                         std::vector<std::vector<uint32_t>>& selections) {
  // The flags follow the order of the meshes: one with 4 vertices appends {1, 1, 1, 1}.
  for (const CMesh* mesh : meshes) selections.emplace_back(mesh->GetVertexArray().size(), 1u);
}

void CActionUpdateSkinnedMesh::PasteWeights(CCharacter* character, bool rigid, uint32_t jointCount,
                                            const std::vector<CMesh*>& sources,
                                            const std::vector<CMesh*>& targets,
                                            const std::vector<const std::vector<uint32_t>*>& sourceSelections,
                                            const std::vector<const std::vector<uint32_t>*>& targetSelections,
                                            unsigned progressStart, unsigned progressEnd) {
  // Maps each joint index to itself, so 3 joints give {0, 1, 2}. This relies on source and target
  // joints being numbered alike.
  std::vector<uint32_t> identity(jointCount);
  std::iota(identity.begin(), identity.end(), 0u);
  SetMemberValue(character, CCharacter::__StartMode, rigid);
  CActionCopyWeights::_sRigidCopied = rigid;
  CActionPasteWeightsPostDialog::PublicExecute(sources, targets, sourceSelections, targetSelections, identity,
                                               progressStart, progressEnd);
}

bool CActionUpdateSkinnedMesh::CanSelfExec() {
  CCharacter* character = CurrentCharacter();
  // The mode is tested here only; Execute repeats the character and list checks but not this one.
  if (!character || character->GetCurrentTransformMode(false) != 5) return false;
  std::vector<CMesh*> newMeshes, toReplace;
  GetNewAndToReplaceMeshArray(character, newMeshes, toReplace);
  return !newMeshes.empty() && !toReplace.empty();
}

void CActionUpdateSkinnedMesh::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionUpdateSkinnedMesh::Execute(const CParamListBase&, CParamList**) {
  CCharacter* character = CurrentCharacter();
  if (!character) return;
  std::vector<CMesh*> newMeshes, toReplace;
  GetNewAndToReplaceMeshArray(character, newMeshes, toReplace);
  if (newMeshes.empty() || toReplace.empty()) return;

  CActionResetAndFreeze::PublicExecute(newMeshes);

  // A working copy of the character keeps the old meshes, posed on the same skeleton, as sources.
  auto* copy = dynamic_cast<CCharacter*>(character->CopyHierarchy(character->GetParent()));
  if (!copy) return;
  std::vector<CMesh*> copied;
  copy->GetChildrenOfKindRec<CMesh>(copied);
  for (CMesh* mesh : copied) {
    bool replaced = false;
    // The copy holds different objects, so its meshes are matched to the old ones by name, not by
    // pointer. A copied mesh that shares a name with a replaced one therefore stays as a source
    // too.
    for (const CMesh* old : toReplace) replaced = replaced || old->GetName() == mesh->GetName();
    if (!replaced) mesh->Erase();
  }
  // Must follow the copy and the name comparison, which both still need the old meshes.
  for (CMesh* old : toReplace) old->Erase();

  CCharacterPose* bindPose = character->FindBindPose();
  for (CMesh* mesh : newMeshes) {
    mesh->SetParent(character);
    SetMemberValue(mesh, CMesh::__BindPose, bindPose);
    mesh->SetSkinnedWithPomelia(true);
    SetMemberValue(mesh, CMesh::__SmoothSkinningProcessed, true);
  }

  const uint32_t jointCount = character->GetJointArray().GetCount();
  copy->UpdateControllerIndices();
  if (CScene* scene = SceneOf(character)) CPomeliaView::ComputeRenderGTTs(scene, Transform(), false, true);

  std::vector<CMesh*> sources;
  // Collected again because the earlier list still names the meshes erased from the copy.
  copy->GetChildrenOfKindRec<CMesh>(sources);
  for (CMesh* mesh : newMeshes) mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  for (CMesh* mesh : sources) mesh->ComputeTransform(CMesh::CurrentDrawnFrame);

  std::vector<std::vector<uint32_t>> sourceFlags, targetFlags;
  ComputeFakeSelectionArray(sources, sourceFlags);
  ComputeFakeSelectionArray(newMeshes, targetFlags);
  std::vector<const std::vector<uint32_t>*> sourceSelections, targetSelections;
  // These pointers refer to elements of the flag vectors, which must not grow or go away until
  // both transfers are done.
  for (const auto& flags : sourceFlags) sourceSelections.push_back(&flags);
  for (const auto& flags : targetFlags) targetSelections.push_back(&flags);

  // Rigid goes first, so the smooth pass leaves the start mode and the copied-rigid flag false.
  // The two passes report progress from 0 to 50 and from 50 to 99.
  PasteWeights(character, true, jointCount, sources, newMeshes, sourceSelections, targetSelections, 0, 50);
  PasteWeights(character, false, jointCount, sources, newMeshes, sourceSelections, targetSelections, 50, 99);

  // Cleared only after both transfers, so that nothing they set in this member remains.
  SetMemberValue(character, CCharacter::__RigidModified, false);
  for (CMesh* mesh : newMeshes) mesh->SetDoNotInvalidateRigidModified(true);
  copy->Erase();
}
