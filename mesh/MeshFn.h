#pragma once
// The mesh algorithms of skinning and vertex picking, stateless: walks over the edge graph (vertex
// loops, the groups of vertices around a set, the flood of a selection, islands), welding and
// merging of meshes, Laplacian smoothing with delta mush and per-vertex tangent frames, and the
// post-processes of skin weights. Each works on neighbour lists as
// CMesh::GetVertexNeighbourConnexions gives them (per vertex, the vertices an edge joins to it).
// Operations that rewrite a mesh do so through accessors, inside the calling action's undo step.

#include "mesh/Edge.h"
#include "mesh/Polygon.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <set>
#include <vector>

class CCharacter;
class CCharacterPose;
class CMesh;
class CJoint;
template <class T>
class CReferenceArray;

class CMeshFn {
 public:
  using NeighbourLists = std::vector<std::vector<uint32_t>>;

  // Walks from `from` away from `awayFrom`, each step to the neighbour that continues the
  // direction most straightly (positions compared in x, y, z), appending every vertex reached to
  // `ring`, until the walk reaches `closeOn`: true. False when the walk meets a dead end (no
  // neighbour ahead, within 90 degrees of the direction), comes back to a vertex of `ring` other
  // than `closeOn`, or names a vertex without position; `ring` then holds the vertices walked.
  static bool GetRing(uint32_t from, uint32_t awayFrom, uint32_t closeOn, const std::vector<Vec4f>& positions,
                      const NeighbourLists& neighbours, std::vector<uint32_t>& ring);

  // Appends to `groups` the connected groups (over the neighbour lists) of the vertices that
  // neighbour `set` and are neither in `set` nor in `excluded`, ordered by their smallest vertex.
  static void GetVerticesNeighbourGroup(const std::set<uint32_t>& set, const NeighbourLists& neighbours,
                                        std::vector<std::set<uint32_t>>& groups,
                                        const std::set<uint32_t>& excluded);

  // The vertices not in `selected` that the edges connect to a vertex of `selected`: the
  // selection flooded over the pieces it touches. One breadth-first walk from every selected
  // vertex. Neighbours beyond `selected`'s size are ignored.
  static std::vector<bool> FloodMarks(const std::vector<bool>& selected, const NeighbourLists& neighbours);

  // ---- Topology, welding and merging (MeshFnTopology.cpp) ----

  // The ring around a limb from `start`: each step goes to the neighbour most across the dominant
  // joint's axis (within 45 degrees of the plane across it), the first step both ways. True when
  // the ring closed. Iterative, so long rings need no deep stack.
  static bool GetRing(uint32_t start, const std::vector<Vec4f>& positions,
                      const std::vector<CVertexWeightArray>& weights, const NeighbourLists& neighbours,
                      const CCharacter& character, const CReferenceArray<CJoint>& joints,
                      const Mat4f& characterGlobal, const CCharacterPose* pose, std::set<uint32_t>& ring);

  // Island (connected component) of every vertex, numbered 0, 1, ... in the order of their smallest
  // vertex. Iterative: no recursion however large the mesh.
  static void FindTopology(const std::vector<Vec4f>& positions, const NeighbourLists& neighbours,
                           std::vector<uint32_t>& islands);
  // Floods island `island` from `start` over the neighbour lists, adding every reached vertex to
  // `vertices` and writing its island id.
  static void FindTopologyAVertex(uint32_t start, uint32_t island, const NeighbourLists& neighbours,
                                  std::set<uint32_t>& vertices, std::vector<uint32_t>& islands);
  // Mean edge length, each edge counted once from each end; NaN without any edge.
  static float ComputeAverageDistanceToNeighbour(const std::vector<Vec4f>& positions,
                                                 const NeighbourLists& neighbours);

