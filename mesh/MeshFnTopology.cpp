// Islands, mean edge length, welding and its undo, merging meshes and per-edge smoothing.
#include "app/selection/Selection.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Character.h"
#include "scene/Joint.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

// Groups vertices into connected islands, merges close ones, puts saved geometry back, joins
// meshes, derives per-edge smoothing flags and finds closed vertex rings around a joint's axis. In
// Weld, FindTopology numbers the islands, a third of the mean edge length becomes the tolerance,
// WeldMap picks the vertices to retain, and the mesh arrays are rewritten through its old-to-new
// map. Polygons index the corner list and corners index vertices, so renumbering vertices changes
// corners but not polygons. GetRing steps from vertex to vertex, taking each axis from
// GetJointVectorPlane in the given pose.
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Hash-grid key of a position for cells of size `cell`; every non-finite coordinate and every
// coordinate too far from the origin for a cell count share one clamped cell, which keeps the
// search exact (candidates are still compared one by one), only slower there.
int64_t CellOf(float coordinate, double cell) {
  // Floor rather than truncation: a cast alone would put -0.5 and 0.5 into the same cell, making
  // that cell twice as wide.
  const double scaled = std::floor(static_cast<double>(coordinate) / cell);
  // The negated comparison sends NaN here too; converting NaN or an out-of-range double to an
  // integer is undefined. The limits leave room for the neighbour search to add or subtract 1.
  if (!(scaled > -1e15)) return -1000000000000000LL;
  if (!(scaled < 1e15)) return 1000000000000000LL;
  return static_cast<int64_t>(scaled);
}

struct CellKey {
  int64_t x, y, z;
  bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
// Each axis has its own multiplier, so swapped coordinates tend to hash differently. A collision
// costs only time, as CellKey's equality decides.
struct CellHash {
  size_t operator()(const CellKey& k) const {
    uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ULL + (h << 6) + (h >> 2);
    return static_cast<size_t>(h);
  }
};

}  // namespace

// Floods outwards from `start` with a work list instead of recursion, so large islands cannot
// exhaust the stack. Vertices already in `vertices` act as visited: the flood does not pass
// through them, and a `start` among them does nothing.
void CMeshFn::FindTopologyAVertex(uint32_t start, uint32_t island, const NeighbourLists& neighbours,
                                  std::set<uint32_t>& vertices, std::vector<uint32_t>& islands) {
  std::set<uint32_t> pending{start};
  while (!pending.empty()) {
    const uint32_t vertex = *pending.begin();
    pending.erase(pending.begin());
    if (!vertices.insert(vertex).second) continue;
    if (vertex < islands.size()) islands[vertex] = island;
    if (vertex >= neighbours.size()) continue;
    for (uint32_t next : neighbours[vertex])
      if (!vertices.count(next)) pending.insert(next);
  }
}

// With five vertices and the connections 0-2 and 1-3 the islands become 0, 1, 0, 1, 2. The lists
// must name each connection from both ends, or an island may be split.
void CMeshFn::FindTopology(const std::vector<Vec4f>& positions, const NeighbourLists& neighbours,
                           std::vector<uint32_t>& islands) {
  const size_t count = positions.size();
  islands.assign(count, kNone);
  // A breadth-first flood per island: the same numbering as flooding in vertex order, since an
  // island is numbered by its smallest vertex either way.
  std::vector<uint32_t> queue;
  uint32_t island = 0;
  for (size_t start = 0; start < count; ++start) {
    if (islands[start] != kNone) continue;
    // Vertices are marked when queued, not when taken out, so none enters the queue twice.
    islands[start] = island;
    queue.assign(1, static_cast<uint32_t>(start));
    for (size_t head = 0; head < queue.size(); ++head) {
      const uint32_t vertex = queue[head];
      if (vertex >= neighbours.size()) continue;
      for (uint32_t next : neighbours[vertex])
        if (next < count && islands[next] == kNone) {
          islands[next] = island;
          queue.push_back(next);
        }
    }
    ++island;
  }
}

