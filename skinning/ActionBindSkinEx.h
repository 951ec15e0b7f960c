#pragma once
// "BindSkinEx": turns the rigid weights of bound meshes into smooth weights. Every joint in turn is
// rotated by plus and minus 60 degrees about its three axes; in each pose the rigidly skinned mesh
// is smoothed by delta mush, and the smooth weights are the linear-blend weights that reproduce the
// delta-mushed poses best (least squares per vertex over the joints near its rigid joint), cleaned
// by a smoothing, a loop and a sweep pass. The poses are computed from the bind pose of the
// skeleton without touching the rig's keys. One undo step.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "mesh/Polygon.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <set>
#include <vector>

class CCharacter;
class CCharacterPose;
class CJoint;
class CMesh;
template <class T>
class CReferenceArray;

class CActionBindSkinEx : public CUserAction {
  POM_USER_ACTION(CActionBindSkinEx)
 public:
  static constexpr uint32_t _sNbPosesPerJoint = 6;
  static constexpr uint32_t _sMaximumJointDistance = 2;
  static constexpr float _sDeltaWeightRing = 0.05f;
  static constexpr float _sCreatingPosePercent = 70.f;
  static constexpr float _sSSDPercent = 29.f;

  // One pose of the stack: the merged mesh's vertices (rigidly skinned, then delta-mushed) and, per
  // joint of the character's JointArray, the scene-space matrix taking its bind place to its place
  // in the pose. When the stack is made for read lists (below), a pose of joint j holds only the
  // vertices of list j, in the list's order.
  struct Pose {
    std::vector<Vec4f> positions;
    std::vector<Mat4f> jointMatrices;
  };
  using NeighbourLists = std::vector<std::vector<uint32_t>>;
  using DistanceTable = std::vector<std::vector<uint32_t>>;
  // Per joint, in increasing order, the vertices whose places in that joint's poses the fit reads.
  using ReadLists = std::vector<std::vector<uint32_t>>;

  // Parameter: the character (CCharacter*).
  void Execute(const CParamListBase& params, CParamList** results) override;
  // A current character without current pose and a bound mesh to refine.
  static bool CanSelfExec();
  static void SelfExec();

  // The meshes to refine (selected ones bound by this program, else all of the character's) and
  // one flag per vertex; answers the number of taking-part vertices.
  static uint32_t GetMeshArrayAndVerticesArray(CCharacter* character, std::vector<CMesh*>& meshes,
                                               std::vector<uint32_t>& flags);
  // The refinement (see the source); the auto-rigger calls it directly after the rigid binding.
  static void PublicExecute(uint32_t count, CCharacter* character, std::vector<CMesh*> meshes,
                            std::vector<uint32_t> flags);

  // Work is spread over this many threads (0: one per core). Results do not depend on it.
  static void SetThreadCount(unsigned threads);
  static unsigned ThreadCount();

  // For every joint, the joints rigidly influencing a vertex adjacent to one it influences.
  static void GetJointNeighbourArray(const std::vector<CVertexWeightArray>& rigid,
                                     const NeighbourLists& neighbours, std::vector<std::set<uint32_t>>& sets);
  // Joint-graph steps between every two joints (0xFFFFFFFF: unreachable).
  static void GetJointGometryDistanceArrayArray(const std::vector<std::set<uint32_t>>& sets,
                                                DistanceTable& table);
  // The six pose matrices of each joint: joint j turned about its own X, Y, Z by +60 and -60
  // degrees moves its subtree; `binds` are the joints' scene-space bind matrices and `parents` the
  // JointArray position of each joint's joint parent (0xFFFFFFFF for none).
  static void CreatePoseMatrices(const std::vector<Mat4f>& binds, const std::vector<uint32_t>& parents,
                                 std::vector<Pose>& poses);
  // The vertices of every pose: linear-blend skinning with the rigid weights (fixed summation
  // order), then delta mush. With read lists, a pose of joint j holds the vertices of wanted[j]
  // alone, in the list's order: the fit reads nothing else, and a pose then computes only what
  // those vertices depend on.
  static void SkinAndMushPoses(std::vector<Pose>& poses, const std::vector<Vec4f>& rest,
                               const std::vector<CVertexWeightArray>& rigid, const std::vector<Vec4f>& deltas,
                               const NeighbourLists& neighbours, const NeighbourLists& polygonLists,
                               const std::vector<uint32_t>& vertexIArray,
                               const std::vector<CPolygon>& polygons,
                               const std::vector<int32_t>& smoothMethods, float faceIterations,
                               float bodyIterations, float progressStart, float progressRange,
                               const ReadLists* wanted = nullptr);
  // The influences of every vertex in two contiguous arrays, packed once before the pose loop skins
  // the same weights hundreds of times: vertex v's influences are joints[k] and weights[k] for k
  // from first[v] up to first[v + 1], in list order. A joint index is 16 bits (6 bytes an influence
  // instead of 8); an index that does not fit is kNoJoint, which no skin uses.
  struct PackedWeights {
    static constexpr uint16_t kNoJoint = 0xFFFF;
    std::vector<uint32_t> first;
    std::vector<uint16_t> joints;
    std::vector<float> weights;
    uint32_t jointEnd = 0;  // one past the largest joint index
  };
  static PackedWeights PackWeights(const std::vector<CVertexWeightArray>& weights, size_t vertices);
  // Linear-blend skinning of `rest` by `matrices` (one per joint) into `out`. A vertex's matrix is
  // the weighted sum of its joints' matrices (in list order), then applied to the vertex; the bits
  // do not depend on the instruction set used, the thread or the pass.
  static void SkinVertices(const std::vector<Vec4f>& rest, const std::vector<CVertexWeightArray>& weights,
                           const std::vector<Mat4f>& matrices, std::vector<Vec4f>& out);
  static void SkinVertices(const std::vector<Vec4f>& rest, const PackedWeights& weights,
                           const std::vector<Mat4f>& matrices, std::vector<Vec4f>& out);

