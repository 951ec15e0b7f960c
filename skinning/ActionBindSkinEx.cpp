/*
 * Turns the rigid joint weights of a character's meshes into smooth ones by fitting them to
 * example poses. PublicExecute merges and welds the meshes, turns the joints one by one in six
 * ways (CreatePoseMatrices), and lets SkinAndMushPoses skin, smooth and delta-mush the mesh in
 * those poses. UpdateWeights then finds, vertex by vertex, the blend of nearby joints that best
 * reproduces those places; loop and sweep clean-ups follow, and the weld map carries the result
 * back to the meshes. The steps share the welded vertex numbering, the JointArray numbering and
 * the layout of six consecutive poses per joint, so these must change together. Rigid weights have
 * to exist beforehand: they drive the skinning, the joint distances and the choice of candidate
 * joints.
 */
#include "skinning/ActionBindSkinEx.h"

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
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "skinning/internal/BindSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <Eigen/Dense>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

CUserActionInfo<CActionBindSkinEx> CActionBindSkinEx::ActionInfo("CActionBindSkinEx", 0);

namespace {

constexpr int kTextSmoothFinished =
    1007;  // "Skinning / Smooth processing finished successfully in %1 seconds."
// Serves both as "no path" in the joint distance table and as "no parent" in the parent list.
// Being the largest uint32_t, it compares above every level the search can reach.
constexpr uint32_t kUnreachable = 0xFFFFFFFFu;

using skinning::KeepNormalPriority;
using skinning::ParallelFor;
using skinning::Progress;
using skinning::SceneOf;
using skinning::TakesPart;
using skinning::WorkersFor;

// Whether the fit refits vertex v: it takes part and has a rigid joint.
bool IsFitted(const std::vector<uint32_t>& flags, const std::vector<CVertexWeightArray>& rigid, uint32_t v) {
  // The test for an empty weight list matters to the callers: PublicExecute and UpdateWeights read
  // WeightArray.front() of a fitted vertex without looking again.
  return TakesPart(flags, v) && v < rigid.size() && !rigid[v].WeightArray.empty();
}

CCharacter* CurrentCharacter() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  // Null without a dialog manager, and also when nothing is current or the current object is not a
  // CCharacter, since dynamic_cast passes a null on.
  return dialogs ? dynamic_cast<CCharacter*>(dialogs->GetCurrentCharacter()) : nullptr;
}

// A rotation by +60 or -60 degrees about a unit axis.
Mat4f Turn(int axis, bool positive) {
  // Axis 0, 1 or 2 selects x, y or z, so Turn(1, false) is -60 degrees about y.
  Vec3f direction(0.f);
  direction[axis] = 1.f;
  return glm::rotate(Mat4f(1.f), glm::radians(positive ? 60.f : -60.f), direction);
}

}  // namespace

void CActionBindSkinEx::SetThreadCount(unsigned threads) {
  skinning::SetThreadCount(threads);
}

unsigned CActionBindSkinEx::ThreadCount() {
  return skinning::ThreadCount();
}

// Narrows the vertices in three tries: the selected vertices, else those that follow a selected
// joint in their rigid weights, else all vertices of the meshes. The flags run through the meshes
// one after the other in list order. `meshes` is appended to and the fallback runs only when it is
// empty, so callers pass an empty list.
uint32_t CActionBindSkinEx::GetMeshArrayAndVerticesArray(CCharacter* character, std::vector<CMesh*>& meshes,
                                                         std::vector<uint32_t>& flags) {
  CScene* scene = SceneOf(character);
  if (!character || !scene) return 0;
  CSelectionManager* manager = CSelectionManager::Get(scene);
  std::vector<CSelection*> objects, vertices;
  manager->GetSelectionList(objects, nullptr);
  manager->GetSelectionList(vertices, &CMesh::__VertexArray);
  // A mesh that belongs to no character is accepted here, one that belongs to another character is
  // not.
  auto eligible = [character](const CMesh* mesh) {
    const CCharacter* owner = CCharacter::FindCharacter(mesh);
    return mesh->IsSkinnedWithPomelia() && !mesh->IsSkinnedMeshLocked() && (!owner || owner == character);
  };
  auto add = [&meshes](CMesh* mesh) {
    // Keeps the order of first sight and drops repeats. A mesh listed twice, say through its
    // object and its vertices, would get two runs of flags.
    if (std::find(meshes.begin(), meshes.end(), mesh) == meshes.end()) meshes.push_back(mesh);
  };
  std::vector<uint32_t> selectedJoints;
  for (CSelection* selection : objects) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    uint32_t index = 0;
    if (auto* mesh = dynamic_cast<CMesh*>(object)) {
      if (eligible(mesh)) add(mesh);
    } else if (auto* joint = dynamic_cast<CJoint*>(object)) {
      // Stored as JointArray indices, because that is what BoneIndex of a weight is compared with
      // further down.
      if (CCharacter::FindCharacter(joint) == character && character->GetJointIndex(joint, index))
        selectedJoints.push_back(index);
    }
  }
  for (CSelection* selection : vertices)
    if (auto* mesh = dynamic_cast<CMesh*>(selection ? selection->GetParent() : nullptr))
      if (eligible(mesh)) add(mesh);
  // Nothing usable was selected: take the character's own skinned, unlocked meshes. The owner test
  // leaves out a mesh whose character is another one found below this one.
  if (meshes.empty()) {
    std::vector<CMesh*> all;
    character->GetChildrenOfKindRec(all);
    for (CMesh* mesh : all)
      if (mesh->IsSkinnedWithPomelia() && !mesh->IsSkinnedMeshLocked() &&
          CCharacter::FindCharacter(mesh) == character)
        meshes.push_back(mesh);
  }
  if (meshes.empty()) return 0;
  uint32_t count = skinning::SelectedVertexFlags(meshes, flags);
  if (count) return count;
  // Second try. It needs one rigid entry per vertex in each mesh, otherwise the flags of the
  // following meshes would shift against their vertices.
  if (!selectedJoints.empty()) {
    flags.clear();
    for (CMesh* mesh : meshes)
      for (const CVertexWeightArray& vertex : mesh->GetRigidSkinWeightArray()) {
        bool influenced = false;
        for (const CVertexWeight& w : vertex.WeightArray)
          influenced = influenced || std::find(selectedJoints.begin(), selectedJoints.end(), w.BoneIndex) !=
                                         selectedJoints.end();
        flags.push_back(influenced ? 1u : 0u);
        if (influenced) ++count;
      }
    // Selected joints that influence no vertex do not end in an empty run: control goes on to the
    // whole meshes.
    if (count) return count;
  }
  flags.assign(flags.size(), 1u);
  size_t total = 0;
  // The size is taken from the vertex arrays, so the flags fit the meshes whatever the earlier
  // tries left in them.
  for (CMesh* mesh : meshes) total += mesh->GetVertexArray().size();
  flags.assign(total, 1u);
  return static_cast<uint32_t>(total);
}

