/*
 * Binds the selected meshes of a character to its selected joints. It gathers joints, meshes and
 * per-vertex flags from the selection, merges the meshes into one scratch mesh, and gives each
 * vertex taking part a joint, either through a voxel grid or by distance to the bones. The weights
 * are then copied back mesh by mesh through a running offset, and uneven rings of vertices are
 * evened out. Last, the meshes and flags that the binding kept go to CActionBindSkinEx for
 * refinement. Flags and merged vertices follow the order of the mesh list, so these must change
 * together.
 */
#include "skinning/ActionBindSkin.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "skinning/ActionBindSkinEx.h"
#include "skinning/VoxelManager.h"
#include "skinning/internal/BindSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

CUserActionInfo<CActionBindSkin> CActionBindSkin::ActionInfo("CActionBindSkin", 0);

namespace {

constexpr int kTextBindFinished = 957;     // "Skinning / Skin bind finished successfully in %1 seconds. ..."
constexpr int kTextCharacterUnder = 1497;  // "The character is under a mesh to bind. ..."
// Doubles as the "no distance" answer: DistanceToBone returns it for an ignored leaf, and a voxel
// whose nearest distance still equals it has no joint.
constexpr float kLargest = std::numeric_limits<float>::max();
constexpr uint32_t kNoJoint = 0xFFFFFFFFu;

using skinning::KeepNormalPriority;
using skinning::Progress;
using skinning::SceneOf;
using skinning::TakesPart;

// Null when no preferences exist, which makes PublicExecute bind by distance.
const CSkinWorkshopPreferences* WorkshopPreferences() {
  CPreferences* preferences = CPreferences::GetOrNot();
  return preferences ? preferences->GetPrefNode<CSkinWorkshopPreferences>() : nullptr;
}

// The joint's place in `pose`, in scene space.
Vec4f JointPlace(const CCharacter& character, const Mat4f& global, const CCharacterPose* pose,
                 const CObject3D* joint) {
  // Column 3 of the matrix is its translation, hence the joint's position.
  return (global * character.GetPoseCTM(pose, joint))[3];
}

// Appends the mesh unless it is listed already.
void AddMesh(std::vector<CMesh*>& meshes, CMesh* mesh) {
  // The order of first appearance is kept, because it decides where each mesh's vertices sit in
  // the merged mesh and in the flags.
  if (std::find(meshes.begin(), meshes.end(), mesh) == meshes.end()) meshes.push_back(mesh);
}

// The caller owns the result and has to destroy it. Setting the bind pose and the skinned mark
// here means DistanceRigidSkinning finds a mesh that is ready and does not replace the character's
// reference pose for it.
CMesh* NewScratchMesh(CCharacter* character, CCharacterPose* bindPose) {
  CMesh* merged = CMesh::Create_();
  merged->SetParentWithoutAnyOtherChange(character);
  SetMemberValue(merged, CMesh::__BindPose, bindPose);
  merged->SetSkinned(true);
  return merged;
}

}  // namespace

