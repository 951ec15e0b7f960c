// The mesh vertices a joint influences through the skin weights of its character's meshes.

#include "scene/Joint.h"

#include "mesh/Mesh.h"
#include "scene/Character.h"

namespace {

// A weight counts as an influence unless it lies strictly between -0.00001 and 0.00001.
bool Influences(float weight) {
  // Negative weights count too: -0.5 is an influence, 0.000001 is not. Written as a negation, the
  // test also counts a NaN, for which both comparisons fail.
  return !(weight > -0.00001f && weight < 0.00001f);
}

}  // namespace

// Fills two parallel lists: vertexLists[i] holds the influenced vertex indices, in rising order,
// of meshes[i]. Both are appended to, not cleared, and the result looks at the whole mesh list, so
// pass them in empty.
bool CJoint::GetAssociatedGeometry(std::vector<CMesh*>& meshes,
                                   std::vector<std::vector<unsigned>>& vertexLists) {
  CCharacter* character = FindCharacter_Tmp();
  if (!character) return false;
  uint32_t jointIndex = 0;
  character->GetJointIndex(this, jointIndex);

  std::vector<CMesh*> candidates;
  character->GetChildrenOfKindRec(candidates);
  for (CMesh* mesh : candidates) {
    if (!mesh->IsSkinned()) continue;
    std::vector<unsigned> influenced;
    const std::vector<CVertexWeightArray>& weights = mesh->GetSkinWeightArray();
    for (size_t vertex = 0; vertex < weights.size(); ++vertex)
      if (Influences(weights[vertex].GetWeight(jointIndex)))
        influenced.push_back(static_cast<unsigned>(vertex));
    // Skipping the mesh here keeps the two lists in step and free of empty entries.
    if (influenced.empty()) continue;
    meshes.push_back(mesh);
    vertexLists.push_back(std::move(influenced));
  }
  return !meshes.empty();
}

// Covers this joint as well as its descendants; the joint itself is looked at last. The search
// ends at the first locked mesh, and `meshName` is written only when the result is true.
bool CJoint::HasDescendantWithLockedMesh(QString& meshName) {
  std::vector<CJoint*> joints;
  GetChildrenOfKindRec(joints);
  joints.push_back(this);
  for (CJoint* joint : joints) {
    // Fresh lists for each joint, since GetAssociatedGeometry appends to what it is given.
    std::vector<CMesh*> meshes;
    std::vector<std::vector<unsigned>> vertexLists;
    joint->GetAssociatedGeometry(meshes, vertexLists);
    for (const CMesh* mesh : meshes)
      if (mesh->IsSkinnedMeshLocked()) {
        meshName = mesh->GetName().GetName();
        return true;
      }
  }
  return false;
}