// Drives the whole refinement. `meshes` and `flags` come by value because DropLockedSkins shortens
// them; the caller's lists stay as they were. The flags must be laid out as
// GetMeshArrayAndVerticesArray makes them, one entry per vertex, mesh after mesh.
void CActionBindSkinEx::PublicExecute(uint32_t count, CCharacter* character, std::vector<CMesh*> meshes,
                                      std::vector<uint32_t> flags) {
  if (count == 0 || !character) return;
  // A mesh whose skin is locked keeps its smooth weights: it leaves the list with its flags.
  skinning::DropLockedSkins(meshes, flags, count);
  if (meshes.empty() || count == 0) return;
  QElapsedTimer clock;
  clock.start();
  Progress(1.f);
  // Start mode stays on from here until finish() switches it off, so a return added below this
  // line has to call finish() first.
  SetMemberValue(character, CCharacter::__StartMode, true);

  CPreferences* preferences = CPreferences::GetOrNot();
  const CSkinWorkshopPreferences* settings =
      preferences ? preferences->GetPrefNode<CSkinWorkshopPreferences>() : nullptr;
  // The floor of 1 comes before the cast: a setting of -3 would otherwise become a huge unsigned
  // count. Without preferences, two joints per vertex are used.
  const uint32_t nbMaxJoints = settings ? static_cast<uint32_t>(std::max(1, settings->GetNbMaxJoints())) : 2u;
  const float autoSweep = settings ? settings->GetAutoSweepValue() : 0.01f;
  const float faceIterations = settings ? settings->GetFaceIteration() : 0.5f;
  const float bodyIterations = settings ? settings->GetBodyIteration() : 5.f;

  const CReferenceArray<CJoint>& jointArray = character->GetJointArray();
  const size_t jointCount = jointArray.GetCount();
  // Stays true when each joint has smooth method 2. Empty slots of the array do not count against
  // it.
  bool allOff = true;
  for (size_t j = 0; j < jointCount; ++j)
    allOff = allOff && (!jointArray[j] || jointArray[j]->GetSmoothMethod() == 2);

  // Common end of both ways out. It works on the mesh list left after the locked skins were
  // dropped, as the lambda captures `meshes` by reference.
  auto finish = [&] {
    SetMemberValue(character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
    SetMemberValue(character, CCharacter::__StartMode, false);
    SetMemberValue(character, CCharacter::__RigidModified, false);
    for (CMesh* mesh : meshes) mesh->SetDoNotInvalidateRigidModified(true);
  };
  // With one joint per vertex, no joints at all or smoothing off everywhere, there is nothing to
  // fit and the rigid weights become the smooth ones. This also guarantees a non-zero jointCount
  // for the divisions further down.
  if (nbMaxJoints == 1 || jointCount == 0 || allOff) {
    for (CMesh* mesh : meshes) {
      SetMemberValue(mesh, CMesh::__SmoothSkinningProcessed, true);
      CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__SkinWeightArray);
      accessor.Array() = mesh->GetRigidSkinWeightArray();
    }
    finish();
    return;
  }

  SetMemberValue(character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
  // Vertices that do not take part start from their rigid weights on a mesh never refined.
  for (CMesh* mesh : meshes)
    if (!mesh->IsSmoothSkinningProcessed()) {
      CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__SkinWeightArray);
      accessor.Array() = mesh->GetRigidSkinWeightArray();
    }

  // The merged, welded mesh, outside the document.
  CMesh* merged = CMesh::Create_();
  merged->SetParentWithoutAnyOtherChange(character);
  // The bind pose of the first mesh stands for all of them: the joints' bind matrices are read
  // from it once the meshes are merged.
  SetMemberValue(merged, CMesh::__BindPose, meshes.front()->GetBindPose());
  CMeshFn::InitABigMesh(meshes, merged);
  // The weld works on a copy of the flags. The originals, in the numbering before the weld, are
  // needed again when the weights are handed back to the meshes.
  std::vector<uint32_t> weldedFlags = flags;
  uint32_t weldedCount = 0;
  // Filled by the weld: for a vertex of the merged mesh before the weld, its index afterwards.
  std::vector<uint32_t> weldMap;
  CMeshFn::WeldOptions options;
  options.acrossIslandsOnly = options.sameBoneOnly = options.cleanUp = true;
  CMeshFn::Weld(merged, &weldedFlags, weldedCount, options, weldMap);

  // From here to the hand-back at the end, vertex indices are in the welded numbering. These lists
  // must therefore be read after the weld, not before.
  const std::vector<Vec4f> rest = merged->GetVertexArray();
  const std::vector<CVertexWeightArray> rigid = merged->GetRigidSkinWeightArray();
  NeighbourLists neighbours, polygonLists;
  merged->GetVertexNeighbourConnexions(neighbours);
  merged->GetVertex2PrimArray(polygonLists);
  const std::vector<uint32_t>& vertexIArray = merged->GetVertexIArray();
  const std::vector<CPolygon>& polygons = merged->GetPolygonArray();
  const std::vector<int32_t> smoothMethods = CMeshFn::SmoothMethods(jointArray);

  // Joints count as neighbours where the vertices that follow them touch on the mesh. Distance is
  // thus measured across the surface and not along the skeleton, and two joints with no mesh
  // between them stay apart.
  std::vector<std::set<uint32_t>> sets(jointCount);
  GetJointNeighbourArray(rigid, neighbours, sets);
  DistanceTable table;
  GetJointGometryDistanceArrayArray(sets, table);
  std::vector<Vec4f> deltas;
  // The deltas store what smoothing takes away from the rest shape. They only fit a mesh smoothed
  // with the same iteration counts, methods and neighbour lists, so SkinAndMushPoses must get the
  // same values.
  CMeshFn::GetDelta(rest, rigid, faceIterations, bodyIterations, neighbours, polygonLists, vertexIArray,
                    smoothMethods, polygons, deltas);

  // The skeleton's bind pose in scene space is the pose every joint turns from.
  const CCharacterPose* bindPose = merged->GetBindPose();
  const Mat4f characterMatrix = character->GetCurrentGTT().matrix;
  std::vector<Mat4f> binds(jointCount, Mat4f(1.f));
  // A joint whose parent is no joint, or is not in the JointArray, keeps kUnreachable and ends the
  // upward walk in CreatePoseMatrices like a root.
  std::vector<uint32_t> parents(jointCount, kUnreachable);
  for (size_t j = 0; j < jointCount; ++j) {
    CJoint* joint = jointArray[j];
    if (!joint) continue;
    // Puts the joint's bind matrix in scene space. An empty slot skips this and keeps the
    // identity, so the indices stay those of the JointArray.
    binds[j] = characterMatrix * character->GetPoseCTM(bindPose, joint);
    uint32_t parent = 0;
    if (auto* up = dynamic_cast<CJoint*>(joint->GetParent()))
      if (character->GetJointIndex(up, parent)) parents[j] = parent;
  }
  std::vector<Pose> poses;
  CreatePoseMatrices(binds, parents, poses);
  // The fit of a vertex reads its place in the poses of the joints near its rigid joint only (each
  // list in increasing order).
  ReadLists wanted(jointCount);
  {
    std::vector<uint32_t> near;
    for (uint32_t v = 0; v < rest.size(); ++v) {
      // This test and the near-joint lookup must stay the same as in UpdateWeights. A vertex
      // missing from a list would find no place in that joint's poses, and its equations would
      // stay zero.
      if (!IsFitted(weldedFlags, rigid, v)) continue;
      GetNearJointArray(rigid[v].WeightArray.front().BoneIndex, table, near);
      for (uint32_t k : near)
        if (k < jointCount) wanted[k].push_back(v);
    }
  }
  // As poses.size() is _sNbPosesPerJoint * jointCount, mushRange comes down to
  // _sCreatingPosePercent divided by the number of meshes. With 20 joints and 2 meshes: 120 poses
  // over a total of 240, so half the percentage.
  const float total = static_cast<float>(_sNbPosesPerJoint * jointCount * meshes.size());
  const float mushRange = static_cast<float>(poses.size()) * _sCreatingPosePercent / total;
  SkinAndMushPoses(poses, rest, rigid, deltas, neighbours, polygonLists, vertexIArray, polygons,
                   smoothMethods, faceIterations, bodyIterations, 0.f, mushRange, &wanted);

  // The identity mapping: candidates are already JointArray indices, and ChooseWeights writes them
  // out through this list.
  std::vector<uint32_t> indexList(jointCount);
  for (size_t j = 0; j < jointCount; ++j) indexList[j] = static_cast<uint32_t>(j);
  {
    CArrayAccessor<CVertexWeightArray> accessor(merged, CMesh::__SkinWeightArray);
    std::vector<CVertexWeightArray>& smooth = accessor.Array();
    smooth.resize(rest.size());
    UpdateWeights(poses, rest, smooth, rigid, table, indexList, Mat4f(1.f), weldedFlags, nbMaxJoints,
                  mushRange, _sSSDPercent, &wanted);
    // The places of all poses are the bulk of the memory used here and are not read again after
    // the fit, so they are released before the clean-ups.
    poses.clear();
    poses.shrink_to_fit();
    // Clean-ups in the welded numbering, then spread to every vertex through the weld map.
    CMeshFn::SmoothPostProcess(weldedFlags, neighbours, nbMaxJoints, 0.f, accessor);
    // A snapshot, because `smooth` is the array the accessor writes to. Without it, a loop that
    // was just averaged would feed its new weights into the averages of later loops that share
    // vertices with it.
    const std::vector<CVertexWeightArray> fitted = smooth;
    RingPostProcess(rest, rigid, neighbours, *character, characterMatrix, jointArray, bindPose, weldedFlags,
                    nbMaxJoints, fitted, autoSweep, accessor);
    // Runs after the loops, so that their averages are made from weights that have not been swept
    // yet.
    CMeshFn::SweepPostProcess(weldedFlags, autoSweep, accessor);
  }
  const std::vector<CVertexWeightArray> welded = merged->GetSkinWeightArray();
  character->UnregisterArrayDep(CCharacter::__JointArray.GetNameAtom(), merged);

  // Position of the current mesh in the merged numbering before the weld. With meshes of 100 and
  // 50 vertices, vertex 3 of the second is 103; if weldMap[103] is 98, it takes welded[98].
  size_t offset = 0;
  for (CMesh* mesh : meshes) {
    const size_t size = mesh->GetVertexArray().size();
    {
      CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__SkinWeightArray);
      std::vector<CVertexWeightArray>& weights = accessor.Array();
      weights.resize(size);
      for (size_t k = 0; k < size; ++k) {
        // The original flags decide here, not the welded ones. A vertex that does not take part
        // keeps the weights it had, which are the rigid ones on a mesh never refined before.
        const size_t v = offset + k;
        if (v < weldMap.size() && weldMap[v] < welded.size() && TakesPart(flags, v))
          weights[k] = welded[weldMap[v]];
      }
    }
    offset += size;
    SetMemberValue(mesh, CMesh::__SmoothSkinningProcessed, true);
  }
  if (CScene* scene = SceneOf(character)) CPomeliaView::ComputeRenderGTTs(scene, Transform(), false, true);
  finish();
  skinning::PostFinished(kTextSmoothFinished, clock.elapsed());
  // Stays at the end: vertexIArray and polygons are held by reference, so the merged mesh has to
  // outlive their last use.
  merged->Destroy();
}