// Returns the number of vertices that take part, or 0 when no joint or no mesh can be used. On
// that early return the mesh list may already be filled while the flags were not computed, so
// callers must go by the count.
uint32_t CActionBindSkin::GetJointArrayAndJointIndexArrayAndMeshArrayAndVerticesArray(
    CCharacter* character, std::vector<CJoint*>& joints, std::vector<uint32_t>& jointIndices,
    std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags) {
  CScene* scene = SceneOf(character);
  if (!character || !scene) return 0;
  CSelectionManager* manager = CSelectionManager::Get(scene);
  std::vector<CSelection*> objects, vertices;
  manager->GetSelectionList(objects, nullptr);
  manager->GetSelectionList(vertices, &CMesh::__VertexArray);
  // A mesh outside any character may be bound, but one that belongs to another character is left
  // alone.
  auto ownedByNoneOrCharacter = [character](const CMesh* mesh) {
    const CCharacter* owner = CCharacter::FindCharacter(mesh);
    return !owner || owner == character;
  };
  for (CSelection* selection : objects) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (auto* mesh = dynamic_cast<CMesh*>(object)) {
      if (ownedByNoneOrCharacter(mesh)) AddMesh(meshes, mesh);
    } else if (auto* joint = dynamic_cast<CJoint*>(object)) {
      uint32_t index = 0;
      // `joints` and `jointIndices` grow together: entry k of the second is the place of joint k
      // in the character's own joint array, which is what the weights store.
      if (CCharacter::FindCharacter(joint) == character && character->GetJointIndex(joint, index) &&
          std::find(joints.begin(), joints.end(), joint) == joints.end()) {
        joints.push_back(joint);
        jointIndices.push_back(index);
      }
    }
  }
  // A mesh with selected vertices joins the list even if the mesh itself is not selected as an
  // object.
  for (CSelection* selection : vertices)
    if (auto* mesh = dynamic_cast<CMesh*>(selection ? selection->GetParent() : nullptr))
      if (ownedByNoneOrCharacter(mesh)) AddMesh(meshes, mesh);
  // With no mesh selected, the character's meshes that were bound before are bound again. The
  // owner test leaves out those of a character nested below this one.
  if (meshes.empty()) {
    std::vector<CMesh*> all;
    character->GetChildrenOfKindRec(all);
    for (CMesh* mesh : all)
      if (mesh->IsSkinnedWithPomelia() && CCharacter::FindCharacter(mesh) == character)
        meshes.push_back(mesh);
  }
  if (joints.empty() || meshes.empty()) return 0;
  uint32_t count = skinning::SelectedVertexFlags(meshes, flags);
  // No selected vertex means that whole meshes are bound: with 150 flags all at zero, they all
  // become 1 and the count becomes 150.
  if (count == 0) {
    std::fill(flags.begin(), flags.end(), 1u);
    count = static_cast<uint32_t>(flags.size());
  }
  return count;
}

