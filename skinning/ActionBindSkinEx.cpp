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
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

CUserActionInfo<CActionBindSkinEx> CActionBindSkinEx::ActionInfo("CActionBindSkinEx", 0);

namespace {

constexpr int kTextSmoothFinished =
    1007;  // "Skinning / Smooth processing finished successfully in %1 seconds."
constexpr uint32_t kUnreachable = 0xFFFFFFFFu;

std::atomic<unsigned> gThreadCount{0};

using skinning::KeepNormalPriority;
using skinning::Progress;
using skinning::SceneOf;
using skinning::TakesPart;

// Runs work(i) for i in [0, count) on the worker threads; each index is handled once, by one
// thread, so results written per index do not depend on the thread count. `between` runs on the
// calling thread after every finished block (progress).
void ParallelFor(size_t count, const std::function<void(size_t)>& work,
                 const std::function<void(size_t)>& between = nullptr) {
  unsigned threads = CActionBindSkinEx::ThreadCount();
  threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(count, 1)));
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) {
      work(i);
      if (between) between(i + 1);
    }
    return;
  }
  std::atomic<size_t> next{0}, done{0};
  auto run = [&] {
    for (size_t i = next++; i < count; i = next++) {
      work(i);
      ++done;
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(run);
  run();
  for (std::thread& thread : pool) thread.join();
  if (between) between(count);
}

CCharacter* CurrentCharacter() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CCharacter*>(dialogs->GetCurrentCharacter()) : nullptr;
}

// A rotation by +60 or -60 degrees about a unit axis.
Mat4f Turn(int axis, bool positive) {
  Vec3f direction(0.f);
  direction[axis] = 1.f;
  return glm::rotate(Mat4f(1.f), glm::radians(positive ? 60.f : -60.f), direction);
}

}  // namespace

void CActionBindSkinEx::SetThreadCount(unsigned threads) {
  gThreadCount = threads;
}

unsigned CActionBindSkinEx::ThreadCount() {
  const unsigned set = gThreadCount.load();
  if (set) return set;
  return std::max(1u, std::thread::hardware_concurrency());
}

uint32_t CActionBindSkinEx::GetMeshArrayAndVerticesArray(CCharacter* character, std::vector<CMesh*>& meshes,
                                                         std::vector<uint32_t>& flags) {
  CScene* scene = SceneOf(character);
  if (!character || !scene) return 0;
  CSelectionManager* manager = CSelectionManager::Get(scene);
  std::vector<CSelection*> objects, vertices;
  manager->GetSelectionList(objects, nullptr);
  manager->GetSelectionList(vertices, &CMesh::__VertexArray);
  auto eligible = [character](const CMesh* mesh) {
    const CCharacter* owner = CCharacter::FindCharacter(mesh);
    return mesh->IsSkinnedWithPomelia() && !mesh->IsSkinnedMeshLocked() && (!owner || owner == character);
  };
  auto add = [&meshes](CMesh* mesh) {
    if (std::find(meshes.begin(), meshes.end(), mesh) == meshes.end()) meshes.push_back(mesh);
  };
  std::vector<uint32_t> selectedJoints;
  for (CSelection* selection : objects) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    uint32_t index = 0;
    if (auto* mesh = dynamic_cast<CMesh*>(object)) {
      if (eligible(mesh)) add(mesh);
    } else if (auto* joint = dynamic_cast<CJoint*>(object)) {
      if (CCharacter::FindCharacter(joint) == character && character->GetJointIndex(joint, index))
        selectedJoints.push_back(index);
    }
  }
  for (CSelection* selection : vertices)
    if (auto* mesh = dynamic_cast<CMesh*>(selection ? selection->GetParent() : nullptr))
      if (eligible(mesh)) add(mesh);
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
    if (count) return count;
  }
  flags.assign(flags.size(), 1u);
  size_t total = 0;
  for (CMesh* mesh : meshes) total += mesh->GetVertexArray().size();
  flags.assign(total, 1u);
  return static_cast<uint32_t>(total);
}

