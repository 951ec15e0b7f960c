/*
 * Edits the bone weights of selected mesh vertices and turns influences back into selections. An
 * influence names its joint by index in the character's joint array, so the joint commands first
 * find the character and that index, and weight changes skip meshes of other characters. The
 * editing commands then go through the vertex selections of a scene, write the weight lists
 * through an array accessor and invalidate the compiled skinning of each mesh they changed.
 * Setting and spinning share one routine and differ only in the weight they ask for. Pruning and
 * fixing can also start themselves on the current scene.
 */
#include "skinning/WeightCommands.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "views/SkinWeightSharing.h"

#include <algorithm>
#include <cmath>
#include <map>

CUserActionInfo<CActionSelectInfluencedVertices> CActionSelectInfluencedVertices::ActionInfo(
    "CActionSelectInfluencedVertices", 0);
CUserActionInfo<CActionSelectPartnerInfluences> CActionSelectPartnerInfluences::ActionInfo(
    "CActionSelectPartnerInfluences", 0);
CUserActionInfo<CActionSpinnerWeight> CActionSpinnerWeight::ActionInfo("CActionSpinnerWeight", 0);
CUserActionInfo<CActionAttachVertices> CActionAttachVertices::ActionInfo("CActionAttachVertices", 0);
CUserActionInfo<CActionSetWeight> CActionSetWeight::ActionInfo("CActionSetWeight", 0);
CUserActionInfo<CActionPruneWeights> CActionPruneWeights::ActionInfo("CActionPruneWeights", 0);
CUserActionInfo<CActionFixWeights> CActionFixWeights::ActionInfo("CActionFixWeights", 0);

namespace weightedit {

// The result is empty for a null scene or one without a selection manager. Each entry has a CMesh
// as parent, but the mesh need not be skinned, which is why most callers go on to SkinnedMeshOf.
std::vector<CSelection*> VertexSelections(CScene* scene) {
  std::vector<CSelection*> found;
  CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr;
  if (!manager) return found;
  std::vector<CSelection*> selections;
  manager->GetSelectionList(selections, &CMesh::__VertexArray);
  for (CSelection* selection : selections)
    if (selection && dynamic_cast<CMesh*>(selection->GetParent())) found.push_back(selection);
  return found;
}

CMesh* SkinnedMeshOf(const CSelection* selection) {
  auto* mesh = selection ? dynamic_cast<CMesh*>(selection->GetParent()) : nullptr;
  return mesh && mesh->IsSkinned() ? mesh : nullptr;
}

}  // namespace weightedit

namespace {

using weightedit::SkinnedMeshOf;
using weightedit::VertexSelections;

CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

// The search starts with the object itself and climbs the parents; null when no scene is found on
// the way. The const_cast lets callers with a const object edit the scene.
CScene* SceneOf(const CDataObject* object) {
  for (const CDataObject* o = object; o; o = o->GetParent())
    if (o->IsKindOf(CScene::ClassReg())) return const_cast<CScene*>(static_cast<const CScene*>(o));
  return nullptr;
}

void PostInformation(const QString& text) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogInformation, true);
}

// The flag array may be shorter than the vertex array; vertices past its end count as not
// selected.
bool Selected(const std::vector<uint32_t>& flags, size_t v) {
  return v < flags.size() && flags[v] != 0;
}

// The joint of the parameter with its character and its index there; false when the joint is null,
// belongs to no character or is missing from the character's joints.
bool ResolveJoint(CJoint* joint, CCharacter*& character, uint32_t& index) {
  // `index` may be used only when the result is true.
  character = joint ? CCharacter::FindCharacter(joint) : nullptr;
  return character && character->GetJointIndex(joint, index);
}

// Whether pruning and fixing may run themselves: in the rigging context without a current pose when
// a character is current, and with a vertex selection in the current scene.
bool CanEditSelectedWeights() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  if (!dialogs) return false;
  if (auto* character = dynamic_cast<CCharacter*>(dialogs->GetCurrentCharacter()))
    if (character->GetCurrentTransformMode(false) != 5) return false;
  return !VertexSelections(CurrentScene()).empty();
}