// Works on the caller's lists in place, so that afterwards `meshes` and `flags` describe what was
// kept. The count is passed by value and has to be recomputed by the caller.
void CActionBindSkin::PublicExecute(uint32_t count, CCharacter* character, std::vector<CJoint*>& joints,
                                    std::vector<uint32_t>& jointIndices, std::vector<CMesh*>& meshes,
                                    std::vector<uint32_t>& flags, uint32_t progressStart,
                                    uint32_t progressEnd) {
  if (count == 0 || !character) return;
  // A mesh above the character cannot also be put below it, as the SetParent further down may do,
  // so the whole binding is refused before anything changes.
  for (CMesh* mesh : meshes)
    if (mesh && mesh->IsAncestor(character)) {
      if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
        log->PostLogMessage(QString(CLocalString(kTextCharacterUnder)), CLogProgressManager::LogWarning,
                            false);
      return;
    }
  skinning::DropLockedSkins(meshes, flags, count);
  if (meshes.empty() || count == 0) return;

  QElapsedTimer clock;
  clock.start();
  Progress(static_cast<float>(progressStart));
  SetMemberValue(character, CCharacter::__StartMode, true);

  // Remembers which meshes were put under the character here, since their local matrices are
  // rewritten at the end.
  std::vector<bool> moved(meshes.size(), false);
  for (size_t m = 0; m < meshes.size(); ++m) {
    CMesh* mesh = meshes[m];
    if (!mesh->FindCharacter_Tmp()) {
      mesh->SetParent(character);
      moved[m] = true;
    }
    if (!mesh->IsSkinned()) {
      // A mesh without a skin needs a pose to be bound in. If the character has no bind pose, one
      // is built and also becomes the reference pose; the old reference pose is erased after the
      // new one has been built.
      CCharacterPose* bindPose = character->FindBindPose();
      if (!bindPose) {
        bindPose = CCharacterPose::BuildPoseFromRefPoseState(character);
        if (CCharacterPose* refPose = character->FindRefPose()) refPose->Erase();
        SetMemberValue(character, CCharacter::__RefPose, bindPose);
      }
      SetMemberValue(mesh, CMesh::__BindPose, bindPose);
    }
    if (!mesh->IsSkinnedWithPomelia()) mesh->SetSkinnedWithPomelia(true);
  }

  // Distances for the merged mesh are measured in the bind pose of the first mesh, whichever poses
  // the others hold.
  CMesh* merged = NewScratchMesh(character, meshes.front()->GetBindPose());
  CMeshFn::InitABigMesh(meshes, merged);
  // The value 1 picks the voxel method; other values, or missing preferences, pick the distance
  // method. That one is called with one joint per vertex and a fall-off of 0, so the chosen joint
  // gets weight 1.
  const CSkinWorkshopPreferences* preferences = WorkshopPreferences();
  if (preferences && preferences->GetRigidSkinningAlgorithm() == 1)
    VoxelRigidSkinning(character, merged, joints, flags);
  else
    DistanceRigidSkinning(character, joints, jointIndices, merged, flags, 1, false, 0.f, false, count,
                          progressStart, progressEnd);
  character->UnregisterArrayDep(CCharacter::__JointArray.GetNameAtom(), merged);

  const Mat4f characterMatrix = character->GetCurrentGTT().matrix;
  const std::vector<CVertexWeightArray>& mergedWeights = merged->GetRigidSkinWeightArray();
  // Vertex k of the current mesh is vertex offset + k of the merged one. After a first mesh of 100
  // vertices, the second mesh's vertex 3 reads entry 103.
  size_t offset = 0;
  for (size_t m = 0; m < meshes.size(); ++m) {
    CMesh* mesh = meshes[m];
    const size_t size = mesh->GetVertexArray().size();
    std::vector<uint32_t> own;
    if (!flags.empty())
      own.assign(flags.begin() + static_cast<std::ptrdiff_t>(offset),
                 flags.begin() + static_cast<std::ptrdiff_t>(std::min(offset + size, flags.size())));
    {
      CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__RigidSkinWeightArray);
      std::vector<CVertexWeightArray>& weights = accessor.Array();
      weights.resize(size);
      // Vertices that do not take part keep the weights they had before the binding.
      for (size_t k = 0; k < size && offset + k < mergedWeights.size(); ++k)
        if (TakesPart(own, k)) weights[k] = mergedWeights[offset + k];
      // Runs on the separate mesh with its own slice of the flags, so the neighbours come from
      // that mesh alone.
      RingPostProcess(mesh, *character, characterMatrix, character->GetJointArray(), mesh->GetBindPose(), own,
                      accessor);
    }
    offset += size;
    // The new parent's matrix now comes before the mesh's own, so it is divided out. With the
    // character shifted by 10 in x and the mesh matrix by 12, the result is a shift of 2, and 10 +
    // 2 gives 12 again.
    if (moved[m]) SetMemberValue(mesh, CObject3D::__LTM, glm::inverse(characterMatrix) * mesh->GetLTM());
  }
  // The reference pose is kept as the old reference pose.
  CCharacterPose* refPose = character->GetRefPose();
  CCharacterPose* refPoseOld = character->GetRefPoseOld();
  if (refPose && refPoseOld && refPose != refPoseOld)
    SetMemberValue(refPoseOld, CCharacterPose::__Matrices, refPose->GetMatrices());
  SetMemberValue(character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
  skinning::PostFinished(kTextBindFinished, clock.elapsed());
  // Destroyed last because `mergedWeights` is a reference into this mesh and the loop above reads
  // it.
  merged->Destroy();
}