void CActionBindSkinEx::PublicExecute(uint32_t count, CCharacter* character, std::vector<CMesh*> meshes,
                                      std::vector<uint32_t> flags) {
  if (count == 0 || !character) return;
  // A mesh whose skin is locked keeps its smooth weights: it leaves the list with its flags.
  skinning::DropLockedSkins(meshes, flags, count);
  if (meshes.empty() || count == 0) return;
  QElapsedTimer clock;
  clock.start();
  Progress(1.f);
  SetMemberValue(character, CCharacter::__StartMode, true);

  CPreferences* preferences = CPreferences::GetOrNot();
  const CSkinWorkshopPreferences* settings =
      preferences ? preferences->GetPrefNode<CSkinWorkshopPreferences>() : nullptr;
  const uint32_t nbMaxJoints = settings ? static_cast<uint32_t>(std::max(1, settings->GetNbMaxJoints())) : 2u;
  const float autoSweep = settings ? settings->GetAutoSweepValue() : 0.01f;
  const float faceIterations = settings ? settings->GetFaceIteration() : 0.5f;
  const float bodyIterations = settings ? settings->GetBodyIteration() : 5.f;

  const CReferenceArray<CJoint>& jointArray = character->GetJointArray();
  const size_t jointCount = jointArray.GetCount();
  bool allOff = true;
  for (size_t j = 0; j < jointCount; ++j)
    allOff = allOff && (!jointArray[j] || jointArray[j]->GetSmoothMethod() == 2);

  auto finish = [&] {
    SetMemberValue(character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
    SetMemberValue(character, CCharacter::__StartMode, false);
    SetMemberValue(character, CCharacter::__RigidModified, false);
    for (CMesh* mesh : meshes) mesh->SetDoNotInvalidateRigidModified(true);
  };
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
  SetMemberValue(merged, CMesh::__BindPose, meshes.front()->GetBindPose());
  CMeshFn::InitABigMesh(meshes, merged);
  std::vector<uint32_t> weldedFlags = flags;
  uint32_t weldedCount = 0;
  std::vector<uint32_t> weldMap;
  CMeshFn::WeldOptions options;
  options.acrossIslandsOnly = options.sameBoneOnly = options.cleanUp = true;
  CMeshFn::Weld(merged, &weldedFlags, weldedCount, options, weldMap);

  const std::vector<Vec4f> rest = merged->GetVertexArray();
  const std::vector<CVertexWeightArray> rigid = merged->GetRigidSkinWeightArray();
  NeighbourLists neighbours, polygonLists;
  merged->GetVertexNeighbourConnexions(neighbours);
  merged->GetVertex2PrimArray(polygonLists);
  const std::vector<uint32_t>& vertexIArray = merged->GetVertexIArray();
  const std::vector<CPolygon>& polygons = merged->GetPolygonArray();
  const std::vector<int32_t> smoothMethods = CMeshFn::SmoothMethods(jointArray);

  std::vector<std::set<uint32_t>> sets(jointCount);
  GetJointNeighbourArray(rigid, neighbours, sets);
  DistanceTable table;
  GetJointGometryDistanceArrayArray(sets, table);
  std::vector<Vec4f> deltas;
  CMeshFn::GetDelta(rest, rigid, faceIterations, bodyIterations, neighbours, polygonLists, vertexIArray,
                    smoothMethods, polygons, deltas);

  // The skeleton's bind pose in scene space is the pose every joint turns from.
  const CCharacterPose* bindPose = merged->GetBindPose();
  const Mat4f characterMatrix = character->GetCurrentGTT().matrix;
  std::vector<Mat4f> binds(jointCount, Mat4f(1.f));
  std::vector<uint32_t> parents(jointCount, kUnreachable);
  for (size_t j = 0; j < jointCount; ++j) {
    CJoint* joint = jointArray[j];
    if (!joint) continue;
    binds[j] = characterMatrix * character->GetPoseCTM(bindPose, joint);
    uint32_t parent = 0;
    if (auto* up = dynamic_cast<CJoint*>(joint->GetParent()))
      if (character->GetJointIndex(up, parent)) parents[j] = parent;
  }
  std::vector<Pose> poses;
  CreatePoseMatrices(binds, parents, poses);
  const float total = static_cast<float>(_sNbPosesPerJoint * jointCount * meshes.size());
  const float mushRange = static_cast<float>(poses.size()) * _sCreatingPosePercent / total;
  SkinAndMushPoses(poses, rest, rigid, deltas, neighbours, polygonLists, vertexIArray, polygons,
                   smoothMethods, faceIterations, bodyIterations, 0.f, mushRange);

  std::vector<uint32_t> indexList(jointCount);
  for (size_t j = 0; j < jointCount; ++j) indexList[j] = static_cast<uint32_t>(j);
  {
    CArrayAccessor<CVertexWeightArray> accessor(merged, CMesh::__SkinWeightArray);
    std::vector<CVertexWeightArray>& smooth = accessor.Array();
    smooth.resize(rest.size());
    UpdateWeights(poses, rest, smooth, rigid, table, indexList, Mat4f(1.f), weldedFlags, nbMaxJoints,
                  mushRange, _sSSDPercent);
    poses.clear();
    poses.shrink_to_fit();
    // Clean-ups in the welded numbering, then spread to every vertex through the weld map.
    CMeshFn::SmoothPostProcess(weldedFlags, neighbours, nbMaxJoints, 0.f, accessor);
    const std::vector<CVertexWeightArray> fitted = smooth;
    RingPostProcess(rest, rigid, neighbours, *character, characterMatrix, jointArray, bindPose, weldedFlags,
                    nbMaxJoints, fitted, autoSweep, accessor);
    CMeshFn::SweepPostProcess(weldedFlags, autoSweep, accessor);
  }
  const std::vector<CVertexWeightArray> welded = merged->GetSkinWeightArray();
  character->UnregisterArrayDep(CCharacter::__JointArray.GetNameAtom(), merged);

  size_t offset = 0;
  for (CMesh* mesh : meshes) {
    const size_t size = mesh->GetVertexArray().size();
    {
      CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__SkinWeightArray);
      std::vector<CVertexWeightArray>& weights = accessor.Array();
      weights.resize(size);
      for (size_t k = 0; k < size; ++k) {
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
  merged->Destroy();
}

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
      std::vector<uint32_t> next;
      for (uint32_t f : frontier)
        for (uint32_t k : sets[f])
          if (k < n && !visited[k] && std::find(next.begin(), next.end(), k) == next.end()) next.push_back(k);
      frontier = std::move(next);
    }
    table.push_back(std::move(row));
  }
}