  // The least-squares fit of every taking-part vertex (see the source), into `out` (one entry per
  // vertex; other entries untouched).
  static void UpdateWeights(const std::vector<Pose>& poses, const std::vector<Vec4f>& rest,
                            std::vector<CVertexWeightArray>& out,
                            const std::vector<CVertexWeightArray>& rigid, const DistanceTable& table,
                            const std::vector<uint32_t>& indexList, const Mat4f& targetMatrix,
                            const std::vector<uint32_t>& flags, uint32_t nbMaxJoints, float progressStart,
                            float progressRange, const ReadLists* wanted = nullptr);
  // The system of one vertex: candidate joints, A (n rows, 18 n columns, row-major) and b. With
  // read lists, the poses hold the places the lists name (see SkinAndMushPoses).
  static void BuildSystem(const std::vector<Pose>& poses, const std::vector<Vec4f>& rest, uint32_t vertex,
                          const std::vector<uint32_t>& candidates, const Mat4f& targetMatrix,
                          const Vec4f& centre, std::vector<double>& A, std::vector<double>& b,
                          const ReadLists* wanted = nullptr);
  // The solution w of (A A^T) w = A b (LDLT), for A with n rows as BuildSystem makes it.
  static std::vector<double> SolveSystem(const std::vector<double>& A, const std::vector<double>& b,
                                         size_t n);
  // Weights of one vertex from its least-squares solution `w` over `candidates`: the nbMaxJoints
  // largest (first of equals), clamped to [0, 1] and normalised; false when all clamp to 0.
  static bool ChooseWeights(const std::vector<double>& w, const std::vector<uint32_t>& candidates,
                            const std::vector<uint32_t>& indexList, uint32_t nbMaxJoints,
                            CVertexWeightArray& out);
  static Vec4f GetZeroMeanVector(const std::vector<Vec4f>& positions, const Mat4f& matrix);
  static void GetNearJointArray(uint32_t joint, const DistanceTable& table, std::vector<uint32_t>& out);

  // Loops whose weights are already nearly uniform become exactly uniform.
  static void RingPostProcess(const std::vector<Vec4f>& rest, const std::vector<CVertexWeightArray>& rigid,
                              const NeighbourLists& neighbours, const CCharacter& character,
                              const Mat4f& characterMatrix, const CReferenceArray<CJoint>& jointArray,
                              const CCharacterPose* pose, const std::vector<uint32_t>& flags,
                              uint32_t nbMaxJoints, const std::vector<CVertexWeightArray>& smoothWeights,
                              float autoSweepValue, CArrayAccessor<CVertexWeightArray>& accessor);
  static bool AreWeightAlmostAtTheSameValue(const std::set<uint32_t>& ring,
                                            const std::vector<CVertexWeightArray>& weights,
                                            const std::vector<CVertexWeight>& average, float tolerance);
  static bool AreNegligibleWeightNotMajority(const std::set<uint32_t>& ring,
                                             const std::vector<CVertexWeightArray>& weights,
                                             const std::vector<CVertexWeight>& average, float threshold);
};