namespace {

// A joint's bone in scene space: its place, its joint children's places and its joint parent's.
struct BoneShape {
  Vec3f place{0.f};
  std::vector<Vec3f> children;
  bool hasParent = false;
  // Stays at the origin while `hasParent` is false, so test that first.
  Vec3f parent{0.f};
};

// Takes in the direct children that are joints, whether or not they are in the list being bound. A
// joint whose parent is not a joint, such as the top of the skeleton, has no parent place.
BoneShape ShapeOf(const CCharacter& character, const Mat4f& global, const CCharacterPose* pose,
                  const CJoint& joint) {
  BoneShape shape;
  shape.place = Vec3f(JointPlace(character, global, pose, &joint));
  for (CDataObject* child : joint.GetChildren())
    if (auto* childJoint = dynamic_cast<CJoint*>(child))
      shape.children.emplace_back(JointPlace(character, global, pose, childJoint));
  if (auto* parent = dynamic_cast<CJoint*>(joint.GetParent())) {
    shape.hasParent = true;
    shape.parent = Vec3f(JointPlace(character, global, pose, parent));
  }
  return shape;
}

// Returns the distance from P to the nearest segment between the joint and one of its children; a
// joint without children is a leaf and is treated as a point or a ray. The plain leaf distance is
// lowered by 1e-5, so it can fall just below zero.
float DistanceToBone(const BoneShape& shape, const Vec3f& P, bool ignoreLeaves, bool useParent) {
  const Vec3f& J = shape.place;
  if (!shape.children.empty()) {
    float smallest = kLargest;
    for (const Vec3f& E : shape.children) {
      const float L = glm::length(E - J);
      float d;
      // A child at the joint's own place gives no direction, and dividing by L would fail.
      if (L <= 0.f) {
        d = glm::length(P - J);
      } else {
        // t is how far P lies along the bone. With J at the origin, E = (5, 0, 0) and P = (2, 3,
        // 0), t is 2 and toJ is 13, so d = sqrt(13 - 4) = 3. With P = (7, 0, 0), t is past L and d
        // is the distance 2 to E. The max with 0 guards the root against rounding.
        const Vec3f u = (E - J) / L;
        const float t = glm::dot(u, P - J);
        const float toJ = glm::dot(P - J, P - J);
        if (t > 0.f && L > t)
          d = std::sqrt(std::max(toJ - t * t, 0.f));
        else if (t <= 0.f)
          d = std::sqrt(toJ);
        else
          d = glm::length(P - E);
      }
      smallest = std::min(smallest, d);
    }
    return smallest;
  }
  if (ignoreLeaves) return kLargest;
  // Extends the parent's bone past the leaf as an endless ray. With the parent at the origin, the
  // leaf at (5, 0, 0) and P = (8, 1, 0), t is 3 and toJ is 10, giving 1 instead of about 3.16.
  // Points behind the leaf use the distance to the leaf itself.
  if (useParent && shape.hasParent) {
    const float length = glm::length(J - shape.parent);
    if (length > 0.f) {
      const Vec3f u = (J - shape.parent) / length;
      const float t = glm::dot(u, P - J);
      const float toJ = glm::dot(P - J, P - J);
      return t < 1e-5f ? std::sqrt(toJ) : std::sqrt(std::max(toJ - t * t, 0.f));
    }
  }
  // A leaf wins a tie against a bone at the same distance.
  return glm::length(P - J) - 1e-5f;
}

// The shapes of `joints` (empty shapes for null entries), computed once per binding.
std::vector<BoneShape> ShapesOf(const CCharacter& character, const CCharacterPose* pose,
                                const std::vector<CJoint*>& joints) {
  const Mat4f global = const_cast<CCharacter&>(character).GetCurrentGTT().matrix;
  // One entry for each joint, nulls included, so that shapes[k] always belongs to joints[k].
  std::vector<BoneShape> shapes;
  for (const CJoint* joint : joints)
    shapes.push_back(joint ? ShapeOf(character, global, pose, *joint) : BoneShape());
  return shapes;
}

}  // namespace