void CActionBindSkinEx::CreatePoseMatrices(const std::vector<Mat4f>& binds,
                                           const std::vector<uint32_t>& parents, std::vector<Pose>& poses) {
  const size_t n = binds.size();
  poses.assign(_sNbPosesPerJoint * n, Pose());
  for (size_t j = 0; j < n; ++j) {
    // The joints that follow j: j and its descendants.
    std::vector<bool> follows(n, false);
    for (size_t i = 0; i < n; ++i)
      for (uint32_t up = static_cast<uint32_t>(i), steps = 0; up != kUnreachable && steps <= n;
           up = parents[up], ++steps)
        if (up == j) {
          follows[i] = true;
          break;
        }
    const Mat4f inverse = glm::inverse(binds[j]);
    for (uint32_t m = 0; m < _sNbPosesPerJoint; ++m) {
      const Mat4f moved = binds[j] * Turn(static_cast<int>(m / 2), m % 2 == 0) * inverse;
      Pose& pose = poses[_sNbPosesPerJoint * j + m];
      pose.jointMatrices.assign(n, Mat4f(1.f));
      for (size_t i = 0; i < n; ++i)
        if (follows[i]) pose.jointMatrices[i] = moved;
    }
  }
}

CActionBindSkinEx::PackedWeights CActionBindSkinEx::PackWeights(
    const std::vector<CVertexWeightArray>& weights, size_t vertices) {
  PackedWeights packed;
  packed.first.resize(vertices + 1);
  size_t count = 0;
  for (size_t v = 0; v < vertices && v < weights.size(); ++v) count += weights[v].WeightArray.size();
  packed.entries.reserve(count);
  for (size_t v = 0; v < vertices; ++v) {
    packed.first[v] = static_cast<uint32_t>(packed.entries.size());
    if (v < weights.size())
      for (const CVertexWeight& w : weights[v].WeightArray) packed.entries.push_back({w.BoneIndex, w.Weight});
  }
  packed.first[vertices] = static_cast<uint32_t>(packed.entries.size());
  return packed;
}