// Averages over list entries, so an edge listed from both ends counts twice, which leaves the mean
// unchanged. Without entries the result is 0/0, a NaN that WeldMap takes as a reason not to
// search.
float CMeshFn::ComputeAverageDistanceToNeighbour(const std::vector<Vec4f>& positions,
                                                 const NeighbourLists& neighbours) {
  double sum = 0.0;
  size_t entries = 0;
  const size_t count = std::min(positions.size(), neighbours.size());
  for (size_t i = 0; i < count; ++i)
    for (uint32_t j : neighbours[i]) {
      if (j >= positions.size()) continue;
      sum += static_cast<double>(glm::length(positions[j] - positions[i]));
      ++entries;
    }
  return static_cast<float>(sum) / static_cast<float>(entries);
}

// Goes through the vertices in order and maps each one to the earliest retained vertex closer than
// the tolerance, or retains it. Only retained vertices are compared, so merging does not chain: at
// x = 0, 0.8 and 1.6 with tolerance 1 the map is 0, 0, 1. A retained vertex keeps its own
// position; nothing is averaged.
std::vector<uint32_t> CMeshFn::WeldMap(const std::vector<Vec4f>& positions, float tolerance,
                                       const std::vector<uint32_t>& islands,
                                       const std::vector<uint32_t>& bones, const std::vector<uint32_t>* flags,
                                       const WeldOptions& options, std::vector<uint32_t>& oldToNew) {
  const size_t count = positions.size();
  oldToNew.assign(count, kNone);
  std::vector<uint32_t> retained;  // old index of each retained vertex
  // Nothing is closer than a tolerance that is not a positive number (a mesh without edges).
  const bool search = tolerance > 0.f && std::isfinite(tolerance);
  // The key is computed even without a search, so the cell size must stay a usable divisor.
  const double cell = search ? static_cast<double>(tolerance) : 1.0;
  std::unordered_map<CellKey, std::vector<uint32_t>, CellHash> grid;
  if (search) grid.reserve(count);
  auto keyOf = [cell](const Vec4f& p) {
    return CellKey{CellOf(p.x, cell), CellOf(p.y, cell), CellOf(p.z, cell)};
  };
  auto islandOf = [&islands](size_t v) { return v < islands.size() ? islands[v] : kNone; };
  auto boneOf = [&bones](size_t v) { return v < bones.size() ? bones[v] : kNone; };
  for (size_t v = 0; v < count; ++v) {
    const Vec4f& p = positions[v];
    const CellKey key = keyOf(p);
    // A vertex flagged 0 is never merged into another, yet it enters the grid, so later vertices
    // may still merge into it. Vertices past the end of the flags do search.
    const bool searches = search && !(flags && v < flags->size() && (*flags)[v] == 0);
    uint32_t best = kNone;  // smallest new index among the allowed candidates
    if (searches) {
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
          for (int64_t dz = -1; dz <= 1; ++dz) {
            // Cells are as wide as the tolerance, so any vertex closer than that lies in the same
            // cell or one of the 26 around it.
            const auto found = grid.find(CellKey{key.x + dx, key.y + dy, key.z + dz});
            if (found == grid.end()) continue;
            // Each cell lists its vertices in retaining order: the first allowed one is its best.
            for (uint32_t k : found->second) {
              if (k >= best) break;
              const uint32_t old = retained[k];
              // Vertices without an island entry share kNone and count as one island; in the same
              // way, vertices without a bone match each other in the next test.
              if (options.acrossIslandsOnly && islandOf(v) == islandOf(old)) continue;
              if (options.sameBoneOnly && boneOf(v) != boneOf(old)) continue;
              if (glm::length(p - positions[old]) < tolerance) {
                best = k;
                break;
              }
            }
          }
    }
    // `best` is already a new index, so it can be stored directly and no chain of merges has to be
    // followed later.
    if (best != kNone) {
      oldToNew[v] = best;
      continue;
    }
    const uint32_t index = static_cast<uint32_t>(retained.size());
    retained.push_back(static_cast<uint32_t>(v));
    oldToNew[v] = index;
    if (search) grid[key].push_back(index);
  }
  return retained;
}