// Looks up each vertex's voxel to find its nearest joint and falls back to the bone distance where
// the grid has no answer. Unlike the distance method it needs no `jointIndices`, as both ways
// yield indices into the character's joint array.
void CActionBindSkin::VoxelRigidSkinning(CCharacter* character, CMesh* merged, std::vector<CJoint*>& joints,
                                         const std::vector<uint32_t>& flags) {
  VoxelManager* voxels = VoxelManager::Get();
  uint32_t nx = 0, ny = 0, nz = 0;
  std::vector<Vec4f> positions;
  voxels->ComputeVoxels(*merged, _sBuildingPercent, nx, ny, nz, positions, 0);
  VoxelManager::NearestGrid grid = voxels->NewNearestGrid();
  voxels->ComputeVoxelsNearestJoints(*character, *merged, joints, grid, _sBuildingPercent,
                                     _sSearchingNearestPercent);
  const CCharacterPose* pose = merged->GetBindPose();
  const std::vector<BoneShape> shapes = ShapesOf(*character, pose, joints);
  CArrayAccessor<CVertexWeightArray> accessor(merged, CMesh::__RigidSkinWeightArray);
  std::vector<CVertexWeightArray>& weights = accessor.Array();
  weights.resize(positions.size());
  const float n = static_cast<float>(positions.size());
  uint32_t countt = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    if (!TakesPart(flags, i)) continue;
    const Vec4f& p = positions[i];
    uint32_t joint = kNoJoint;
    // A zero dimension means there is no cell to look in, so the vertex goes to the fallback
    // below.
    if (nx && ny && nz) {
      const VoxelManager::NearestJoint& nearest = grid[voxels->IndexOfPosition(Vec3f(p), true)];
      if (nearest.distance != kLargest) joint = nearest.joint;
    }
    // Compares the bones directly, leaves included. The strict comparison lets the earlier joint
    // in the list win an exact tie.
    if (joint == kNoJoint) {
      float best = kLargest;
      for (size_t k = 0; k < joints.size(); ++k) {
        uint32_t index = 0;
        if (!joints[k] || !character->GetJointIndex(joints[k], index)) continue;
        const float d = DistanceToBone(shapes[k], Vec3f(p), false, false);
        if (d < best) {
          best = d;
          joint = index;
        }
      }
    }
    // A vertex for which neither way finds a joint keeps its entry untouched.
    if (joint != kNoJoint) weights[i].WeightArray = {CVertexWeight(joint, 1.f)};
    // Covers the range from 90 up to 99: with 1000 positions, the 501st processed vertex reports
    // 94.5. Skipped vertices do not advance it, so a partial binding ends lower.
    Progress(static_cast<float>(countt++) / n * 9.f + 90.f);
  }
  // The manager is reached through a shared Get(), so its voxels would otherwise outlive this
  // binding.
  voxels->ClearVoxelArrayArrayArray();
}