// For each mesh edge, the joints of one end are entered in the sets of the joints of the other. An
// edge between a vertex on joint 2 and one on joint 3 puts 3 into sets[2]. Inside a joint's region
// the joint enters its own set, which the search below ignores as already visited.
void CActionBindSkinEx::GetJointNeighbourArray(const std::vector<CVertexWeightArray>& rigid,
                                               const NeighbourLists& neighbours,
                                               std::vector<std::set<uint32_t>>& sets) {
  for (size_t v = 0; v < rigid.size() && v < neighbours.size(); ++v)
    for (const CVertexWeight& a : rigid[v].WeightArray) {
      if (a.BoneIndex >= sets.size()) continue;
      for (uint32_t u : neighbours[v])
        if (u < rigid.size())
          for (const CVertexWeight& b : rigid[u].WeightArray) sets[a.BoneIndex].insert(b.BoneIndex);
    }
}

// One breadth-first search per joint over the neighbour sets; the level at which a joint is met is
// its distance. For a chain 0-1-2 the row of joint 0 is 0, 1, 2, and a joint on an unconnected
// part keeps kUnreachable.
void CActionBindSkinEx::GetJointGometryDistanceArrayArray(const std::vector<std::set<uint32_t>>& sets,
                                                          DistanceTable& table) {
  table.clear();
  const size_t n = sets.size();
  for (size_t i = 0; i < n; ++i) {
    std::vector<uint32_t> row(n, kUnreachable);
    std::vector<bool> visited(n, false);
    std::vector<uint32_t> frontier{static_cast<uint32_t>(i)};
    for (uint32_t level = 0; !frontier.empty(); ++level) {
      for (uint32_t f : frontier) {
        visited[f] = true;
        row[f] = level;
      }
      // Joints are marked visited when their level is opened, not when they are found. The search
      // through `next` keeps one reached from two sides of the frontier from being listed twice.
      std::vector<uint32_t> next;
      for (uint32_t f : frontier)
        for (uint32_t k : sets[f])
          if (k < n && !visited[k] && std::find(next.begin(), next.end(), k) == next.end()) next.push_back(k);
      frontier = std::move(next);
    }
    table.push_back(std::move(row));
  }
}

// Pose 6j + m turns joint j: m / 2 is the axis and an even m the positive direction, so m = 3 is
// -60 degrees about y. BuildSystem and SkinAndMushPoses find a joint's poses by this layout.
void CActionBindSkinEx::CreatePoseMatrices(const std::vector<Mat4f>& binds,
                                           const std::vector<uint32_t>& parents, std::vector<Pose>& poses) {
  const size_t n = binds.size();
  poses.assign(_sNbPosesPerJoint * n, Pose());
  for (size_t j = 0; j < n; ++j) {
    // The joints that follow j: j and its descendants.
    std::vector<bool> follows(n, false);
    // Walks from joint i up its parents and marks i when it meets j; i = j matches at once. The
    // limit on `steps` ends the walk even if the parent list held a cycle.
    for (size_t i = 0; i < n; ++i)
      for (uint32_t up = static_cast<uint32_t>(i), steps = 0; up != kUnreachable && steps <= n;
           up = parents[up], ++steps)
        if (up == j) {
          follows[i] = true;
          break;
        }
    const Mat4f inverse = glm::inverse(binds[j]);
    for (uint32_t m = 0; m < _sNbPosesPerJoint; ++m) {
      // Goes into the joint's own frame, turns there and comes back, which leaves the joint's
      // origin in place. The descendants get the very same matrix because the subtree moves as one
      // rigid piece.
      const Mat4f moved = binds[j] * Turn(static_cast<int>(m / 2), m % 2 == 0) * inverse;
      Pose& pose = poses[_sNbPosesPerJoint * j + m];
      // The joints that do not follow keep an exact identity. SkinAndMushPoses compares with it to
      // tell which joints are turned.
      pose.jointMatrices.assign(n, Mat4f(1.f));
      for (size_t i = 0; i < n; ++i)
        if (follows[i]) pose.jointMatrices[i] = moved;
    }
  }
}