// Set weight and spinner weight: every selected vertex of every skinned mesh of the joint's
// character asks `requested(old)` for the joint, the difference going to the unlocked joints.
template <class Requested>
void ChangeWeight(CJoint* joint, Requested requested) {
  CCharacter* character = nullptr;
  uint32_t J = 0;
  if (!joint || !(character = CCharacter::FindCharacter(joint))) return;
  CScene* scene = SceneOf(character);
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(scene);
  const std::vector<CSelection*> selections = VertexSelections(scene);
  if (!character->GetJointIndex(joint, J) || !info) return;

  const CReferenceArray<CJoint>& jointArray = character->GetJointArray();
  std::vector<CJoint*> joints;
  std::vector<bool> locked;
  std::vector<uint32_t> unlocked;
  // `joints` and `locked` are read by bone index, so a null joint is stored too and keeps the
  // later entries aligned. It counts as locked and can receive no weight. The edited joint is
  // never treated as locked, even if the user locked it.
  for (uint32_t j = 0; j < jointArray.GetCount(); ++j) {
    CJoint* other = jointArray.GetAt(j);
    joints.push_back(other);
    const bool isLocked = j != J && (!other || info->IsLocked(other));
    locked.push_back(isLocked);
    if (j != J && !isLocked) unlocked.push_back(j);
  }
  // With no other unlocked joint there is nothing to take up the difference, so no weight is
  // changed at all.
  if (unlocked.empty() || selections.empty()) return;
  const CSkinWeightSharingStuff::JointLocks locks{&joints, &locked};

  for (CSelection* selection : selections) {
    CMesh* mesh = SkinnedMeshOf(selection);
    // A mesh of another character numbers its influences in another joint array.
    if (!mesh || CCharacter::FindCharacter(mesh) != character) continue;
    std::vector<Vec4f> positions;
    mesh->ComputeSkinnedVertexArray(positions);
    const std::vector<uint32_t>& flags = selection->GetSelectionArray();
    CArrayAccessor<CVertexWeightArray> accessor(mesh, mesh->GetActiveWeightsMember());
    std::vector<CVertexWeightArray>& weights = accessor.Array();
    for (uint32_t v = 0; v < weights.size(); ++v) {
      if (!Selected(flags, v)) continue;
      CVertexWeightArray& list = weights[v];
      const float old = list.GetWeight(J);
      // `others` is the weight held by the unlocked joints other than J. With J at 0.3, an
      // unlocked joint at 0.5 and a locked one at 0.2, it is 0.5.
      float others = 0.f;
      for (const CVertexWeight& influence : list.WeightArray)
        if (influence.BoneIndex != J && !locks.IsLocked(influence.BoneIndex)) others += influence.Weight;
      // The skinned position is preferred; the stored vertex serves only when the computed array
      // is too short.
      const Vec4f position = v < positions.size() ? positions[v] : mesh->GetVertexArray()[v];
      CSkinWeightSharingStuff::CompensateWeight(v, J, old, requested(old), others, unlocked, list, locks,
                                                position, mesh, joint);
    }
    mesh->InvalidateMember(CMesh::___compiledSkinning);
  }
}

}  // namespace

// ---- Selecting by influence ----

void CActionSelectInfluencedVertices::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CJoint*>* joints = nullptr;
  params.ReadParams(1, new CReadParameterDirect<std::vector<CJoint*>*>(&joints));
  if (!joints || joints->empty()) return;
  // The first joint decides the character. A null joint, or one missing from that character, ends
  // the command before any vertex is marked.
  CCharacter* character = (*joints)[0] ? CCharacter::FindCharacter((*joints)[0]) : nullptr;
  if (!character) return;
  if (CSelectionManager* manager = CSelectionManager::Get(SceneOf(character)))
    manager->DeselectAll_NotForCopySkin_Geometry();
  std::set<uint32_t> indices;
  for (CJoint* joint : *joints) {
    uint32_t index = 0;
    if (!joint || !character->GetJointIndex(joint, index)) return;
    indices.insert(index);
  }
  std::vector<CMesh*> meshes;
  character->GetChildrenOfKindRec<CMesh>(meshes);
  for (CMesh* mesh : meshes) {
    if (!mesh->IsSkinned() || mesh->IsSkinnedMeshLocked()) continue;
    // A mesh in start mode is read from its rigid weights, any other from its smooth weights. The
    // same choice is made wherever weights are only read.
    const std::vector<CVertexWeightArray>& weights =
        mesh->IsStartMode() ? mesh->GetRigidSkinWeightArray() : mesh->GetSkinWeightArray();
    std::vector<bool> marked(mesh->GetVertexArray().size(), false);
    bool any = false;
    // One match is enough to mark a vertex, whatever the weight, so an influence of weight 0
    // counts as well.
    for (size_t v = 0; v < weights.size() && v < marked.size(); ++v)
      for (const CVertexWeight& influence : weights[v].WeightArray)
        if (indices.count(influence.BoneIndex)) {
          marked[v] = any = true;
          break;
        }
    if (!any) continue;
    // The first selection found among the mesh's children is reused; a new one is created and
    // parented only when there is none. Meshes without a hit never get here, so they gain no empty
    // selection.
    CSelection* selection = nullptr;
    for (CDataObject* child : mesh->GetChildren())
      if (child->IsKindOf(CSelection::ClassReg())) {
        selection = static_cast<CSelection*>(child);
        break;
      }
    if (!selection) {
      selection = static_cast<CSelection*>(CSelection::Create_());
      selection->SetParent(mesh);
    }
    // A selection without a target is bound to the vertex array before elements are selected, as
    // `marked` has one entry per vertex.
    if (!selection->GetTargetMember()) selection->SetTargetMember(mesh->GetMemberData(CMesh::__VertexArray));
    selection->SelectElements(marked);
  }
}

