/*
 * Carries out skin commands that flip a character's start mode, hide or restore vertices, toggle a
 * preference and lock joint weights. The SelfExec methods send their request through the action
 * manager, and Execute reads the character back from the parameters, falling back to the current
 * one. Hiding has the most state: Apply keeps flags on each mesh and a counter on the character,
 * and picks between hiding and restoring by whether a mesh has a vertex selection.
 */
#include "skinning/SkinSwitchCommands.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "skinning/WeightCommands.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

CUserActionInfo<CActionSwitchDuoSkin> CActionSwitchDuoSkin::ActionInfo("CActionSwitchDuoSkin", 0);
CUserActionInfo<CActionHiddenVerticesMeshes> CActionHiddenVerticesMeshes::ActionInfo(
    "CActionHiddenVerticesMeshes", 0);
CUserActionInfo<CActionSelectFrontBack> CActionSelectFrontBack::ActionInfo("CActionSelectFrontBack", 0);
CUserActionInfo<CActionSetWeightLocks> CActionSetWeightLocks::ActionInfo("CActionSetWeightLocks", 0);

namespace {

CCharacter* CurrentCharacter() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CCharacter*>(dialogs->GetCurrentCharacter()) : nullptr;
}

CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

CScene* SceneOf(const CDataObject* object) {
  for (const CDataObject* o = object; o; o = o->GetParent())
    if (o->IsKindOf(CScene::ClassReg())) return const_cast<CScene*>(static_cast<const CScene*>(o));
  // Reached for a null object too, so callers test the result and not the argument.
  return nullptr;
}

CCharacter* ReadCharacter(const CParamListBase& params) {
  CCharacter* character = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CCharacter*>(&character));
  // The pointer stays null when the parameters supply no character, and the current one is used;
  // the result can still be null.
  return character ? character : CurrentCharacter();
}

// The first selection child of `mesh`, or null.
CSelection* FirstSelection(const CMesh* mesh) {
  for (CDataObject* child : mesh->GetChildren())
    if (child->IsKindOf(CSelection::ClassReg())) return static_cast<CSelection*>(child);
  return nullptr;
}

// Brings the mesh's list of hidden vertices to one entry per vertex, appending or removing at the
// end (a topology change may have changed the count since the last hide).
void MatchHiddenCount(CMesh* mesh, CArrayAccessor<uint32_t>& accessor) {
  const uint32_t count = static_cast<uint32_t>(mesh->GetVertexArray().size());
  const uint32_t size = static_cast<uint32_t>(accessor.Array().size());
  // Flags are matched to vertices by position, so entries below the smaller count keep theirs.
  // With 8 vertices and 5 entries, 3 are inserted at 5; with 5 vertices and 8 entries, 3 are
  // removed from 5.
  if (size < count)
    accessor.Insert(size, count - size);
  else if (size > count)
    accessor.Remove(count, size - count);
}

}  // namespace

bool CanSwitchDuoSkin() {
  const CCharacter* character = CurrentCharacter();
  if (!character || character->GetCurrentTransformMode(false) != 5) return false;
  // This alone is enough; otherwise the character needs both a skinned mesh with Pomelia and one
  // without.
  if (character->HasASkinnedMeshWithPomeliaWithASmoothSkinningProcessed()) return true;
  if (character->HasASkinnedMeshWithPomelia()) return character->HasASkinnedMeshWithoutPomelia();
  return false;
}

void CActionSwitchDuoSkin::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = ReadCharacter(params);
  if (!character) return;
  // Writes the opposite of the present value, so a second run restores the first state. The
  // conditions of CanSwitchDuoSkin are not checked again here.
  SetMemberValue(character, CCharacter::__StartMode, !character->IsStartMode());
}

void CActionSwitchDuoSkin::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(CurrentCharacter())), nullptr);
}

void CActionHiddenVerticesMeshes::Execute(const CParamListBase& params, CParamList**) {
  Apply(ReadCharacter(params));
}