// Lays the influences out in two flat arrays; those of vertex v lie from first[v] up to, not
// including, first[v + 1]. Vertices with 2, 0 and 1 influences give first = 0, 2, 2, 3. A vertex
// past the end of `weights` gets an empty range.
CActionBindSkinEx::PackedWeights CActionBindSkinEx::PackWeights(
    const std::vector<CVertexWeightArray>& weights, size_t vertices) {
  PackedWeights packed;
  packed.first.resize(vertices + 1);
  size_t count = 0;
  for (size_t v = 0; v < vertices && v < weights.size(); ++v) count += weights[v].WeightArray.size();
  packed.joints.reserve(count);
  packed.weights.reserve(count);
  for (size_t v = 0; v < vertices; ++v) {
    packed.first[v] = static_cast<uint32_t>(packed.joints.size());
    if (v < weights.size())
      for (const CVertexWeight& w : weights[v].WeightArray) {
        // Indices that do not fit in 16 bits become kNoJoint, which the skinning leaves out.
        const uint16_t joint = w.BoneIndex < PackedWeights::kNoJoint ? static_cast<uint16_t>(w.BoneIndex)
                                                                     : PackedWeights::kNoJoint;
        packed.joints.push_back(joint);
        packed.weights.push_back(w.Weight);
        // One past the largest index stored. A kNoJoint entry raises it above any jointCount that
        // InputOf gives out, which keeps the per-influence test switched on in SkinRangeAvx512.
        packed.jointEnd = std::max<uint32_t>(packed.jointEnd, joint + 1u);
      }
  }
  // The closing entry lets first[v + 1] be read for the last vertex too.
  packed.first[vertices] = static_cast<uint32_t>(packed.joints.size());
  return packed;
}

void CActionBindSkinEx::SkinVertices(const std::vector<Vec4f>& rest,
                                     const std::vector<CVertexWeightArray>& weights,
                                     const std::vector<Mat4f>& matrices, std::vector<Vec4f>& out) {
  SkinVertices(rest, PackWeights(weights, rest.size()), matrices, out);
}

namespace {

#if defined(__GNUC__)
// Forced so that SkinVertex is compiled inside its caller with that caller's instruction set;
// SkinRangeAvx gets its encoding this way.
#define POM_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define POM_ALWAYS_INLINE inline
#endif

// What one skinning pass reads: the packed influences and one matrix per joint. Joints at or past
// `joints` (and kNoJoint) are left out of a vertex's sum.
struct SkinInput {
  // All pointers are borrowed. The packed weights and the matrices must outlive the pass, and
  // `first` holds one entry more than there are vertices.
  const uint32_t* first;
  const uint16_t* joints;
  const float* weights;
  const Mat4f* matrix;
  uint32_t jointCount;
};

SkinInput InputOf(const CActionBindSkinEx::PackedWeights& packed, const std::vector<Mat4f>& matrices) {
  // kNoJoint must never name a matrix.
  const size_t usable = std::min<size_t>(matrices.size(), CActionBindSkinEx::PackedWeights::kNoJoint);
  return {packed.first.data(), packed.joints.data(), packed.weights.data(), matrices.data(),
          static_cast<uint32_t>(usable)};
}

// One vertex of a linear-blend skin, four lanes at a time: the matrix columns c0..c3 are summed
// over the influences in list order (0 + w0 M0, then + w1 M1, ...), then the vertex is
// (c0 x + c1 y) + (c2 z + c3 w). No influence (or a total weight near 0) leaves the vertex in
// place; a total of exactly 1 divides by nothing (the division by 1 is exact). Every other
// implementation below makes the same operations in the same order, without fused multiply-adds,
// so the bits never depend on which one runs.
POM_ALWAYS_INLINE void SkinVertex(const Vec4f& p, const SkinInput& in, uint32_t v, Vec4f& out) {
  const uint32_t begin = in.first[v], end = in.first[v + 1];
  float total = 0.f;
#if defined(__SSE2__)
  __m128 c0 = _mm_setzero_ps(), c1 = c0, c2 = c0, c3 = c0;
  for (uint32_t k = begin; k < end; ++k) {
    const uint32_t joint = in.joints[k];
    // A skipped joint does not enter `total` either, so the division below scales the rest up
    // again. With weights 0.5 on a known and 0.5 on an unknown joint, the vertex follows the known
    // one fully.
    if (joint >= in.jointCount) continue;
    // glm stores matrices column by column, so the columns start at m, m + 4, m + 8 and m + 12.
    // The loads are the unaligned kind, as nothing here promises 16-byte alignment.
    const float* m = &in.matrix[joint][0][0];
    const __m128 w = _mm_set1_ps(in.weights[k]);
    c0 = _mm_add_ps(c0, _mm_mul_ps(w, _mm_loadu_ps(m)));
    c1 = _mm_add_ps(c1, _mm_mul_ps(w, _mm_loadu_ps(m + 4)));
    c2 = _mm_add_ps(c2, _mm_mul_ps(w, _mm_loadu_ps(m + 8)));
    c3 = _mm_add_ps(c3, _mm_mul_ps(w, _mm_loadu_ps(m + 12)));
    total += in.weights[k];
  }
  const __m128 sum =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y))),
                 _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(p.z)), _mm_mul_ps(c3, _mm_set1_ps(p.w))));
  if (begin == end || std::fabs(total) < 1e-5f)
    out = p;
  else if (total == 1.f)
    _mm_storeu_ps(&out.x, sum);
  else
    _mm_storeu_ps(&out.x, _mm_div_ps(sum, _mm_set1_ps(total)));
#else
  Mat4f blended(0.f);
  for (uint32_t k = begin; k < end; ++k) {
    const uint32_t joint = in.joints[k];
    if (joint >= in.jointCount) continue;
    for (int c = 0; c < 4; ++c) blended[c] = blended[c] + in.weights[k] * in.matrix[joint][c];
    total += in.weights[k];
  }
  // The brackets matter: float addition is not associative, and another grouping could change the
  // last bits against the vector versions.
  const Vec4f sum = (blended[0] * p.x + blended[1] * p.y) + (blended[2] * p.z + blended[3] * p.w);
  out = begin == end || std::fabs(total) < 1e-5f ? p : total == 1.f ? sum : sum / total;
#endif
}

void SkinRange(const Vec4f* rest, const SkinInput& in, size_t vertices, Vec4f* out) {
  for (size_t v = 0; v < vertices; ++v) SkinVertex(rest[v], in, static_cast<uint32_t>(v), out[v]);
}

#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#define POM_SKIN_AVX512
// The same code in the VEX encoding, where a product reads its matrix column straight from memory:
// fewer instructions, the same bits (this target has no fused multiply-add).
__attribute__((target("avx"))) void SkinRangeAvx(const Vec4f* rest, const SkinInput& in, size_t vertices,
                                                 Vec4f* out) {
  for (size_t v = 0; v < vertices; ++v) SkinVertex(rest[v], in, static_cast<uint32_t>(v), out[v]);
}

// Sixteen-lane products and sums for the kernel below, written as the rounding forms so that the
// compiler never fuses a product and a sum into one multiply-add (which this target has): the
// same bits as the four-lane code. The zero-masking forms keep every lane and leave none undefined.
constexpr __mmask16 kAllLanes = 0xFFFF;
#define POM_MUL16(a, b) _mm512_maskz_mul_round_ps(kAllLanes, (a), (b), _MM_FROUND_CUR_DIRECTION)
#define POM_ADD16(a, b) _mm512_maskz_add_round_ps(kAllLanes, (a), (b), _MM_FROUND_CUR_DIRECTION)

