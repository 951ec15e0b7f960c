// What a character's state reads of the meshes under it (skinning, locks, bind poses), the
// reduction of several bind poses to the one the meshes use most, and the slots through which the
// character tells its meshes of its changes.

#include "scene/Character.h"

#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/CharacterMeshHooks.h"
#include "scene/CharacterPose.h"

#include <vector>

namespace {

// Runs the test on each mesh that GetChildrenOfKindRec gathers and stops at the first one that
// passes. A character without meshes gives false, whatever the predicate.
template <class Predicate>
bool AnyMesh(const CCharacter& character, Predicate predicate) {
  std::vector<CMesh*> meshes;
  character.GetChildrenOfKindRec(meshes);
  for (const CMesh* mesh : meshes)
    if (predicate(*mesh)) return true;
  return false;
}

// Hidden vertices change what every mesh draws; the start mode which weights deform it.
void MeshesDisplayChanged(CCharacter* character, bool hiddenVertices) {
  // The compiled skinning is dropped for either change. The compiled blendshapes and the two
  // optimized render caches are dropped only when hidden vertices changed, so a start mode change
  // keeps them.
  std::vector<CMesh*> meshes;
  character->GetChildrenOfKindRec(meshes);
  for (CMesh* mesh : meshes) {
    mesh->InvalidateMember(CMesh::___compiledSkinning);
    if (!hiddenVertices) continue;
    mesh->InvalidateMember(CMesh::___compiledBlendshapes);
    mesh->InvalidateMember(CMesh::___optimizedRenderInfo);
    mesh->InvalidateMember(CMesh::___optimizedRenderSelectionInfo);
  }
}

// Appends to `out` without clearing it, so entries already there stay in front of the meshes found
// here.
void SkinnedMeshesWithoutBindPose(const CCharacter* character, std::vector<CDataObject*>& out) {
  std::vector<CMesh*> meshes;
  character->GetChildrenOfKindRec(meshes);
  for (CMesh* mesh : meshes)
    if (mesh->IsSkinned() && !mesh->GetBindPose()) out.push_back(mesh);
}

// A null object, or one that is not a mesh, is ignored. The pose goes through SetMemberValue
// rather than a direct assignment, as it does in KeepOnlyTheBindPoseMostUsed.
void SetBindPose(CDataObject* mesh, CCharacterPose* pose) {
  if (mesh && mesh->IsKindOf(CMesh::ClassReg())) SetMemberValue(mesh, CMesh::__BindPose, pose);
}

bool Install() {
  CCharacterMeshHooks& hooks = CharacterMeshHooks();
  hooks.meshesDisplayChanged = MeshesDisplayChanged;
  hooks.skinnedMeshesWithoutBindPose = SkinnedMeshesWithoutBindPose;
  hooks.setBindPose = SetBindPose;
  return true;
}

// Initialising this constant fills the hooks during static initialisation, with no explicit call.
// Install returns a value only so that it can serve as an initialiser.
[[maybe_unused]] const bool s_installed = Install();

}  // namespace

bool CCharacter::HasASkinnedMesh() const {
  return AnyMesh(*this, [](const CMesh& mesh) { return mesh.IsSkinned(); });
}

bool CCharacter::HasASkinnedMeshWithPomelia() const {
  return AnyMesh(*this, [](const CMesh& mesh) { return mesh.IsSkinnedWithPomelia(); });
}

bool CCharacter::HasASkinnedMeshWithoutPomelia() const {
  return AnyMesh(*this, [](const CMesh& mesh) { return !mesh.IsSkinnedWithPomelia(); });
}

bool CCharacter::HasASkinnedMeshWithPomeliaWithASmoothSkinningProcessed() const {
  return AnyMesh(*this, [](const CMesh& mesh) {
    return mesh.IsSkinnedWithPomelia() && mesh.IsSmoothSkinningProcessed();
  });
}

// One skinned mesh left unlocked makes this false. Unskinned meshes are passed over, so a
// character that has only those gives true, while one with no mesh at all gives false.
bool CCharacter::HasAllSkinnedMeshesLocked() const {
  std::vector<CMesh*> meshes;
  GetChildrenOfKindRec(meshes);
  if (meshes.empty()) return false;
  for (const CMesh* mesh : meshes)
    if (mesh->IsSkinned() && !mesh->IsSkinnedMeshLocked()) return false;
  return true;
}

bool CCharacter::HasAUsefullBindPose() const {
  return AnyMesh(*this, [](const CMesh& mesh) { return mesh.GetBindPose() != nullptr; });
}

// Needs at least two poses in the folder; with fewer, nothing changes and nothing is logged. The
// reference pose is kept whenever it is in the folder. Otherwise the poses compete by the vertices
// of the meshes bound to them: a pose used by meshes of 100 and 50 vertices counts 150 and beats
// one used by a single mesh of 120.
void CCharacter::KeepOnlyTheBindPoseMostUsed() {
  const CDummy* folder = GetBindPosesDummy();
  if (!folder) return;
  std::vector<CCharacterPose*> poses;
  // The poses are copied into a list of their own, so the erasing further down does not walk the
  // folder's children while they change.
  for (CDataObject* child : folder->GetChildren())
    if (child->IsKindOf(CCharacterPose::ClassReg())) poses.push_back(static_cast<CCharacterPose*>(child));
  if (poses.size() < 2) return;

  std::vector<CMesh*> meshes;
  GetChildrenOfKindRec(meshes);
  const CCharacterPose* refPose = GetRefPose();
  CCharacterPose* kept = nullptr;
  size_t best = 0;
  for (CCharacterPose* pose : poses) {
    if (pose == refPose) {
      kept = pose;
      break;
    }
    size_t vertices = 0;
    for (const CMesh* mesh : meshes)
      if (mesh->GetBindPose() == pose) vertices += mesh->GetVertexArray().size();
    // The comparison is strict: on a tie the pose met first stays, and a pose that no mesh uses is
    // never chosen.
    if (vertices > best) {
      best = vertices;
      kept = pose;
    }
  }
  for (CCharacterPose* pose : poses)
    if (pose != kept) pose->Erase();
  // Every mesh is pointed at the kept pose, including those that were bound to an erased pose or
  // to none.
  for (CMesh* mesh : meshes) SetMemberValue(mesh, CMesh::__BindPose, kept);
  CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(965)).arg(GetName().GetName()),
                                             CLogProgressManager::LogWarning, true);
}