// On return `flags` has one entry per new vertex and `flaggedCount` counts the nonzero ones;
// without flags it counts every retained vertex. A null mesh sets only the count.
void CMeshFn::Weld(CMesh* mesh, std::vector<uint32_t>* flags, uint32_t& flaggedCount,
                   const WeldOptions& options, std::vector<uint32_t>& oldToNew) {
  flaggedCount = 0;
  if (!mesh) return;
  NeighbourLists neighbours;
  mesh->GetVertexNeighbourConnexions(neighbours);
  // The arrays are copied because they are still read by old index while the new ones are built.
  const std::vector<Vec4f> positions = mesh->GetVertexArray();
  std::vector<uint32_t> islands;
  FindTopology(positions, neighbours, islands);
  // A mean edge length of 3 gives a tolerance of 1.
  const float tolerance = ComputeAverageDistanceToNeighbour(positions, neighbours) / 3.f;
  const std::vector<CVertexWeightArray> smooth = mesh->GetSkinWeightArray();
  const std::vector<CVertexWeightArray> rigid = mesh->GetRigidSkinWeightArray();
  std::vector<uint32_t> bones(positions.size(), kNone);
  for (size_t v = 0; v < positions.size() && v < rigid.size(); ++v)
    if (!rigid[v].WeightArray.empty()) bones[v] = rigid[v].WeightArray.front().BoneIndex;
  const std::vector<uint32_t> retained =
      WeldMap(positions, tolerance, islands, bones, flags, options, oldToNew);

  std::vector<Vec4f> newPositions;
  std::vector<CVertexWeightArray> newSmooth, newRigid;
  std::vector<uint32_t> newFlags;
  newPositions.reserve(retained.size());
  for (uint32_t old : retained) {
    newPositions.push_back(positions[old]);
    newSmooth.push_back(old < smooth.size() ? smooth[old] : CVertexWeightArray());
    newRigid.push_back(old < rigid.size() ? rigid[old] : CVertexWeightArray());
    const uint32_t flag = flags && old < flags->size() ? (*flags)[old] : 1;
    if (flags) newFlags.push_back(flag);
    if (flag != 0) ++flaggedCount;
  }
  if (flags) *flags = std::move(newFlags);
  // A mesh without weights keeps none.
  if (smooth.empty()) newSmooth.clear();
  // Otherwise the array would be filled with one empty entry per vertex.
  if (rigid.empty()) newRigid.clear();

  // Corners are renumbered from old to new vertex; one that was already out of range stays as it
  // is.
  std::vector<uint32_t> corners = mesh->GetVertexIArray();
  for (uint32_t& corner : corners)
    if (corner < oldToNew.size()) corner = oldToNew[corner];
  SetMemberValue(mesh, CMesh::__VertexArray, newPositions);
  SetMemberValue(mesh, CMesh::__SkinWeightArray, newSmooth);
  SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, newRigid);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  // Edges name their two vertices by index, so the old ones no longer fit the new numbering.
  mesh->InvalidateMember(CMesh::__EdgeArray);
  if (!options.cleanUp) return;
  std::vector<CPolygon> kept;
  for (const CPolygon& polygon : mesh->GetPolygonArray()) {
    // Counts distinct positions rather than indices, so a polygon also goes if separate vertices
    // lie on the same spot. Three are enough to keep it.
    std::vector<Vec4f> distinct;
    for (uint32_t corner : polygon.IndexArray) {
      if (corner >= corners.size() || corners[corner] >= newPositions.size()) continue;
      const Vec4f& p = newPositions[corners[corner]];
      if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
      if (distinct.size() >= 3) break;
    }
    if (distinct.size() >= 3) kept.push_back(polygon);
  }
  // Corners of dropped polygons stay in the corner list; removing them would shift the indices
  // held by the kept polygons.
  if (kept.size() != mesh->GetPolygonArray().size()) SetMemberValue(mesh, CMesh::__PolygonArray, kept);
}