void CActionSelectPartnerInfluences::Execute(const CParamListBase& params, CParamList**) {
  CJoint* joint = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CJoint*>(&joint));
  CCharacter* character = nullptr;
  uint32_t J = 0;
  if (!ResolveJoint(joint, character, J)) return;
  // The set removes duplicates and keeps the indices ascending, so each partner is selected once
  // and in joint order.
  std::set<uint32_t> partners;
  std::vector<CMesh*> meshes;
  character->GetChildrenOfKindRec<CMesh>(meshes);
  for (CMesh* mesh : meshes) {
    if (!mesh->IsSkinned()) continue;
    const std::vector<CVertexWeightArray>& weights =
        mesh->IsStartMode() ? mesh->GetRigidSkinWeightArray() : mesh->GetSkinWeightArray();
    for (const CVertexWeightArray& list : weights) {
      // The whole list is searched for J first, because partners may stand before it in the list.
      bool holds = false;
      for (const CVertexWeight& influence : list.WeightArray) holds = holds || influence.BoneIndex == J;
      if (!holds) continue;
      for (const CVertexWeight& influence : list.WeightArray)
        if (influence.BoneIndex != J) partners.insert(influence.BoneIndex);
    }
  }
  const CReferenceArray<CJoint>& joints = character->GetJointArray();
  // Weight lists can name an index that the joint array lacks or holds as null; such partners are
  // skipped.
  for (uint32_t index : partners)
    if (index < joints.GetCount() && joints.GetAt(index)) CSelection::SelectObject(joints.GetAt(index));
  CSelection::SelectObject(joint);
}

// ---- Setting weights ----

void CActionSpinnerWeight::Execute(const CParamListBase& params, CParamList**) {
  CJoint* joint = nullptr;
  float increment = 0.f;
  params.ReadParams(2, new CReadParameterDirect<CJoint*>(&joint),
                    new CReadParameterDirect<float>(&increment));
  // The increment applies to each vertex's own old weight, so vertices keep their differences
  // until they reach a bound: with 0.1, weights of 0.2 and 0.95 ask for 0.3 and 1.
  ChangeWeight(joint, [increment](float old) {
    const float wanted = old + increment;
    if (!(wanted > 0.f)) return 0.f;  // also a result that is not a number
    return std::min(wanted, 1.f);
  });
}

void CActionSetWeight::Execute(const CParamListBase& params, CParamList**) {
  CJoint* joint = nullptr;
  float weight = 0.f;
  params.ReadParams(2, new CReadParameterDirect<CJoint*>(&joint), new CReadParameterDirect<float>(&weight));
  // The old weight is ignored, and the value is handed on as given, without the clamp that the
  // spinner applies.
  ChangeWeight(joint, [weight](float) { return weight; });
}