void CActionBindSkinEx::SkinVertices(const std::vector<Vec4f>& rest,
                                     const std::vector<CVertexWeightArray>& weights,
                                     const std::vector<Mat4f>& matrices, std::vector<Vec4f>& out) {
  SkinVertices(rest, PackWeights(weights, rest.size()), matrices, out);
}

namespace {

// One vertex of a linear-blend skin: its influences [begin, end) summed in list order, so that the
// bits do not depend on which thread or which pass skins it. Each product and sum is the one the
// scalar matrix product makes ((c0 x + c1 y) + (c2 z + c3 w)), four lanes at a time.
#if defined(__GNUC__)
#define POM_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define POM_ALWAYS_INLINE inline
#endif

POM_ALWAYS_INLINE void SkinVertex(const Vec4f& p, const CActionBindSkinEx::PackedWeights::Influence* entries,
                                  uint32_t begin, uint32_t end, const Mat4f* matrix, size_t joints,
                                  Vec4f& out) {
#if defined(__SSE2__)
  const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z), pw = _mm_set1_ps(p.w);
  __m128 sum = _mm_setzero_ps();
  float total = 0.f;
  // A point's w of 1 leaves the last column as it is: the product by 1 is skipped, same bits.
  const bool point = p.w == 1.f;
  for (uint32_t k = begin; k < end; ++k) {
    const CActionBindSkinEx::PackedWeights::Influence w = entries[k];
    if (w.joint >= joints) continue;
    const float* m = &matrix[w.joint][0][0];
    const __m128 last = point ? _mm_loadu_ps(m + 12) : _mm_mul_ps(_mm_loadu_ps(m + 12), pw);
    const __m128 moved =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m), px), _mm_mul_ps(_mm_loadu_ps(m + 4), py)),
                   _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m + 8), pz), last));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w.weight), moved));
    total += w.weight;
  }
  // Weights summing to exactly 1 divide by nothing (the division by 1 is exact).
  if (begin == end || std::fabs(total) < 1e-5f)
    out = p;
  else if (total == 1.f)
    _mm_storeu_ps(&out.x, sum);
  else
    _mm_storeu_ps(&out.x, _mm_div_ps(sum, _mm_set1_ps(total)));
#else
  Vec4f sum(0.f);
  float total = 0.f;
  for (uint32_t k = begin; k < end; ++k) {
    const CActionBindSkinEx::PackedWeights::Influence w = entries[k];
    if (w.joint >= joints) continue;
    sum += w.weight * (matrix[w.joint] * p);
    total += w.weight;
  }
  out = begin == end || std::fabs(total) < 1e-5f ? p : sum / total;
#endif
}

void SkinRange(const Vec4f* rest, const CActionBindSkinEx::PackedWeights::Influence* entries,
               const uint32_t* first, size_t vertices, const Mat4f* matrix, size_t joints, Vec4f* out) {
  for (size_t v = 0; v < vertices; ++v)
    SkinVertex(rest[v], entries, first[v], first[v + 1], matrix, joints, out[v]);
}

#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#define POM_SKIN_AVX
// The same operations in the VEX encoding, where a product reads its matrix column straight from
// memory and the weight is broadcast in one load: fewer instructions, the same bits (no fused
// multiply-add is allowed in this target).
__attribute__((target("avx"))) void SkinRangeAvx(const Vec4f* rest,
                                                 const CActionBindSkinEx::PackedWeights::Influence* entries,
                                                 const uint32_t* first, size_t vertices, const Mat4f* matrix,
                                                 size_t joints, Vec4f* out) {
  for (size_t v = 0; v < vertices; ++v)
    SkinVertex(rest[v], entries, first[v], first[v + 1], matrix, joints, out[v]);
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
  next = positions[i];
  if (iterations[i] < step.done || i >= neighbours.size() || neighbours[i].empty()) return;
  CMeshFn::SmoothByVertex(positions, neighbours[i], step.size, next);
}

}  // namespace