  struct WeldOptions {
    bool acrossIslandsOnly = false;  // weld only vertices of different islands
    bool sameBoneOnly = false;       // weld only vertices with the same dominant rigid bone
    bool cleanUp = false;            // drop polygons left with fewer than three distinct corners
  };
  // The old-to-new map of a weld: visiting the vertices in order, each vertex goes to the first
  // retained vertex (in retaining order) strictly closer than `tolerance` that the options allow,
  // or is retained itself. `islands` and `bones` (dominant rigid bone per vertex) are read only
  // when the matching option is set; a vertex whose flag is 0 is retained without search. Answers
  // the retained vertices' old indices. A hash grid of cells of the tolerance's size finds the
  // candidates, so the result is the one of comparing with every retained vertex.
  static std::vector<uint32_t> WeldMap(const std::vector<Vec4f>& positions, float tolerance,
                                       const std::vector<uint32_t>& islands,
                                       const std::vector<uint32_t>& bones, const std::vector<uint32_t>* flags,
                                       const WeldOptions& options, std::vector<uint32_t>& oldToNew);
  // Welds the vertices of `mesh` that lie closer than a third of its mean edge length: positions
  // and both weight arrays keep the retained vertices, the corner indices are remapped and, with
  // the clean-up option, degenerate polygons dropped. With `flags` (one per vertex, replaced by
  // the retained vertices' flags) only flagged vertices search; `flaggedCount` counts the retained
  // vertices taking part.
  static void Weld(CMesh* mesh, std::vector<uint32_t>* flags, uint32_t& flaggedCount,
                   const WeldOptions& options, std::vector<uint32_t>& oldToNew);
  // Puts a welded mesh back to stored arrays (the counterpart of Weld).
  static void RestoreGeometry(CMesh* mesh, const std::vector<uint32_t>& selectedVertices,
                              const std::vector<Vec4f>& positions, const std::vector<uint32_t>& vertexIArray,
                              const std::vector<CPolygon>& polygons,
                              const std::vector<CVertexWeightArray>& rigidWeights,
                              const std::vector<CVertexWeightArray>& smoothWeights);
  // Merges the meshes (in scene space, through each mesh's render transform) into `into`, leaving
  // out meshes whose skin is locked; polygons, corner indices, positions and both weight arrays.
  static void InitABigMesh(const std::vector<CMesh*>& meshes, CMesh* into);
  // Turns one smoothing group per polygon into one flag per edge: 1 when the first two polygons
  // the edge's ends share have the same group, else 0.
  static void FillSmoothingEdgesFromSmoothingPolygons(CArrayAccessor<int32_t>& smoothing,
                                                      const std::vector<CEdge>& edges,
                                                      const NeighbourLists& polygonLists);

  // ---- Smoothing, delta mush and tangent frames (MeshFnSmooth.cpp) ----

  // The smoothing method (0 body, 1 face, 2 off) of each joint, by bone index.
  static std::vector<int32_t> SmoothMethods(const CReferenceArray<CJoint>& joints);
  // Laplacian smoothing: each vertex moves its iteration count's worth (face or body count by its
  // dominant joint's method; none for method 2) towards the mean of its neighbours, fractional
  // counts ending with a partial step. Counts are capped at CSkinWorkshopPreferences'
  // kMaxSmoothIterations; whole iterations are counted in integers.
  static void Smooth(std::vector<Vec4f>& positions, const std::vector<CVertexWeightArray>& weights,
                     const NeighbourLists& neighbours, const std::vector<int32_t>& smoothMethods,
                     float faceCount, float bodyCount);
  static void SmoothByVertex(const std::vector<Vec4f>& positions, const std::vector<uint32_t>& neighbours,
                             float factor, Vec4f& position);
  // The steps Smooth takes for the given counts: the capped counts, and per step its size and the
  // iterations done after it. A vertex whose iteration count is below a step's `done` keeps its
  // place in that step.
  struct SmoothPlan {
    float faceCount = 0.f, bodyCount = 0.f;
    struct Step {
      float size, done;
    };
    std::vector<Step> steps;
  };
  static SmoothPlan PlanSmooth(float faceCount, float bodyCount);
  // The per-vertex offset of the rest positions from their smoothed copy, in each vertex's frame.
  static void GetDelta(const std::vector<Vec4f>& rest, const std::vector<CVertexWeightArray>& weights,
                       float faceCount, float bodyCount, const NeighbourLists& neighbours,
                       const NeighbourLists& polygonLists, const std::vector<uint32_t>& vertexIArray,
                       const std::vector<int32_t>& smoothMethods, const std::vector<CPolygon>& polygons,
                       std::vector<Vec4f>& deltas);
  static void GetDeltaAVertex(const std::vector<Vec4f>& smoothed, const Vec4f& rest, uint32_t vertex,
                              const std::vector<uint32_t>& polygonList,
                              const std::vector<uint32_t>& neighbours,
                              const std::vector<uint32_t>& vertexIArray,
                              const std::vector<CPolygon>& polygons, Vec4f& delta);
  // Adds to every smoothed position its delta turned back through the frame of the smoothed mesh.
  static void Unsmooth(std::vector<Vec4f>& smoothed, const std::vector<Vec4f>& deltas,
                       const NeighbourLists& polygonLists, const NeighbourLists& neighbours,
                       const std::vector<uint32_t>& vertexIArray, const std::vector<CPolygon>& polygons);
  static void UnsmoothByVertex(uint32_t vertex, const std::vector<Vec4f>& smoothed, const Vec4f& delta,
                               const NeighbourLists& polygonLists, const NeighbourLists& neighbours,
                               const std::vector<uint32_t>& vertexIArray,
                               const std::vector<CPolygon>& polygons, Vec4f& position);
  // Normal of a vertex from its polygons (each weighted by the lengths of its first two edges);
  // false, with a zero normal, when every polygon is degenerate.
  static bool ComputeNormalByVertex(const std::vector<Vec4f>& positions, uint32_t vertex,
                                    const std::vector<uint32_t>& polygonList,
                                    const std::vector<uint32_t>& vertexIArray,
                                    const std::vector<CPolygon>& polygons, Vec4f& normal);
  static void ComputeTangentByVertex(const std::vector<Vec4f>& positions, uint32_t vertex,
                                     const Vec4f& normal, const std::vector<uint32_t>& neighbours,
                                     Vec4f& tangent);
  // Rows t, b = n x t, n and (0, 0, 0, 1): world vectors to frame coordinates.
  static void GetTangentSpaceMatrix(const std::vector<Vec4f>& positions, uint32_t vertex,
                                    const std::vector<uint32_t>& polygonList,
                                    const std::vector<uint32_t>& neighbours,
                                    const std::vector<uint32_t>& vertexIArray,
                                    const std::vector<CPolygon>& polygons, Mat4f& matrix);