bool CActionHiddenVerticesMeshes::CanSelfExec() {
  const CCharacter* character = CurrentCharacter();
  // A nonzero counter means vertices have been hidden and can be restored, so the command is
  // offered even with nothing selected.
  if (character && character->GetHiddenVerticesCounter() != 0) return true;
  return !weightedit::VertexSelections(CurrentScene()).empty();
}

void CActionHiddenVerticesMeshes::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(CurrentCharacter())), nullptr);
}

bool CActionHiddenVerticesMeshes::Apply(CCharacter* character) {
  if (!character) return false;
  std::vector<CMesh*> meshes;
  character->GetChildrenOfKindRec(meshes);
  bool hide = false;
  for (CMesh* mesh : meshes) {
    CArrayAccessor<uint32_t> accessor(mesh, CMesh::__SavedSelectedVerticesToHide);
    // Done for all meshes, including those without a selection, before flags are indexed by
    // vertex.
    MatchHiddenCount(mesh, accessor);
    const CSelection* selection = FirstSelection(mesh);
    if (!selection || selection->GetTargetMember() != mesh->GetMemberData(CMesh::__VertexArray)) continue;
    hide = true;
    std::vector<uint32_t>& hidden = accessor.Array();
    const std::vector<uint32_t>& selected = selection->GetSelectionArray();
    const size_t n = std::min(hidden.size(), selected.size());
    // Combines with earlier hides instead of replacing them: flags 1, 0, 0 with a selection of 0,
    // 0, 1 become 1, 0, 1.
    for (size_t v = 0; v < n; ++v) hidden[v] |= selected[v];
  }
  if (hide) {
    // Counts hides since the last restore. A restore sets it to 0, so one restore brings back the
    // vertices of all earlier hides together.
    SetMemberValue(character, CCharacter::__HiddenVerticesCounter, character->GetHiddenVerticesCounter() + 1);
    // If the vertex selection stayed, the next run would take the hiding branch again and not
    // restore.
    if (CScene* scene = SceneOf(character)) CSelectionManager::Get(scene)->DeselectAllGeometry();
    return true;
  }
  SetMemberValue(character, CCharacter::__HiddenVerticesCounter, 0u);
  for (CMesh* mesh : meshes) {
    const std::vector<uint32_t>& saved = mesh->GetSavedSelectedVerticesToHide();
    std::vector<bool> bits(saved.size());
    bool any = false;
    // The inner assignment fills the bit and its value feeds the running test, so one pass both
    // copies the flags and tells whether any is set.
    for (size_t v = 0; v < saved.size(); ++v) any |= (bits[v] = saved[v] != 0);
    if (any) {
      CSelection* selection = FirstSelection(mesh);
      if (!selection) {
        // The restored vertices come back selected, so a mesh without a selection object gets one,
        // attached to the mesh and aimed at its vertex array before elements are selected.
        selection = CSelection::Create_();
        selection->SetParent(mesh);
      }
      if (!selection->GetTargetMember())
        selection->SetTargetMember(mesh->GetMemberData(CMesh::__VertexArray));
      selection->SelectElements(bits);
    }
    CArrayAccessor<uint32_t> accessor(mesh, CMesh::__SavedSelectedVerticesToHide);
    MatchHiddenCount(mesh, accessor);
    // The flags are wiped last, once they have been copied to the selection, so the next hide
    // starts from none.
    std::fill(accessor.Array().begin(), accessor.Array().end(), 0u);
  }
  return true;
}

void CActionSelectFrontBack::Execute(const CParamListBase&, CParamList**) {
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  if (!preferences) return;
  SetMemberValue(preferences, CSkinWorkshopPreferences::__FrontBackSelect,
                 !preferences->GetFrontBackSelect());
}

void CActionSelectFrontBack::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionSetWeightLocks::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CJoint*>* joints = nullptr;
  bool locked = false;
  params.ReadParams(2, new CReadParameterDirect<std::vector<CJoint*>*>(&joints),
                    new CReadParameterDirect<bool>(&locked));
  if (!joints || joints->empty()) return;
  // The info is looked up once, from the first joint's scene, and used for the whole list, so the
  // joints are expected to share a scene.
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(SceneOf(joints->front()));
  if (!info) return;
  for (CJoint* joint : *joints) info->SetLocked(joint, locked);
}