void CActionAttachVertices::Execute(const CParamListBase& params, CParamList**) {
  CJoint* joint = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CJoint*>(&joint));
  CCharacter* character = joint ? CCharacter::FindCharacter(joint) : nullptr;
  if (!character) return;
  const std::vector<CSelection*> selections = VertexSelections(SceneOf(character));
  uint32_t J = 0;
  if (!character->GetJointIndex(joint, J) || selections.empty()) return;
  for (CSelection* selection : selections) {
    auto* mesh = dynamic_cast<CMesh*>(selection->GetParent());
    CCharacter* owner = mesh ? CCharacter::FindCharacter(mesh) : nullptr;
    // A mesh of another character is left alone, since J is an index into this character's joints.
    if (!mesh || (owner && owner != character)) continue;
    if (!owner) mesh->SetParent(character);
    if (!mesh->IsSkinned()) {
      mesh->SetSkinned(true);
      CCharacterPose* current = character->GetCurrentPose();
      CCharacterPose* reference = character->FindRefPose();
      // A mesh skinned for the first time needs a bind pose. A current pose distinct from the
      // reference pose is used as it is; otherwise a new one is built from the present state and
      // made current.
      if (!current || current == reference) {
        CCharacterPose* pose = CCharacterPose::BuildPoseFromCurrentState(character);
        // When the current pose was also the reference pose, the new pose takes both roles. It is
        // built before the old one is erased, and `current` is reassigned below because it would
        // still point to the erased pose.
        if (current && current == reference) {
          current->Erase();
          SetMemberValue(character, CCharacter::__RefPose, pose);
        }
        SetMemberValue(character, CCharacter::__CurrentPose, pose);
        current = pose;
      }
      SetMemberValue(mesh, CMesh::__BindPose, current);
    }
    const std::vector<uint32_t>& flags = selection->GetSelectionArray();
    CArrayAccessor<CVertexWeightArray> accessor(mesh, mesh->GetActiveWeightsMember());
    std::vector<CVertexWeightArray>& weights = accessor.Array();
    // The weight array may be shorter than the vertex array, for instance when the mesh has just
    // been skinned. It is only ever enlarged, so existing lists are kept.
    if (weights.size() < mesh->GetVertexArray().size()) weights.resize(mesh->GetVertexArray().size());
    // The whole list is replaced by one influence. Joint locks are not consulted here, so weights
    // on locked joints go too.
    for (size_t v = 0; v < weights.size(); ++v)
      if (Selected(flags, v)) weights[v].WeightArray.assign(1, CVertexWeight(J, 1.f));
    mesh->InvalidateMember(CMesh::___compiledSkinning);
  }
}

// ---- Pruning ----

void CActionPruneWeights::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  float limit = 0.f;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<float>(&limit));
  for (CSelection* selection : VertexSelections(scene)) {
    CMesh* mesh = SkinnedMeshOf(selection);
    if (!mesh) continue;
    const std::vector<uint32_t>& flags = selection->GetSelectionArray();
    const std::vector<CVertexWeightArray>& current =
        mesh->IsStartMode() ? mesh->GetRigidSkinWeightArray() : mesh->GetSkinWeightArray();
    // Only a vertex that changes is written, so that a run changing nothing leaves no undo step.
    std::map<uint32_t, CVertexWeightArray> changed;
    for (uint32_t v = 0; v < current.size(); ++v) {
      if (!Selected(flags, v)) continue;
      const std::vector<CVertexWeight>& list = current[v].WeightArray;
      size_t small = 0;
      float sum = 0.f;
      for (const CVertexWeight& influence : list)
        if (influence.Weight < limit) {
          ++small;
          sum += influence.Weight;
        }
      // A vertex whose influences are all below the limit stays as it is, since no influence would
      // be left to carry the weight. This also avoids a division by zero below.
      if (small == 0 || small == list.size()) continue;
      // The removed sum is split evenly, not in proportion, and the total stays the same. With
      // 0.60, 0.36 and 0.04 and a limit of 0.05, the share is 0.04 / 2 = 0.02 and the result is
      // 0.62 and 0.38.
      const float share = sum / static_cast<float>(list.size() - small);
      CVertexWeightArray kept;
      for (const CVertexWeight& influence : list)
        if (influence.Weight >= limit)
          kept.WeightArray.emplace_back(influence.BoneIndex, influence.Weight + share);
      changed[v] = kept;
    }
    if (changed.empty()) continue;
    // The accessor is opened only after the reading is done and only for a mesh with changes.
    CArrayAccessor<CVertexWeightArray> accessor(mesh, mesh->GetActiveWeightsMember());
    for (auto& [v, list] : changed) accessor.Array()[v] = std::move(list);
    mesh->InvalidateMember(CMesh::___compiledSkinning);
  }
  PostInformation(QStringLiteral("Skinning / Very small skin weights cleaned on vertex selection."));
}