// Works in two passes: the first picks the nearest joints for each vertex, the second turns their
// distances into weights that sum to 1. A locked skin is left unchanged.
void CActionBindSkin::DistanceRigidSkinning(CCharacter* character, const std::vector<CJoint*>& joints,
                                            const std::vector<uint32_t>& jointIndices, CMesh* mesh,
                                            const std::vector<uint32_t>& flags, uint32_t nbMaxJoints,
                                            bool ignoreLeaves, float fallOff, bool useHierarchy,
                                            uint32_t count, uint32_t progressStart, uint32_t progressEnd) {
  if (!character || !mesh) return;
  std::vector<std::vector<uint32_t>> hierarchy;
  if (useHierarchy) GetJointHierarchy(*character, joints, hierarchy);
  if (mesh->IsSkinned() && mesh->IsSkinnedMeshLocked()) return;
  // Brings the vertices into scene space, where the bone shapes are expressed.
  const Mat4f M = mesh->GetRenderGTM();
  CCharacterPose* pose = character->FindBindPose();
  if (!mesh->IsSkinned()) {
    if (!pose) {
      pose = CCharacterPose::BuildPoseFromRefPoseState(character);
      if (CCharacterPose* refPose = character->FindRefPose()) refPose->Erase();
      SetMemberValue(character, CCharacter::__RefPose, pose);
    }
    SetMemberValue(mesh, CMesh::__BindPose, pose);
  }
  if (!mesh->IsSkinnedWithPomelia()) mesh->SetSkinnedWithPomelia(true);
  // The mesh's own bind pose takes precedence over the one found on the character.
  if (mesh->GetBindPose()) pose = mesh->GetBindPose();

  const std::vector<Vec4f>& vertices = mesh->GetVertexArray();
  const std::vector<BoneShape> shapes = ShapesOf(*character, pose, joints);
  // Candidates per vertex: (distance, position in the joint list), ascending, ties in list order.
  using Candidates = std::vector<std::pair<float, uint32_t>>;
  std::vector<Candidates> candidates(vertices.size());
  const float start = static_cast<float>(progressStart), range = static_cast<float>(progressEnd) - start;
  uint32_t processed = 0;
  for (size_t v = 0; v < vertices.size(); ++v) {
    KeepNormalPriority();
    if (!TakesPart(flags, v)) continue;
    const Vec4f P = M * vertices[v];
    Candidates& set = candidates[v];
    // Null joints are skipped, but k stays the position in the list, so it still fits `shapes` and
    // `jointIndices`.
    for (uint32_t k = 0; k < joints.size(); ++k)
      if (joints[k]) set.emplace_back(DistanceToBone(shapes[k], Vec3f(P), ignoreLeaves, false), k);
    std::stable_sort(set.begin(), set.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The limit counts different distances, not joints. With distances 1, 1, 2, 3 and a limit of
    // 2, the list is cut at the 3 and three candidates remain; the second pass enforces the number
    // of joints.
    uint32_t distinct = 0;
    for (size_t e = 0; e < set.size(); ++e) {
      if (e == 0 || set[e].first > set[e - 1].first) ++distinct;
      if (distinct > nbMaxJoints) {
        set.resize(e);
        break;
      }
    }
    ++processed;
    // With a range of 1 to 99 and a count of 200, 100 vertices report 100 * 98 / 200 + 1 = 50. A
    // count of 0 would divide by zero, so it reports nothing.
    if (count) Progress(static_cast<float>(processed) * range / static_cast<float>(count) + start);
  }

  CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__RigidSkinWeightArray);
  std::vector<CVertexWeightArray>& weights = accessor.Array();
  weights.resize(vertices.size());
  for (size_t v = 0; v < vertices.size(); ++v) {
    if (!TakesPart(flags, v)) continue;
    const Vec4f P = M * vertices[v];
    CVertexWeightArray& list = weights[v];
    list.WeightArray.clear();
    const Candidates& set = candidates[v];
    float sum = 0.f;
    uint32_t accepted = 0;
    if (!set.empty() && nbMaxJoints != 0) {
      for (const auto& [distance, k] : set) {
        // Measured again, this time with a leaf extended along its parent's bone, so the value can
        // differ from the one the candidates were sorted by.
        const float d = DistanceToBone(shapes[k], Vec3f(P), ignoreLeaves, true);
        const double p = std::pow(static_cast<double>(d), static_cast<double>(fallOff));
        if (useHierarchy && !hierarchy.empty() && set.front().second < hierarchy.size() &&
            k < hierarchy[set.front().second].size() && hierarchy[set.front().second][k] >= nbMaxJoints)
          continue;
        // The weight is 1 over the distance raised to the fall-off. With a fall-off of 2,
        // distances 1 and 2 give 1 and 0.25, which become 0.8 and 0.2 once divided by the sum. The
        // floor of 1e-10 keeps a vertex lying on the bone from dividing by zero.
        const float w = static_cast<float>(1.0 / std::max(p, 1e-10));
        // Drops influences that are negligible, either in themselves or against the sum so far.
        // Accepted weights are thus at least 1e-5, and the division by `sum` below is sound.
        if (w < 1e-5f || w < sum * 1e-5f) continue;
        list.WeightArray.emplace_back(k < jointIndices.size() ? jointIndices[k] : k, w);
        sum += w;
        if (++accepted >= nbMaxJoints) break;
      }
    }
    if (accepted > 0) {
      for (CVertexWeight& w : list.WeightArray) w.Weight /= sum;
      list.Sort();
    } else if (!set.empty()) {
      // Each candidate was turned down, so the nearest takes the whole vertex. This happens far
      // from the bones: distance 1000 with a fall-off of 2 gives 1e-6, below the 1e-5 limit.
      const uint32_t k = set.front().second;
      list.WeightArray = {CVertexWeight(k < jointIndices.size() ? jointIndices[k] : k, 1.f)};
    }
  }
}

// Gives the same measure as the binding for a single joint, with `position` in scene space. The
// bone's shape is rebuilt at each call, so loops over many vertices should use ShapesOf.
float CActionBindSkin::GetJointDist(const CCharacter& character, const CJoint& joint,
                                    const CCharacterPose* pose, const Vec4f& position, bool ignoreLeaves,
                                    bool useParent) {
  const Mat4f G = const_cast<CCharacter&>(character).GetCurrentGTT().matrix;
  return DistanceToBone(ShapeOf(character, G, pose, joint), Vec3f(position), ignoreLeaves, useParent);
}