void CMeshFn::RestoreGeometry(CMesh* mesh, const std::vector<uint32_t>& selectedVertices,
                              const std::vector<Vec4f>& positions, const std::vector<uint32_t>& vertexIArray,
                              const std::vector<CPolygon>& polygons,
                              const std::vector<CVertexWeightArray>& rigidWeights,
                              const std::vector<CVertexWeightArray>& smoothWeights) {
  if (!mesh) return;
  SetMemberValue(mesh, CMesh::__VertexArray, positions);
  std::vector<CVertexWeightArray> rigid = rigidWeights;
  // Brings the rigid weights to one entry per restored vertex, padding with empty ones or cutting
  // the surplus.
  rigid.resize(positions.size());
  SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, rigid);
  SetMemberValue(mesh, CMesh::__VertexIArray, vertexIArray);
  SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
  // Only the first selection child is restored, and an empty list leaves it as it is.
  if (!selectedVertices.empty())
    for (CDataObject* child : mesh->GetChildren())
      if (child->IsKindOf(CSelection::ClassReg())) {
        SetMemberValue(child, CSelection::__SelectionArray, selectedVertices);
        break;
      }
  mesh->InvalidateMember(CMesh::__EdgeArray);
  if (smoothWeights.empty()) return;
  CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__SkinWeightArray);
  const size_t n = std::min({positions.size(), smoothWeights.size(), accessor.Array().size()});
  for (size_t v = 0; v < n; ++v) *accessor.GetElement(static_cast<uint32_t>(v)) = smoothWeights[v];
}

// Collects everything in local arrays and writes `into` last, so reading the sources is finished
// before the target changes. Null and locked meshes are skipped and take up no indices.
void CMeshFn::InitABigMesh(const std::vector<CMesh*>& meshes, CMesh* into) {
  if (!into) return;
  std::vector<Vec4f> positions;
  std::vector<uint32_t> corners;
  std::vector<CPolygon> polygons;
  std::vector<CVertexWeightArray> smooth, rigid;
  for (CMesh* mesh : meshes) {
    if (!mesh || mesh->IsSkinnedMeshLocked()) continue;
    // Both offsets must be read before this mesh is appended. After a mesh with 4 vertices and 6
    // corners, the next one's polygon index 0 becomes 6 and its corner value 0 becomes 4.
    const uint32_t cornerOffset = static_cast<uint32_t>(corners.size());
    const uint32_t vertexOffset = static_cast<uint32_t>(positions.size());
    for (CPolygon polygon : mesh->GetPolygonArray()) {
      for (uint32_t& corner : polygon.IndexArray) corner += cornerOffset;
      polygons.push_back(std::move(polygon));
    }
    for (uint32_t corner : mesh->GetVertexIArray()) corners.push_back(corner + vertexOffset);
    // Meshes may have different transforms, so their vertices are brought into one common space
    // before being joined.
    const Mat4f& transform = mesh->GetRenderGTM();
    for (const Vec4f& p : mesh->GetVertexArray()) positions.push_back(transform * p);
    smooth.insert(smooth.end(), mesh->GetSkinWeightArray().begin(), mesh->GetSkinWeightArray().end());
    rigid.insert(rigid.end(), mesh->GetRigidSkinWeightArray().begin(), mesh->GetRigidSkinWeightArray().end());
  }
  SetMemberValue(into, CMesh::__VertexArray, positions);
  SetMemberValue(into, CMesh::__VertexIArray, corners);
  SetMemberValue(into, CMesh::__PolygonArray, polygons);
  SetMemberValue(into, CMesh::__SkinWeightArray, smooth);
  SetMemberValue(into, CMesh::__RigidSkinWeightArray, rigid);
  into->InvalidateMember(CMesh::__EdgeArray);
}