void CActionBindSkinEx::SkinVertices(const std::vector<Vec4f>& rest, const PackedWeights& weights,
                                     const std::vector<Mat4f>& matrices, std::vector<Vec4f>& out) {
  out.resize(rest.size());
  const size_t joints = matrices.size();
  const size_t vertices = std::min(rest.size(), weights.first.empty() ? 0 : weights.first.size() - 1);
  const Mat4f* matrix = matrices.data();
  const PackedWeights::Influence* entries = weights.entries.data();
  const uint32_t* first = weights.first.data();
#if defined(POM_SKIN_AVX)
  if (HasAvx()) {
    SkinRangeAvx(rest.data(), entries, first, vertices, matrix, joints, out.data());
  } else
#endif
    SkinRange(rest.data(), entries, first, vertices, matrix, joints, out.data());
  std::copy(rest.begin() + static_cast<std::ptrdiff_t>(vertices), rest.end(),
            out.begin() + static_cast<std::ptrdiff_t>(vertices));
}

void CActionBindSkinEx::SkinAndMushPoses(std::vector<Pose>& poses, const std::vector<Vec4f>& rest,
                                         const std::vector<CVertexWeightArray>& rigid,
                                         const std::vector<Vec4f>& deltas, const NeighbourLists& neighbours,
                                         const NeighbourLists& polygonLists,
                                         const std::vector<uint32_t>& vertexIArray,
                                         const std::vector<CPolygon>& polygons,
                                         const std::vector<int32_t>& smoothMethods, float faceIterations,
                                         float bodyIterations, float progressStart, float progressRange) {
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
  std::vector<std::vector<Vec4f>> unmoved(stepCount + 1);
  SkinVertices(rest, packed, std::vector<Mat4f>(joints, Mat4f(1.f)), unmoved[0]);
  for (size_t t = 1; t <= stepCount; ++t) {
    unmoved[t].resize(n);
    for (uint32_t i = 0; i < n; ++i)
      SmoothStepOfVertex(unmoved[t - 1], neighbours, iterations, plan.steps[t - 1], i, unmoved[t][i]);
  }
  std::vector<Vec4f> unmovedMushed = unmoved[stepCount];
  CMeshFn::Unsmooth(unmovedMushed, deltas, polygonLists, neighbours, vertexIArray, polygons);
  static const std::vector<uint32_t> kNone;
  auto listOf = [](const NeighbourLists& lists, uint32_t v) -> const std::vector<uint32_t>& {
    return v < lists.size() ? lists[v] : kNone;
  };
  // Calls f(u) for every vertex whose place the frame of v reads: v, its neighbours and the
  // corners of its polygons.
  auto frameReads = [&](uint32_t v, auto&& f) {
    f(v);
    for (uint32_t u : listOf(neighbours, v))
      if (u < n) f(u);
    for (uint32_t p : listOf(polygonLists, v))
      if (p < polygons.size())
        for (uint32_t corner : polygons[p].IndexArray)
          if (corner < vertexIArray.size() && vertexIArray[corner] < n) f(vertexIArray[corner]);
  };

  ParallelFor(
      count,
      [&](size_t c) {
        KeepNormalPriority();
        Pose& pose = poses[c];
        std::vector<bool> turned(pose.jointMatrices.size());
        for (size_t j = 0; j < turned.size(); ++j) turned[j] = pose.jointMatrices[j] != Mat4f(1.f);
        // 0: untouched; 1: computed through the smoothing; 2: only its delta mush is computed.
        std::vector<uint8_t> mark(n, 0);
        std::vector<Vec4f> current(n), next;
        std::vector<uint32_t> reached;
        for (uint32_t v = 0; v < n; ++v)
          for (uint32_t k = packed.first[v]; k < packed.first[v + 1]; ++k)
            if (packed.entries[k].joint < turned.size() && turned[packed.entries[k].joint]) {
              reached.push_back(v);
              mark[v] = 1;
              SkinVertex(rest[v], packed.entries.data(), packed.first[v], packed.first[v + 1],
                         pose.jointMatrices.data(), pose.jointMatrices.size(), current[v]);
              break;
            }
        size_t ringBegin = 0;
        for (size_t t = 1; t <= stepCount; ++t) {
          // The step reaches one ring further: its new vertices, and the neighbours the step reads,
          // hold the unmoved mesh's previous step.
          const size_t ringEnd = reached.size();
          for (size_t r = ringBegin; r < ringEnd; ++r)
            for (uint32_t u : listOf(neighbours, reached[r]))
              if (u < n && !mark[u]) {
                mark[u] = 1;
                reached.push_back(u);
              }
          for (size_t r = ringEnd; r < reached.size(); ++r) {
            const uint32_t v = reached[r];
            current[v] = unmoved[t - 1][v];
            for (uint32_t u : listOf(neighbours, v))
              if (u < n && !mark[u]) current[u] = unmoved[t - 1][u];
          }
          ringBegin = ringEnd;
          next.resize(reached.size());
          for (size_t r = 0; r < reached.size(); ++r)
            SmoothStepOfVertex(current, neighbours, iterations, plan.steps[t - 1], reached[r], next[r]);
          for (size_t r = 0; r < reached.size(); ++r) current[reached[r]] = next[r];
        }
        // The delta mush of every vertex whose frame reads a reached one.
        const size_t smoothed = reached.size();
        for (size_t r = 0; r < smoothed; ++r)
          frameReads(reached[r], [&](uint32_t u) {
            if (!mark[u]) {
              mark[u] = 2;
              reached.push_back(u);
            }
          });
        for (size_t r = smoothed; r < reached.size(); ++r)
          frameReads(reached[r], [&](uint32_t u) {
            if (mark[u] != 1) current[u] = unmoved[stepCount][u];
          });
        pose.positions = unmovedMushed;
        for (uint32_t v : reached) {
          if (v >= deltas.size()) continue;
          Vec4f place = current[v];
          CMeshFn::UnsmoothByVertex(v, current, deltas[v], polygonLists, neighbours, vertexIArray, polygons,
                                    place);
          pose.positions[v] = place;
        }
      },
      [&](size_t done) {
        if (count)
          Progress(progressStart + progressRange * static_cast<float>(done) / static_cast<float>(count));
      });
}