// Fills one row per joint of the character's array and one column per entry of `joints`, each
// holding the number of parent links between the two. A joint is 0 from itself, 1 from its parent
// and 2 from a sibling.
void CActionBindSkin::GetJointHierarchy(const CCharacter& character, const std::vector<CJoint*>& joints,
                                        std::vector<std::vector<uint32_t>>& table) {
  table.clear();
  // Lists the object and its ancestors upwards, stopping before the character, so shared ancestors
  // sit at the end of both chains.
  auto chain = [&character](const CDataObject* object) {
    std::vector<const CDataObject*> up;
    for (; object && object != &character; object = object->GetParent()) up.push_back(object);
    return up;
  };
  const CReferenceArray<CJoint>& all = character.GetJointArray();
  for (size_t a = 0; a < all.GetCount(); ++a) {
    const std::vector<const CDataObject*> chainA = chain(all[a]);
    std::vector<uint32_t> row;
    for (const CJoint* b : joints) {
      const std::vector<const CDataObject*> chainB = chain(b);
      // Shared ancestors are stripped from the end and what remains is counted. For a hand under
      // an arm under the chest, compared with the chest, two entries remain on one side and none
      // on the other, giving 2.
      size_t la = chainA.size(), lb = chainB.size();
      while (la > 0 && lb > 0 && chainA[la - 1] == chainB[lb - 1]) --la, --lb;
      row.push_back(static_cast<uint32_t>(la + lb));
    }
    table.push_back(std::move(row));
  }
}

// Tells whether more than 60% of the vertices have `joint` as their first influence: 4 of 5 pass,
// 3 of 5 do not. Vertices without weights or beyond the array still count in the total.
bool CActionBindSkin::AlmostAllVertexDependOfTheSameJointInTheRigidSkinArray(
    const std::set<uint32_t>& vertices, const std::vector<CVertexWeightArray>& weights, uint32_t joint) {
  if (vertices.empty()) return false;
  size_t following = 0;
  for (uint32_t v : vertices)
    if (v < weights.size() && !weights[v].WeightArray.empty() &&
        weights[v].WeightArray.front().BoneIndex == joint)
      ++following;
  return static_cast<double>(following) / static_cast<double>(vertices.size()) > 0.6;
}

// Evens out rings of vertices. Where most of a ring already follows the joint that leads its
// average, the average is written to the ring, so stray vertices join the rest.
void CActionBindSkin::RingPostProcess(CMesh* mesh, const CCharacter& character, const Mat4f& characterMatrix,
                                      const CReferenceArray<CJoint>& jointArray, const CCharacterPose* pose,
                                      const std::vector<uint32_t>& flags,
                                      CArrayAccessor<CVertexWeightArray>& accessor) {
  // Decisions read these copies, so earlier clean-ups do not steer later ones.
  const std::vector<Vec4f> positions = mesh->GetVertexArray();
  const std::vector<CVertexWeightArray> weights = accessor.Array();
  CMeshFn::NeighbourLists neighbours;
  mesh->GetVertexNeighbourConnexions(neighbours);
  std::vector<bool> handled(positions.size(), false);
  for (uint32_t i = 0; i < positions.size(); ++i) {
    if (!TakesPart(flags, i) || handled[i]) continue;
    std::set<uint32_t> ring;
    const bool found = CMeshFn::GetRing(i, positions, weights, neighbours, character, jointArray,
                                        characterMatrix, pose, ring);
    // The start vertex and its ring are marked before the result is tested, so the members of a
    // rejected ring are not tried again as starting points.
    handled[i] = true;
    for (uint32_t v : ring)
      if (v < handled.size()) handled[v] = true;
    if (!found) continue;
    std::vector<CVertexWeight> average;
    CMeshFn::ComputeAverageWeightValue(ring, weights, 1, average);
    // Guards the front() calls below, which need at least one influence.
    if (average.empty()) continue;
    if (AlmostAllVertexDependOfTheSameJointInTheRigidSkinArray(ring, weights, average.front().BoneIndex))
      CMeshFn::SetWeightAtValue(ring, average, flags, accessor);
  }
}

