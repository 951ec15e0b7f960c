#pragma once
// Replaces skinned meshes of a character by new, unskinned versions (a remodelled body) without
// skinning again: the old meshes go, the new ones are put under the character, bound to its bind
// pose, and receive the old meshes' rigid and smooth weights by the weight transfer.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>
#include <vector>

class CCharacter;
class CMesh;

// No parameters: the current character and the selected meshes (the skinned ones are replaced,
// the unskinned ones replace them).
class CActionUpdateSkinnedMesh : public CUserAction {
  POM_USER_ACTION(CActionUpdateSkinnedMesh)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  // The selected meshes of the character's scene that belong to it or to no character: unskinned
  // ones to `newMeshes`, skinned ones to `toReplace`, in selection order.
  static void GetNewAndToReplaceMeshArray(const CCharacter* character, std::vector<CMesh*>& newMeshes,
                                          std::vector<CMesh*>& toReplace);
  // Appends one selection with every vertex selected per mesh.
  static void ComputeFakeSelectionArray(const std::vector<CMesh*>& meshes,
                                        std::vector<std::vector<uint32_t>>& selections);
  // One transfer of the rigid (`rigid`) or smooth weights from `sources` onto `targets`, joint i
  // onto joint i.
  static void PasteWeights(CCharacter* character, bool rigid, uint32_t jointCount,
                           const std::vector<CMesh*>& sources, const std::vector<CMesh*>& targets,
                           const std::vector<const std::vector<uint32_t>*>& sourceSelections,
                           const std::vector<const std::vector<uint32_t>*>& targetSelections,
                           unsigned progressStart, unsigned progressEnd);
};