// The array comes in with one group per polygon and leaves with one flag per edge: 1 if the two
// polygons sharing the edge have the same group. If polygons 0 and 3 share it, groups 4 and 4 give
// 1, groups 4 and 1 give 0.
void CMeshFn::FillSmoothingEdgesFromSmoothingPolygons(CArrayAccessor<int32_t>& smoothing,
                                                      const std::vector<CEdge>& edges,
                                                      const NeighbourLists& polygonLists) {
  // Copied because the same array is emptied and refilled with the edge flags below.
  const std::vector<int32_t> groups = smoothing.Array();
  std::vector<int32_t> flags(edges.size(), 0);
  for (size_t e = 0; e < edges.size(); ++e) {
    const CEdge& edge = edges[e];
    if (edge.Vertex1 >= polygonLists.size() || edge.Vertex2 >= polygonLists.size()) continue;
    const std::vector<uint32_t>& second = polygonLists[edge.Vertex2];
    uint32_t common[2];
    int found = 0;
    for (uint32_t polygon : polygonLists[edge.Vertex1]) {
      if (std::find(second.begin(), second.end(), polygon) == second.end()) continue;
      common[found++] = polygon;
      if (found == 2) break;
    }
    // A border edge has only one common polygon and keeps the flag 0.
    if (found < 2 || common[0] >= groups.size() || common[1] >= groups.size()) continue;
    flags[e] = groups[common[0]] == groups[common[1]] ? 1 : 0;
  }
  smoothing.Remove(0, static_cast<uint32_t>(smoothing.Array().size()));
  smoothing.Insert(0, static_cast<uint32_t>(flags.size()));
  std::copy(flags.begin(), flags.end(), smoothing.Array().begin());
}

namespace {

Vec4f GlobalPosition(const CCharacter& character, const Mat4f& characterGlobal, const CCharacterPose* pose,
                     const CObject3D* object) {
  // Column 3 of the combined matrix is its translation, the object's position.
  return (characterGlobal * character.GetPoseCTM(pose, object))[3];
}

}  // namespace

// Gives the unit direction along the joint: the normalised sum of unit vectors to its child
// joints, or for a last joint the direction from its parent. Children along x and y give (0.707,
// 0.707, 0). Pass `direction` as zero, because the children are added to it.
bool GetJointVectorPlane(const CJoint& joint, const CCharacter& character, const Mat4f& characterGlobal,
                         const CCharacterPose* pose, Vec4f& direction) {
  const Vec4f at = GlobalPosition(character, characterGlobal, pose, &joint);
  bool hasJointChild = false;
  for (CDataObject* child : joint.GetChildren()) {
    if (!child->IsKindOf(CJoint::ClassReg())) continue;
    hasJointChild = true;
    const Vec4f d = GlobalPosition(character, characterGlobal, pose, static_cast<CJoint*>(child)) - at;
    const float length = glm::length(d);
    // A child on the same spot has no direction, and dividing by its length would spoil the sum.
    if (length < 1e-5f) continue;
    direction += d / length;
  }
  if (hasJointChild) {
    const float length = glm::length(direction);
    // Children pointing opposite ways cancel out, which leaves no axis to normalise.
    if (length < 1e-5f) return false;
    direction /= length;
    return true;
  }
  CDataObject* parent = joint.GetParent();
  if (!parent || !parent->IsKindOf(CJoint::ClassReg())) return false;
  const Vec4f d = at - GlobalPosition(character, characterGlobal, pose, static_cast<CJoint*>(parent));
  const float length = glm::length(d);
  if (length < 1e-5f) return false;
  direction = d / length;
  return true;
}