void CActionBindSkin::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CCharacter*>(&character));
  if (!character) return;
  Progress(1.f);
  std::vector<CJoint*> joints;
  std::vector<uint32_t> indices, flags;
  std::vector<CMesh*> meshes;
  uint32_t count =
      GetJointArrayAndJointIndexArrayAndMeshArrayAndVerticesArray(character, joints, indices, meshes, flags);
  std::vector<CMesh*> bound = meshes;
  std::vector<uint32_t> boundFlags = flags;
  // Reports progress from 1 to 99. The lists passed are edited, and the steps below read them to
  // learn what was bound.
  PublicExecute(count, character, joints, indices, bound, boundFlags, 1, 99);
  // The refinement takes the meshes the binding kept (locked ones out) with their own flags; a
  // binding refused (a mesh above the character) leaves nothing to refine.
  const bool allBound = std::all_of(bound.begin(), bound.end(), [character](const CMesh* mesh) {
    // PublicExecute returns no result, so a refusal is recognised by meshes that are still
    // unskinned or outside the character.
    return mesh->IsSkinned() && CCharacter::FindCharacter(mesh) == character;
  });
  // Counted afresh from the flags, as the earlier count may include vertices of locked meshes that
  // were dropped.
  count = !allBound || boundFlags.empty()
              ? 0
              : static_cast<uint32_t>(
                    std::count_if(boundFlags.begin(), boundFlags.end(), [](uint32_t f) { return f != 0; }));
  CActionBindSkinEx::PublicExecute(count, character, bound, boundFlags);
}

namespace {

// Null when there is no dialog manager or when its current object is not a character.
CCharacter* CurrentCharacter() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CCharacter*>(dialogs->GetCurrentCharacter()) : nullptr;
}

}  // namespace

bool CActionBindSkin::RiggingWithoutStoredPose(const CCharacter& character) {
  // 5: no current pose; 3 and 4: the reference pose is current, which the binding starts from and
  // leaves (a character fresh from the skeleton tools is in that state).
  const int mode = character.GetCurrentTransformMode(false);
  return mode == 5 || mode == 3 || mode == 4;
}

// Needs a joint of the current character in the selection, together with a mesh that can be bound
// or, failing that, an unlocked mesh bound earlier. This follows the choices made when Execute
// gathers its lists, without changing anything.
bool CActionBindSkin::CanSelfExec() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  CCharacter* character = CurrentCharacter();
  if (!dialogs || dialogs->GetInterfaceContext() != 0 || !character) return false;
  if (!RiggingWithoutStoredPose(*character)) return false;
  CScene* scene = SceneOf(character);
  if (!scene) return false;
  std::vector<CSelection*> selections;
  CSelectionManager* manager = CSelectionManager::Get(scene);
  manager->GetSelectionList(selections, nullptr);
  manager->GetSelectionList(selections, &CMesh::__VertexArray);
  bool joint = false, mesh = false;
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    uint32_t index = 0;
    if (auto* j = dynamic_cast<CJoint*>(object))
      joint = joint || (CCharacter::FindCharacter(j) == character && character->GetJointIndex(j, index));
    if (auto* m = dynamic_cast<CMesh*>(object)) {
      const CCharacter* owner = CCharacter::FindCharacter(m);
      // Locked or empty meshes and those of another character do not count as something to bind.
      mesh = mesh ||
             (!m->IsSkinnedMeshLocked() && !m->GetVertexArray().empty() && (!owner || owner == character));
    }
  }
  if (!joint) return false;
  if (mesh) return true;
  std::vector<CMesh*> all;
  character->GetChildrenOfKindRec(all);
  return std::any_of(all.begin(), all.end(),
                     [](const CMesh* m) { return m->IsSkinnedWithPomelia() && !m->IsSkinnedMeshLocked(); });
}

// Goes through the action manager and passes the character as the single parameter that Execute
// reads. The conditions of CanSelfExec are not tested again here; without a current character
// nothing happens.
void CActionBindSkin::SelfExec() {
  if (CCharacter* character = CurrentCharacter())
    CUserActionManager::Get()->ExecuteAction(
        ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(character)), nullptr);
}