Vec4f CActionBindSkinEx::GetZeroMeanVector(const std::vector<Vec4f>& positions, const Mat4f& matrix) {
  Vec4f sum(0.f);
  for (const Vec4f& p : positions) sum += matrix * p;
  return positions.empty() ? sum : sum / static_cast<float>(positions.size());
}

void CActionBindSkinEx::GetNearJointArray(uint32_t joint, const DistanceTable& table,
                                          std::vector<uint32_t>& out) {
  out.clear();
  if (joint >= table.size()) return;
  for (size_t k = 0; k < table[joint].size(); ++k)
    if (table[joint][k] <= _sMaximumJointDistance) out.push_back(static_cast<uint32_t>(k));
}

void CActionBindSkinEx::BuildSystem(const std::vector<Pose>& poses, const std::vector<Vec4f>& rest,
                                    uint32_t vertex, const std::vector<uint32_t>& candidates,
                                    const Mat4f& targetMatrix, const Vec4f& centre, std::vector<double>& A,
                                    std::vector<double>& b) {
  const size_t n = candidates.size(), columns = 18 * n;
  A.assign(n * columns, 0.0);
  b.assign(columns, 0.0);
  const Vec4f& P = rest[vertex];
  for (size_t i = 0; i < 6 * n; ++i) {
    const size_t entry = _sNbPosesPerJoint * candidates[i / 6] + i % 6;
    if (entry >= poses.size() || poses[entry].positions.size() <= vertex) continue;
    const Pose& pose = poses[entry];
    const Vec4f target = targetMatrix * pose.positions[vertex];
    for (int d = 0; d < 3; ++d)
      b[3 * i + d] = static_cast<double>(target[d]) - static_cast<double>(centre[d]);
    for (size_t k = 0; k < n; ++k) {
      const Vec4f moved =
          candidates[k] < pose.jointMatrices.size() ? pose.jointMatrices[candidates[k]] * P : P;
      for (int d = 0; d < 3; ++d)
        A[k * columns + 3 * i + d] = static_cast<double>(moved[d]) - static_cast<double>(centre[d]);
    }
  }
}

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