// Returns true if the walk from `start` closes into a ring; on false `ring` still holds the
// vertices visited so far. The set is not cleared, so vertices passed in count as already walked.
bool CMeshFn::GetRing(uint32_t start, const std::vector<Vec4f>& positions,
                      const std::vector<CVertexWeightArray>& weights, const NeighbourLists& neighbours,
                      const CCharacter& character, const CReferenceArray<CJoint>& joints,
                      const Mat4f& characterGlobal, const CCharacterPose* pose, std::set<uint32_t>& ring) {
  // One step from `vertex`: its two best continuations across its dominant joint's axis.
  struct Step {
    bool ok = false;
    uint32_t best = kNone, second = kNone;
  };
  auto step = [&](uint32_t vertex) {
    Step result;
    if (vertex >= positions.size() || vertex >= weights.size() || weights[vertex].WeightArray.empty())
      return result;
    const uint32_t bone = weights[vertex].WeightArray.front().BoneIndex;
    const CJoint* joint = bone < joints.GetCount() ? joints[bone] : nullptr;
    // Must start at zero, since GetJointVectorPlane adds to it.
    Vec4f axis(0.f);
    if (!joint || !GetJointVectorPlane(*joint, character, characterGlobal, pose, axis)) return result;
    if (vertex >= neighbours.size() || neighbours[vertex].empty()) return result;
    float bestScore = 0.f, secondScore = 0.f;
    int counted = 0;
    for (uint32_t n : neighbours[vertex]) {
      if (n == vertex || n >= positions.size()) continue;
      const Vec4f d = positions[vertex] - positions[n];
      const float length = glm::length(d);
      // The score is |cos| of the angle between edge and axis: 0 runs straight across, 1 along it.
      // A coincident neighbour scores 0 without a division.
      const float score = length < 1e-5f ? 0.f : std::fabs(glm::dot(d / length, axis));
      // Drops edges closer than 45 degrees to the axis, which lead along the limb rather than
      // around it.
      if (score > 0.70710677f) continue;
      ++counted;
      // The old best moves down to second before being replaced. Scores 0.5, 0.1, 0.3 in that
      // order end with best 0.1 and second 0.3.
      if (result.best == kNone || score < bestScore) {
        result.second = result.best;
        secondScore = bestScore;
        result.best = n;
        bestScore = score;
      } else if (result.second == kNone || score < secondScore) {
        result.second = n;
        secondScore = score;
      }
    }
    result.ok = counted >= 2;
    return result;
  };
  // The walk from `vertex` on, once the ring holds more than its start: each step continues from
  // the one continuation not yet in the ring.
  auto walk = [&](uint32_t vertex) {
    // Ends because each further pass starts from a vertex not yet in the ring, and the vertices
    // are finite in number.
    for (;;) {
      ring.insert(vertex);
      const Step s = step(vertex);
      if (!s.ok) return false;
      const bool bestIn = ring.count(s.best) != 0, secondIn = ring.count(s.second) != 0;
      // Both continuations already visited means the ring has closed. With neither visited, the
      // step does not lead back to where the walk came from, so it is no ring.
      if (bestIn && secondIn) return true;
      if (!bestIn && !secondIn) return false;
      vertex = bestIn ? s.second : s.best;
    }
  };
  ring.insert(start);
  const Step first = step(start);
  if (!first.ok) return false;
  // From a lone start both directions must succeed. On a ring of six the first walk goes all the
  // way round, and the second finds both continuations present at once.
  if (ring.size() == 1) return walk(first.best) && walk(first.second);
  const bool bestIn = ring.count(first.best) != 0, secondIn = ring.count(first.second) != 0;
  if (bestIn && secondIn) return true;
  if (!bestIn && !secondIn) return false;
  return walk(bestIn ? first.second : first.best);
}