// The same operations sixteen lanes at a time: a joint's whole matrix is one register, so a vertex
// costs one product and one sum per influence, then the four column products and their two sums.
__attribute__((target("avx512f"))) void SkinRangeAvx512(const Vec4f* rest, const SkinInput& input,
                                                        size_t vertices, uint32_t jointEnd, Vec4f* out) {
  const uint32_t* const first = input.first;
  const uint16_t* const joints = input.joints;
  const float* const weights = input.weights;
  const float* const matrices = &input.matrix[0][0][0];
  const uint32_t jointCount = input.jointCount;
  // Every joint index names a matrix: no influence is tested.
  const bool allJoints = jointEnd <= jointCount;
  // _mm512_set_epi32 lists the highest lane first, so lanes 0-3 take x, 4-7 y, 8-11 z and 12-15 w,
  // matching the columns of the blended matrix.
  const __m512i spread = _mm512_set_epi32(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
  for (size_t v = 0; v < vertices; ++v) {
    const uint32_t begin = first[v], end = first[v + 1];
    __m512 blended = _mm512_setzero_ps();
    float total = 0.f;
    for (uint32_t k = begin; k < end; ++k) {
      if (!allJoints && joints[k] >= jointCount) continue;
      const __m512 matrix = _mm512_loadu_ps(matrices + 16 * static_cast<size_t>(joints[k]));
      blended = POM_ADD16(blended, POM_MUL16(_mm512_set1_ps(weights[k]), matrix));
      total += weights[k];
    }
    const __m128 p = _mm_loadu_ps(&rest[v].x);
    // Lanes c0 x | c1 y | c2 z | c3 w, then (c0 x + c1 y) and (c2 z + c3 w), then their sum.
    const __m512 products =
        POM_MUL16(blended, _mm512_maskz_permutexvar_ps(kAllLanes, spread, _mm512_zextps128_ps512(p)));
    // The first shuffle swaps neighbouring blocks of four lanes, which leaves c0 x + c1 y in block
    // 0 and c2 z + c3 w in block 2. The second brings block 2 down onto block 0, so the lowest
    // block of that sum is the vertex.
    const __m512 pairs = POM_ADD16(
        products, _mm512_maskz_shuffle_f32x4(kAllLanes, products, products, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 sum = _mm512_maskz_extractf32x4_ps(
        0xF, POM_ADD16(pairs, _mm512_maskz_shuffle_f32x4(kAllLanes, pairs, pairs, _MM_SHUFFLE(1, 0, 3, 2))),
        0);
    if (begin == end || std::fabs(total) < 1e-5f)
      out[v] = rest[v];
    else if (total == 1.f)
      _mm_storeu_ps(&out[v].x, sum);
    else
      _mm_storeu_ps(&out[v].x, _mm_div_ps(sum, _mm_set1_ps(total)));
  }
}
#undef POM_MUL16
#undef POM_ADD16

bool HasAvx512() {
  // Asked of the processor at run time and kept, so one binary runs with or without the wide
  // registers and the query is made once.
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

bool HasAvx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}
#endif

// One smoothing step of one vertex, as CMeshFn::Smooth takes it.
inline void SmoothStepOfVertex(const std::vector<Vec4f>& positions,
                               const CActionBindSkinEx::NeighbourLists& neighbours,
                               const std::vector<float>& iterations, const CMeshFn::SmoothPlan::Step& step,
                               uint32_t i, Vec4f& next) {
  // A vertex that sits the step out, because its own iteration count is below the step's or it has
  // no neighbours, passes on its old place. `next` must not be an element of `positions` that
  // another vertex of the same step still reads.
  next = positions[i];
  if (iterations[i] < step.done || i >= neighbours.size() || neighbours[i].empty()) return;
  CMeshFn::SmoothByVertex(positions, neighbours[i], step.size, next);
}

}  // namespace

void CActionBindSkinEx::SkinVertices(const std::vector<Vec4f>& rest, const PackedWeights& weights,
                                     const std::vector<Mat4f>& matrices, std::vector<Vec4f>& out) {
  out.resize(rest.size());
  // Guards the subtraction: an empty `first` would otherwise wrap around to a huge count.
  const size_t vertices = std::min(rest.size(), weights.first.empty() ? 0 : weights.first.size() - 1);
  const SkinInput in = InputOf(weights, matrices);
#if defined(POM_SKIN_AVX512)
  if (HasAvx512())
    SkinRangeAvx512(rest.data(), in, vertices, weights.jointEnd, out.data());
  else if (HasAvx())
    SkinRangeAvx(rest.data(), in, vertices, out.data());
  else
#endif
    SkinRange(rest.data(), in, vertices, out.data());
  // Vertices the packed weights do not cover keep their rest place.
  std::copy(rest.begin() + static_cast<std::ptrdiff_t>(vertices), rest.end(),
            out.begin() + static_cast<std::ptrdiff_t>(vertices));
}

// Fills pose.positions for all poses. It relies on the layout of CreatePoseMatrices, taking the
// turned joint from the pose index. With `wanted`, a pose holds just the places of its joint's
// list, in the list's order; without it, one place per vertex.
void CActionBindSkinEx::SkinAndMushPoses(
    std::vector<Pose>& poses, const std::vector<Vec4f>& rest, const std::vector<CVertexWeightArray>& rigid,
    const std::vector<Vec4f>& deltas, const NeighbourLists& neighbours, const NeighbourLists& polygonLists,
    const std::vector<uint32_t>& vertexIArray, const std::vector<CPolygon>& polygons,
    const std::vector<int32_t>& smoothMethods, float faceIterations, float bodyIterations,
    float progressStart, float progressRange, const ReadLists* wanted) {
  const size_t count = poses.size(), n = rest.size();
  const PackedWeights packed = PackWeights(rigid, n);
  // A pose turns one joint and its subtree; every other joint keeps the identity. The skin, the
  // smoothing steps and the delta mush of the mesh with no joint turned are made once: in a pose,
  // a vertex whose inputs are all unmoved gets exactly these bits, so each pose computes only the
  // vertices its turned joints reach (their influenced vertices, widened by one ring of neighbours
  // per smoothing step and by the polygons and neighbours a vertex's frame reads) and takes every
  // other vertex from the unmoved mesh.
  const CMeshFn::SmoothPlan plan = CMeshFn::PlanSmooth(faceIterations, bodyIterations);
  const size_t stepCount = plan.steps.size();
  std::vector<float> iterations(n);
  for (uint32_t i = 0; i < n; ++i)
    iterations[i] = GetNbSmoothIteration(i, rigid, smoothMethods, plan.faceCount, plan.bodyCount);
  size_t joints = 0;
  for (const Pose& pose : poses) joints = std::max(joints, pose.jointMatrices.size());
  // unmoved[t] is the still mesh after t smoothing steps. All stages are kept because a pose
  // borrows, at each step, the places of the stage before it for vertices the turn has not
  // reached.
  std::vector<std::vector<Vec4f>> unmoved(stepCount + 1);
  // Goes through the skinning even though the matrices are identities: blending and dividing by
  // the total weight can round, so a plain copy of `rest` might differ in its last bits from what
  // a pose computes.
  SkinVertices(rest, packed, std::vector<Mat4f>(joints, Mat4f(1.f)), unmoved[0]);
  for (size_t t = 1; t <= stepCount; ++t) {
    unmoved[t].resize(n);
    for (uint32_t i = 0; i < n; ++i)
      SmoothStepOfVertex(unmoved[t - 1], neighbours, iterations, plan.steps[t - 1], i, unmoved[t][i]);
  }
  std::vector<Vec4f> unmovedMushed = unmoved[stepCount];
  CMeshFn::Unsmooth(unmovedMushed, deltas, polygonLists, neighbours, vertexIArray, polygons);
  // Gives listOf something lasting to refer to for a vertex beyond the lists.
  static const std::vector<uint32_t> kNone;
  auto listOf = [](const NeighbourLists& lists, uint32_t v) -> const std::vector<uint32_t>& {
    return v < lists.size() ? lists[v] : kNone;
  };
  // Calls f(u) for every vertex whose place the frame of v reads: v, its neighbours and the
  // corners of its polygons.
  auto frameReads = [&](uint32_t v, auto&& f) {
    // f may be called several times for the same vertex, for instance for a neighbour that is also
    // a polygon corner. The callers below either test a mark first or write the same value again.
    f(v);
    for (uint32_t u : listOf(neighbours, v))
      if (u < n) f(u);
    for (uint32_t p : listOf(polygonLists, v))
      if (p < polygons.size())
        for (uint32_t corner : polygons[p].IndexArray)
          if (corner < vertexIArray.size() && vertexIArray[corner] < n) f(vertexIArray[corner]);
  };

  const int32_t lastStep = static_cast<int32_t>(stepCount);
  // Each thread's working memory, made once and reused by every pose it computes (fresh memory for
  // every pose costs more than the pose's work).
  struct Scratch {
    std::vector<int32_t> readUntil, joined;
    std::vector<uint8_t> isWanted, mushed;
    std::vector<Vec4f> current, next;
    std::vector<uint32_t> reached, computed, ring, further, mush;
  };
  // Indexed by the worker number, so the threads do not share buffers and need no lock.
  std::vector<Scratch> scratches(WorkersFor(count));
  ParallelFor(
      count,
      [&](size_t c, unsigned worker) {
        KeepNormalPriority();
        Pose& pose = poses[c];
        const size_t joint = c / _sNbPosesPerJoint;
        std::vector<bool> turned(pose.jointMatrices.size());
        // An exact comparison is enough, since CreatePoseMatrices assigns the identity itself to
        // the joints that stay.
        for (size_t j = 0; j < turned.size(); ++j) turned[j] = pose.jointMatrices[j] != Mat4f(1.f);
        Scratch& scratch = scratches[worker];
        // The last smoothing step whose place of a vertex is read (-1: none). Without wanted lists,
        // every place of every step; with them, the frames of the joint's wanted vertices read
        // places after the last step, and each step reads one ring further than the step after it.
        std::vector<int32_t>& readUntil = scratch.readUntil;
        std::vector<uint8_t>& isWanted = scratch.isWanted;
        readUntil.assign(n, wanted ? -1 : lastStep);
        isWanted.assign(n, wanted ? 0 : 1);
        static const std::vector<uint32_t> kNoVertex;
        const std::vector<uint32_t>& wantedHere =
            wanted && joint < wanted->size() ? (*wanted)[joint] : kNoVertex;
        if (wanted) {
          std::vector<uint32_t>& ring = scratch.ring;
          std::vector<uint32_t>& further = scratch.further;
          ring.clear();
          for (uint32_t v : wantedHere)
            if (v < n) {
              isWanted[v] = 1;
              frameReads(v, [&](uint32_t u) {
                if (readUntil[u] < 0) {
                  readUntil[u] = lastStep;
                  ring.push_back(u);
                }
              });
            }
          // Walks outwards from the frames, one ring per step backwards in time. With 5 steps, the
          // frame vertices are read until step 5, their neighbours until 4 and the next ring until
          // 3; vertices never met keep -1 and are not computed.
          for (int32_t t = lastStep - 1; t >= 0 && !ring.empty(); --t) {
            further.clear();
            for (uint32_t v : ring)
              for (uint32_t u : listOf(neighbours, v))
                if (u < n && readUntil[u] < 0) {
                  readUntil[u] = t;
                  further.push_back(u);
                }
            ring.swap(further);
          }
        }
        // The step at which a vertex starts to differ from the unmoved mesh (-1: never, or never
        // read). `reached` lists those vertices by step; each is computed at every step it is read.
        std::vector<int32_t>& joined = scratch.joined;
        joined.assign(n, -1);
        // (Places are written before they are read: the buffers keep their size and are not cleared.)
        std::vector<Vec4f>& current = scratch.current;
        std::vector<Vec4f>& next = scratch.next;
        if (current.size() < n) current.resize(n);
        if (next.size() < n) next.resize(n);
        std::vector<uint32_t>& reached = scratch.reached;
        std::vector<uint32_t>& computed = scratch.computed;
        reached.clear();
        const SkinInput in = InputOf(packed, pose.jointMatrices);
        for (uint32_t v = 0; v < n; ++v) {
          if (readUntil[v] < 0) continue;
          // One turned joint among the influences is enough: the vertex is then skinned with all
          // of them. Testing against in.jointCount first also keeps kNoJoint from indexing
          // `turned`.
          for (uint32_t k = packed.first[v]; k < packed.first[v + 1]; ++k)
            if (packed.joints[k] < in.jointCount && turned[packed.joints[k]]) {
              reached.push_back(v);
              joined[v] = 0;
              SkinVertex(rest[v], in, v, current[v]);
              break;
            }
        }
        size_t ringBegin = 0;
        for (int32_t t = 1; t <= lastStep; ++t) {
          // The step reaches one ring further (among the vertices read at this step). Every place
          // the step reads that was not computed at the previous step is the unmoved mesh's.
          const std::vector<Vec4f>& before = unmoved[static_cast<size_t>(t - 1)];
          const size_t ringEnd = reached.size();
          // Looks only at the vertices that joined in the previous step. The neighbours of older
          // ones were examined when those were new, and readUntil does not change in between.
          for (size_t r = ringBegin; r < ringEnd; ++r)
            for (uint32_t u : listOf(neighbours, reached[r]))
              if (u < n && joined[u] < 0) {
                if (readUntil[u] >= t) {
                  joined[u] = t;
                  reached.push_back(u);
                } else if (readUntil[u] == t - 1) {
                  // This vertex is no longer computed at step t, but a computed neighbour still
                  // reads its place after step t - 1. The turn has not reached it, so that place
                  // is the unmoved one.
                  current[u] = before[u];
                }
              }
          for (size_t r = ringEnd; r < reached.size(); ++r) {
            const uint32_t v = reached[r];
            // `current` may still hold values of an earlier step or of another pose here. A vertex
            // that has just joined therefore loads its own previous place and those of its
            // unreached neighbours before the step reads them.
            current[v] = before[v];
            for (uint32_t u : listOf(neighbours, v))
              if (u < n && joined[u] < 0) current[u] = before[u];
          }
          ringBegin = ringEnd;
          // The set shrinks as well as grows: a reached vertex drops out once no later step reads
          // it.
          computed.clear();
          for (uint32_t v : reached)
            if (readUntil[v] >= t) computed.push_back(v);
          for (size_t r = 0; r < computed.size(); ++r)
            SmoothStepOfVertex(current, neighbours, iterations, plan.steps[static_cast<size_t>(t - 1)],
                               computed[r], next[r]);
          // Copied back after the whole step, so that every vertex of the step has read its
          // neighbours at the previous step and the order of the list has no effect.
          for (size_t r = 0; r < computed.size(); ++r) current[computed[r]] = next[r];
        }
        // The delta mush of every wanted vertex whose frame reads a moved place (the frame relation
        // is symmetric: v reads u when u reads v); the other places of its frame are unmoved.
        auto moved = [&](uint32_t u) { return joined[u] >= 0 && readUntil[u] >= lastStep; };
        std::vector<uint8_t>& mushed = scratch.mushed;
        mushed.assign(n, 0);
        std::vector<uint32_t>& mush = scratch.mush;
        mush.clear();
        for (uint32_t v : reached)
          if (moved(v))
            frameReads(v, [&](uint32_t u) {
              if (isWanted[u] && !mushed[u]) {
                mushed[u] = 1;
                mush.push_back(u);
              }
            });
        for (uint32_t v : mush)
          frameReads(v, [&](uint32_t u) {
            if (!moved(u)) current[u] = unmoved[stepCount][u];
          });
        // `next` is free after the smoothing steps: it takes the mushed places.
        for (uint32_t v : mush) {
          if (v >= deltas.size()) continue;
          Vec4f place = current[v];
          CMeshFn::UnsmoothByVertex(v, current, deltas[v], polygonLists, neighbours, vertexIArray, polygons,
                                    place);
          // Not written to `current`, where the frames of other vertices in `mush` still read the
          // smoothed place.
          next[v] = place;
        }
        // Every vertex (or the wanted ones, in their list's order) takes its mushed place.
        const auto placeOf = [&](uint32_t v) {
          // A vertex whose frame reads no moved place takes the ready result of the unmoved mesh.
          return mushed[v] && v < deltas.size() ? next[v] : unmovedMushed[v];
        };
        pose.positions.clear();
        if (wanted) {
          pose.positions.reserve(wantedHere.size());
          // An index out of range still gets an entry, so that the rank in the list stays the rank
          // in pose.positions, by which BuildSystem looks places up.
          for (uint32_t v : wantedHere) pose.positions.push_back(v < n ? placeOf(v) : Vec4f(0.f));
        } else {
          pose.positions.reserve(n);
          for (uint32_t v = 0; v < n; ++v) pose.positions.push_back(placeOf(v));
        }
      },
      [&](size_t done) {
        if (count)
          Progress(progressStart + progressRange * static_cast<float>(done) / static_cast<float>(count));
      });
}

// The centroid of the transformed points, or a zero vector for none. BuildSystem subtracts it from
// both sides; it cancels out for weights that sum to 1, so it pulls the otherwise free fit towards
// such a sum.
Vec4f CActionBindSkinEx::GetZeroMeanVector(const std::vector<Vec4f>& positions, const Mat4f& matrix) {
  Vec4f sum(0.f);
  for (const Vec4f& p : positions) sum += matrix * p;
  return positions.empty() ? sum : sum / static_cast<float>(positions.size());
}

// Lists the joints in increasing index order, the joint itself among them as its distance is 0.
// Unconnected joints carry kUnreachable and fall out; a joint beyond the table gives an empty
// list.
void CActionBindSkinEx::GetNearJointArray(uint32_t joint, const DistanceTable& table,
                                          std::vector<uint32_t>& out) {
  out.clear();
  if (joint >= table.size()) return;
  for (size_t k = 0; k < table[joint].size(); ++k)
    if (table[joint][k] <= _sMaximumJointDistance) out.push_back(static_cast<uint32_t>(k));
}

// Sets up the least-squares problem of one vertex, with a row per candidate joint and a column per
// measured coordinate: 6 poses times 3 coordinates make 18 columns per candidate. With 4
// candidates, A is 4 by 72. Measurement i = 13 belongs to pose 1 of candidates[2] and fills
// columns 39 to 41.
void CActionBindSkinEx::BuildSystem(const std::vector<Pose>& poses, const std::vector<Vec4f>& rest,
                                    uint32_t vertex, const std::vector<uint32_t>& candidates,
                                    const Mat4f& targetMatrix, const Vec4f& centre, std::vector<double>& A,
                                    std::vector<double>& b, const ReadLists* wanted) {
  const size_t n = candidates.size(), columns = 18 * n;
  // Starts from zero because measurements without a pose or a place are skipped below. Their
  // columns are then zero in both A and b and have no say in the fit.
  A.assign(n * columns, 0.0);
  b.assign(columns, 0.0);
  const Vec4f& P = rest[vertex];
  for (size_t i = 0; i < 6 * n; ++i) {
    const size_t entry = _sNbPosesPerJoint * candidates[i / 6] + i % 6;
    if (entry >= poses.size()) continue;
    // The vertex's place in the pose: at its index, or at its rank in the joint's read list.
    size_t at = vertex;
    if (wanted) {
      const size_t joint = candidates[i / 6];
      if (joint >= wanted->size()) continue;
      const std::vector<uint32_t>& list = (*wanted)[joint];
      // The binary search needs the list in increasing order, which PublicExecute ensures by
      // visiting the vertices in order.
      const auto found = std::lower_bound(list.begin(), list.end(), vertex);
      if (found == list.end() || *found != vertex) continue;
      at = static_cast<size_t>(found - list.begin());
    }
    const Pose& pose = poses[entry];
    if (pose.positions.size() <= at) continue;
    // The goal is the smoothed, mushed place of the vertex in the pose.
    const Vec4f target = targetMatrix * pose.positions[at];
    for (int d = 0; d < 3; ++d)
      b[3 * i + d] = static_cast<double>(target[d]) - static_cast<double>(centre[d]);
    for (size_t k = 0; k < n; ++k) {
      // Where the vertex would be in this pose if it followed candidate k alone. The fit looks for
      // the mix of these places that comes closest to the target.
      const Vec4f moved =
          candidates[k] < pose.jointMatrices.size() ? pose.jointMatrices[candidates[k]] * P : P;
      for (int d = 0; d < 3; ++d)
        A[k * columns + 3 * i + d] = static_cast<double>(moved[d]) - static_cast<double>(centre[d]);
    }
  }
}

// Solves the normal equations (A A^T) w = A b. The matrix is just n by n, 4 by 4 for 4 candidates,
// however many measurements there are. The row-major map must match the layout BuildSystem writes.
// Nothing bounds the solution: weights may be negative or above 1, and ChooseWeights deals with
// that.
std::vector<double> CActionBindSkinEx::SolveSystem(const std::vector<double>& A, const std::vector<double>& b,
                                                   size_t n) {
  const Eigen::Index rows = static_cast<Eigen::Index>(n), columns = static_cast<Eigen::Index>(b.size());
  const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> a(
      A.data(), rows, columns);
  const Eigen::Map<const Eigen::VectorXd> rhs(b.data(), columns);
  const Eigen::MatrixXd normal = a * a.transpose();
  const Eigen::VectorXd solution = normal.ldlt().solve(a * rhs);
  return std::vector<double>(solution.data(), solution.data() + solution.size());
}

// Keeps the nbMaxJoints largest weights, clamps them to 0..1 and scales them to a sum of 1. From
// 0.7, -0.1, 0.5 and 0.05 with two joints allowed, it keeps 0.7 and 0.5 and, dividing by 1.2,
// writes about 0.583 and 0.417. `out` is untouched when it answers false.
bool CActionBindSkinEx::ChooseWeights(const std::vector<double>& w, const std::vector<uint32_t>& candidates,
                                      const std::vector<uint32_t>& indexList, uint32_t nbMaxJoints,
                                      CVertexWeightArray& out) {
  const size_t m = std::min<size_t>(nbMaxJoints, w.size());
  std::vector<bool> taken(w.size(), false);
  std::vector<size_t> chosen;
  for (size_t pick = 0; pick < m; ++pick) {
    size_t best = w.size();
    // The strict comparison lets the lower index win a tie. As m is at most w.size(), a free entry
    // is found on every pick.
    for (size_t k = 0; k < w.size(); ++k)
      if (!taken[k] && (best == w.size() || w[k] > w[best])) best = k;
    taken[best] = true;
    chosen.push_back(best);
  }
  std::vector<double> clamped;
  double sum = 0.0;
  for (size_t k : chosen) {
    // If all chosen weights are zero or negative, the sum is 0. A NaN among them makes the sum
    // NaN, which fails the test below as well.
    clamped.push_back(std::clamp(w[k], 0.0, 1.0));
    sum += clamped.back();
  }
  // Nothing left to normalise: the caller keeps the vertex's rigid weights.
  if (!(sum > 0.0)) return false;
  out.WeightArray.clear();
  for (size_t c = 0; c < chosen.size(); ++c) {
    const double weight = clamped[c] / sum;
    // The weights were picked in falling order, so the ones after this are no larger and the loop
    // can stop.
    if (weight < 1e-5) break;
    const uint32_t joint = candidates[chosen[c]];
    out.WeightArray.emplace_back(joint < indexList.size() ? indexList[joint] : joint,
                                 static_cast<float>(weight));
  }
  return true;
}

// Fits the vertices in parallel and writes the result to `out`. Vertices that are not fitted, or
// have no candidate joint, keep what `out` already holds. `poses` and `wanted` must be the pair
// SkinAndMushPoses worked with, since the ranks in one index the places in the other.
void CActionBindSkinEx::UpdateWeights(const std::vector<Pose>& poses, const std::vector<Vec4f>& rest,
                                      std::vector<CVertexWeightArray>& out,
                                      const std::vector<CVertexWeightArray>& rigid,
                                      const DistanceTable& table, const std::vector<uint32_t>& indexList,
                                      const Mat4f& targetMatrix, const std::vector<uint32_t>& flags,
                                      uint32_t nbMaxJoints, float progressStart, float progressRange,
                                      const ReadLists* wanted) {
  const Vec4f centre = GetZeroMeanVector(rest, targetMatrix);
  out.resize(std::max(out.size(), rest.size()));
  std::vector<uint32_t> work;
  for (uint32_t v = 0; v < rest.size(); ++v)
    if (IsFitted(flags, rigid, v)) work.push_back(v);
  const size_t blocks = std::max<size_t>(1, std::min<size_t>(work.size(), 256));
  // Rounded up so that the blocks cover all the work. 1000 vertices give 256 blocks of 4, where
  // block 250 and those after it start past the end and do nothing. Without work there is one
  // block of size 0.
  const size_t perBlock = (work.size() + blocks - 1) / std::max<size_t>(blocks, 1);
  ParallelFor(
      blocks,
      [&](size_t block, unsigned) {
        KeepNormalPriority();
        // Declared per block so that the buffers are reused from vertex to vertex without being
        // shared between threads.
        std::vector<uint32_t> candidates;
        std::vector<double> A, b;
        for (size_t i = block * perBlock; i < std::min(work.size(), (block + 1) * perBlock); ++i) {
          const uint32_t v = work[i];
          // Candidates come from the first rigid influence alone, the same one PublicExecute used
          // to build the wanted lists.
          GetNearJointArray(rigid[v].WeightArray.front().BoneIndex, table, candidates);
          if (candidates.empty()) continue;
          BuildSystem(poses, rest, v, candidates, targetMatrix, centre, A, b, wanted);
          const std::vector<double> w = SolveSystem(A, b, candidates.size());
          CVertexWeightArray chosen;
          // `work` holds a vertex once, so no two threads write the same element. If nothing could
          // be normalised, the vertex falls back to its rigid weights.
          out[v] = ChooseWeights(w, candidates, indexList, nbMaxJoints, chosen) ? chosen : rigid[v];
        }
      },
      [&](size_t done) {
        Progress(progressStart + progressRange * static_cast<float>(done) / static_cast<float>(blocks));
      });
}

// A joint missing from the average counts as an average of 0, so a vertex may have it up to the
// tolerance. The reverse case, a joint of the average that the vertex lacks, is not looked at
// here; AreNegligibleWeightNotMajority counts it.
bool CActionBindSkinEx::AreWeightAlmostAtTheSameValue(const std::set<uint32_t>& ring,
                                                      const std::vector<CVertexWeightArray>& weights,
                                                      const std::vector<CVertexWeight>& average,
                                                      float tolerance) {
  for (uint32_t v : ring) {
    if (v >= weights.size()) continue;
    for (const CVertexWeight& w : weights[v].WeightArray) {
      auto found = std::find_if(average.begin(), average.end(),
                                [&w](const CVertexWeight& a) { return a.BoneIndex == w.BoneIndex; });
      if (found != average.end() ? std::fabs(w.Weight - found->Weight) > tolerance : w.Weight > tolerance)
        return false;
    }
  }
  return true;
}

// For each joint that matters in the average, at most a third of the loop may lack it or have it
// below the threshold. The division is a whole-number one: a loop of 10 allows 3 such vertices and
// a fourth refuses it, while a loop of 2 allows none.
bool CActionBindSkinEx::AreNegligibleWeightNotMajority(const std::set<uint32_t>& ring,
                                                       const std::vector<CVertexWeightArray>& weights,
                                                       const std::vector<CVertexWeight>& average,
                                                       float threshold) {
  for (const CVertexWeight& a : average) {
    if (!(a.Weight > threshold)) continue;
    size_t negligible = 0;
    for (uint32_t v : ring) {
      float weight = 0.f;
      bool present = false;
      if (v < weights.size())
        for (const CVertexWeight& w : weights[v].WeightArray)
          if (w.BoneIndex == a.BoneIndex) {
            present = true;
            weight = w.Weight;
            break;
          }
      // A vertex beyond the weight array is counted as lacking the joint.
      if (!present || threshold > weight) ++negligible;
    }
    if (negligible > ring.size() / 3) return false;
  }
  return true;
}

// Gives an edge loop one common set of weights when its vertices already nearly agree. It reads
// the averages from `smoothWeights` and writes through `accessor`; the two must be separate
// arrays, so that an earlier loop does not influence a later one.
void CActionBindSkinEx::RingPostProcess(const std::vector<Vec4f>& rest,
                                        const std::vector<CVertexWeightArray>& rigid,
                                        const NeighbourLists& neighbours, const CCharacter& character,
                                        const Mat4f& characterMatrix,
                                        const CReferenceArray<CJoint>& jointArray, const CCharacterPose* pose,
                                        const std::vector<uint32_t>& flags, uint32_t nbMaxJoints,
                                        const std::vector<CVertexWeightArray>& smoothWeights,
                                        float autoSweepValue, CArrayAccessor<CVertexWeightArray>& accessor) {
  std::vector<bool> handled(rest.size(), false);
  for (uint32_t i = 0; i < rest.size(); ++i) {
    if (!TakesPart(flags, i) || handled[i]) continue;
    std::set<uint32_t> ring;
    const bool found =
        CMeshFn::GetRing(i, rest, rigid, neighbours, character, jointArray, characterMatrix, pose, ring);
    // Marked even when no loop was found, together with whatever the search collected. Those
    // vertices do not start a search of their own, which keeps a loop from being handled again
    // from each of its vertices.
    handled[i] = true;
    for (uint32_t v : ring)
      if (v < handled.size()) handled[v] = true;
    if (!found) continue;
    std::vector<CVertexWeight> average;
    CMeshFn::ComputeAverageWeightValue(ring, smoothWeights, nbMaxJoints, average);
    // Both tests are needed: the first limits how far a vertex strays from the average, the second
    // keeps a joint that few vertices really use from being spread over the loop.
    if (AreWeightAlmostAtTheSameValue(ring, smoothWeights, average, _sDeltaWeightRing) &&
        AreNegligibleWeightNotMajority(ring, smoothWeights, average, autoSweepValue))
      CMeshFn::SetWeightAtValue(ring, average, flags, accessor);
  }
}

void CActionBindSkinEx::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CCharacter*>(&character));
  if (!character) return;
  std::vector<CMesh*> meshes;
  std::vector<uint32_t> flags;
  // A count of 0 needs no test here, as PublicExecute returns on it before changing anything.
  const uint32_t count = GetMeshArrayAndVerticesArray(character, meshes, flags);
  PublicExecute(count, character, meshes, flags);
}

bool CActionBindSkinEx::CanSelfExec() {
  CCharacter* character = CurrentCharacter();
  if (!character || !CActionBindSkin::RiggingWithoutStoredPose(*character)) return false;
  // Gathers the input just as Execute will, so the action is offered exactly when there is
  // something to refine. The lists are dropped afterwards.
  std::vector<CMesh*> meshes;
  std::vector<uint32_t> flags;
  return GetMeshArrayAndVerticesArray(character, meshes, flags) > 0;
}

void CActionBindSkinEx::SelfExec() {
  // Hands over the character alone; Execute reads the selection again when it runs.
  if (CCharacter* character = CurrentCharacter())
    CUserActionManager::Get()->ExecuteAction(
        ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(character)), nullptr);
}