bool CActionBindSkinEx::ChooseWeights(const std::vector<double>& w, const std::vector<uint32_t>& candidates,
                                      const std::vector<uint32_t>& indexList, uint32_t nbMaxJoints,
                                      CVertexWeightArray& out) {
  const size_t m = std::min<size_t>(nbMaxJoints, w.size());
  std::vector<bool> taken(w.size(), false);
  std::vector<size_t> chosen;
  for (size_t pick = 0; pick < m; ++pick) {
    size_t best = w.size();
    for (size_t k = 0; k < w.size(); ++k)
      if (!taken[k] && (best == w.size() || w[k] > w[best])) best = k;
    taken[best] = true;
    chosen.push_back(best);
  }
  std::vector<double> clamped;
  double sum = 0.0;
  for (size_t k : chosen) {
    clamped.push_back(std::clamp(w[k], 0.0, 1.0));
    sum += clamped.back();
  }
  // Nothing left to normalise: the caller keeps the vertex's rigid weights.
  if (!(sum > 0.0)) return false;
  out.WeightArray.clear();
  for (size_t c = 0; c < chosen.size(); ++c) {
    const double weight = clamped[c] / sum;
    if (weight < 1e-5) break;
    const uint32_t joint = candidates[chosen[c]];
    out.WeightArray.emplace_back(joint < indexList.size() ? indexList[joint] : joint,
                                 static_cast<float>(weight));
  }
  return true;
}

void CActionBindSkinEx::UpdateWeights(const std::vector<Pose>& poses, const std::vector<Vec4f>& rest,
                                      std::vector<CVertexWeightArray>& out,
                                      const std::vector<CVertexWeightArray>& rigid,
                                      const DistanceTable& table, const std::vector<uint32_t>& indexList,
                                      const Mat4f& targetMatrix, const std::vector<uint32_t>& flags,
                                      uint32_t nbMaxJoints, float progressStart, float progressRange) {
  const Vec4f centre = GetZeroMeanVector(rest, targetMatrix);
  out.resize(std::max(out.size(), rest.size()));
  std::vector<uint32_t> work;
  for (uint32_t v = 0; v < rest.size(); ++v)
    if (TakesPart(flags, v) && v < rigid.size() && !rigid[v].WeightArray.empty()) work.push_back(v);
  const size_t blocks = std::max<size_t>(1, std::min<size_t>(work.size(), 256));
  const size_t perBlock = (work.size() + blocks - 1) / std::max<size_t>(blocks, 1);
  ParallelFor(
      blocks,
      [&](size_t block) {
        KeepNormalPriority();
        std::vector<uint32_t> candidates;
        std::vector<double> A, b;
        for (size_t i = block * perBlock; i < std::min(work.size(), (block + 1) * perBlock); ++i) {
          const uint32_t v = work[i];
          GetNearJointArray(rigid[v].WeightArray.front().BoneIndex, table, candidates);
          if (candidates.empty()) continue;
          BuildSystem(poses, rest, v, candidates, targetMatrix, centre, A, b);
          const std::vector<double> w = SolveSystem(A, b, candidates.size());
          CVertexWeightArray chosen;
          out[v] = ChooseWeights(w, candidates, indexList, nbMaxJoints, chosen) ? chosen : rigid[v];
        }
      },
      [&](size_t done) {
        Progress(progressStart + progressRange * static_cast<float>(done) / static_cast<float>(blocks));
      });
}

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
      if (!present || threshold > weight) ++negligible;
    }
    if (negligible > ring.size() / 3) return false;
  }
  return true;
}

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
    handled[i] = true;
    for (uint32_t v : ring)
      if (v < handled.size()) handled[v] = true;
    if (!found) continue;
    std::vector<CVertexWeight> average;
    CMeshFn::ComputeAverageWeightValue(ring, smoothWeights, nbMaxJoints, average);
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
  const uint32_t count = GetMeshArrayAndVerticesArray(character, meshes, flags);
  PublicExecute(count, character, meshes, flags);
}

bool CActionBindSkinEx::CanSelfExec() {
  CCharacter* character = CurrentCharacter();
  if (!character || !CActionBindSkin::RiggingWithoutStoredPose(*character)) return false;
  std::vector<CMesh*> meshes;
  std::vector<uint32_t> flags;
  return GetMeshArrayAndVerticesArray(character, meshes, flags) > 0;
}

void CActionBindSkinEx::SelfExec() {
  if (CCharacter* character = CurrentCharacter())
    CUserActionManager::Get()->ExecuteAction(
        ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(character)), nullptr);
}