bool CActionPruneWeights::CanSelfExec() {
  return CanEditSelectedWeights();
}

void CActionPruneWeights::SelfExec() {
  const CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  // 0.001 is the limit when no preferences object exists.
  const float limit = preferences ? preferences->GetPruneLimit() : 0.001f;
  // The scene and limit are passed as explicit parameters, so Execute does not depend on the
  // current dialog state.
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo,
      CParamList(2, new CParameterDirect<CScene*>(CurrentScene()), new CParameterDirect<float>(limit)),
      nullptr);
}

// ---- Fixing ----

void CActionFixWeights::FixWeights(std::set<uint32_t>& pending,
                                   const std::vector<std::vector<uint32_t>>& neighbours,
                                   CArrayAccessor<CVertexWeightArray>& accessor) {
  std::vector<CVertexWeightArray>& weights = accessor.Array();
  // The number of settled neighbours a vertex needs in this pass. Two is preferred, so that a
  // vertex blends several sides; one is the fallback.
  unsigned required = 2;
  while (!pending.empty() && required > 0) {
    bool fixedAny = false;
    for (auto it = pending.begin(); it != pending.end();) {
      const uint32_t v = *it;
      std::vector<uint32_t> sources;
      if (v < neighbours.size())
        for (uint32_t n : neighbours[v])
          if (!pending.count(n) && n < weights.size()) sources.push_back(n);
      // `required` is at least 1 here, so `sources` is never empty when the mean is taken. An
      // index without a weight list stays pending.
      if (sources.size() < required || v >= weights.size()) {
        ++it;
        continue;
      }
      // The sums are kept per bone and divided by the number of sources, so a bone missing from a
      // source counts there as 0. Sources {A 1} and {A 0.5, B 0.5} give A 0.75 and B 0.25; if each
      // source sums to 1, so does the mean.
      std::map<uint32_t, float> sums;
      for (uint32_t s : sources)
        for (const CVertexWeight& influence : weights[s].WeightArray)
          sums[influence.BoneIndex] += influence.Weight;
      CVertexWeightArray list;
      for (const auto& [bone, sum] : sums)
        list.WeightArray.emplace_back(bone, sum / static_cast<float>(sources.size()));
      list.Sort();
      weights[v] = std::move(list);
      // erase returns the next element, which keeps the loop valid after the removal.
      it = pending.erase(it);
      fixedAny = true;
      // With one source a vertex leans on a neighbour fixed just now: one at a time from the edge.
      if (required == 1) break;
    }
    // Any success returns to the stricter demand, since the vertex just fixed may give others
    // their second source. A pass without success lowers it from 2 to 1, and another one from 1 to
    // 0, which ends the loop. Each success shrinks `pending`, so the loop cannot run forever.
    required = fixedAny ? 2 : required - 1;
  }
}

void CActionFixWeights::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  for (CSelection* selection : VertexSelections(scene)) {
    CMesh* mesh = SkinnedMeshOf(selection);
    if (!mesh) continue;
    std::vector<std::vector<uint32_t>> neighbours;
    mesh->GetVertexNeighbourConnexions(neighbours);
    std::set<uint32_t> pending;
    const std::vector<uint32_t>& flags = selection->GetSelectionArray();
    // The flags are not checked against the size of the weight array here; FixWeights leaves
    // indices beyond it untouched.
    for (uint32_t v = 0; v < flags.size(); ++v)
      if (flags[v]) pending.insert(v);
    if (pending.empty()) continue;
    // This is always the smooth weight array, whereas setting, attaching and pruning write to
    // whichever member is active.
    CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__SkinWeightArray);
    FixWeights(pending, neighbours, accessor);
    mesh->InvalidateMember(CMesh::___compiledSkinning);
  }
  PostInformation(QStringLiteral("Skinning / Weights fixed on vertex selection."));
}

bool CActionFixWeights::CanSelfExec() {
  return CanEditSelectedWeights();
}

void CActionFixWeights::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo, CParamList(1, new CParameterDirect<CScene*>(CurrentScene())), nullptr);
}