  // ---- Weight post-processes (MeshFnWeights.cpp) ----

  // Sum of the weights of `vertices` per bone, heaviest `maxInfluences` kept, normalised, appended
  // to `average`.
  static void ComputeAverageWeightValue(const std::set<uint32_t>& vertices,
                                        const std::vector<CVertexWeightArray>& weights,
                                        uint32_t maxInfluences, std::vector<CVertexWeight>& average);
  // Every vertex of the set that takes part (empty flags: all) gets a copy of `value`.
  static void SetWeightAtValue(const std::set<uint32_t>& vertices, const std::vector<CVertexWeight>& value,
                               const std::vector<uint32_t>& flags, CArrayAccessor<CVertexWeightArray>& out);
  // Vertices of one dominant bone closer than the mean edge length times `distanceFactor` share
  // their average weights.
  static void SameWeightPostProcess(const std::vector<uint32_t>& flags, const std::vector<Vec4f>& positions,
                                    float distanceFactor, uint32_t maxInfluences,
                                    const std::vector<CVertexWeightArray>& weightsToAverage,
                                    const std::vector<CVertexWeightArray>& dominantWeights,
                                    const NeighbourLists& neighbours,
                                    CArrayAccessor<CVertexWeightArray>& out);
  // Drops influences below `threshold` and normalises; answers the number of vertices left as
  // they were because nothing would remain (also posted as a warning).
  static uint32_t SweepPostProcess(const std::vector<uint32_t>& flags, float threshold,
                                   CArrayAccessor<CVertexWeightArray>& out);
  // Blends each vertex's weights with the average over its two-ring, `iterations` times (the last
  // pass partial for a fractional count).
  static void SmoothPostProcess(const std::vector<uint32_t>& flags, const NeighbourLists& neighbours,
                                uint32_t maxInfluences, float iterations,
                                CArrayAccessor<CVertexWeightArray>& out);
};

// Sizes of the next smoothing step after `done` iterations: a partial step ending exactly on a
// fractional face or body count, otherwise 1.
float GetCoefficient(float done, float faceCount, float bodyCount);
// The iteration count of a vertex by its dominant joint's smoothing method.
float GetNbSmoothIteration(uint32_t vertex, const std::vector<CVertexWeightArray>& weights,
                           const std::vector<int32_t>& smoothMethods, float faceCount, float bodyCount);
// The line of a joint's bone in scene space: the sum of the unit directions to its joint children,
// else the direction from its joint parent; false when there is none.
bool GetJointVectorPlane(const CJoint& joint, const CCharacter& character, const Mat4f& characterGlobal,
                         const CCharacterPose* pose, Vec4f& direction);
// Whether a and b lie on one line (over four components, within 1e-5).
bool AreColinear(const Vec4f& a, const Vec4f& b);
