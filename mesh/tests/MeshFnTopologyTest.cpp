// Islands, welding (against a plain scan of every retained vertex), merging and per-edge smoothing.
#include "mesh/MeshFn.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <random>

namespace {

// Checks how meshes are split into islands, welded, merged, given per-edge smoothing flags and
// searched for limb rings, on small shapes whose results can be worked out by hand. Build and
// Squares prepare the input; Weld then changes a whole mesh, while WeldMap works on bare arrays
// and only returns which vertices stay and where each one goes. PlainWeld computes the same map by
// brute force and serves as the reference for WeldMap on random points. In every weld the map
// holds indices into the retained vertices, not into the old ones.
class MeshFnTopologyTest : public meshtest::MeshFixture {
 protected:
  // A mesh of the given positions and polygons (vertex indices, one corner each).
  CMesh* Build(const char* name, const std::vector<Vec4f>& positions,
               const std::vector<std::vector<uint32_t>>& polygons) {
    // The vertex count and polygons go in first, and the real positions replace the vertex array
    // afterwards, so polygon indices must stay below positions.size().
    CMesh* mesh = NewMesh(name, static_cast<uint32_t>(positions.size()), polygons);
    SetMemberValue(mesh, CMesh::__VertexArray, positions);
    Finalize("Place");
    return mesh;
  }
  // Squares of side 3 in the z = 0 plane, each its own island, with their lower-left corners.
  static void Squares(const std::vector<Vec4f>& corners, std::vector<Vec4f>& positions,
                      std::vector<std::vector<uint32_t>>& polygons) {
    for (const Vec4f& c : corners) {
      // Taken before the insert, so the second square's polygon is 4, 5, 6, 7. No vertex is shared
      // between squares, which is what keeps them separate islands. The offsets have w = 0, so the
      // corners keep the w of c.
      const uint32_t base = static_cast<uint32_t>(positions.size());
      positions.insert(positions.end(),
                       {c, c + Vec4f(3, 0, 0, 0), c + Vec4f(3, 3, 0, 0), c + Vec4f(0, 3, 0, 0)});
      polygons.push_back({base, base + 1, base + 2, base + 3});
    }
  }
};

// The welding rule read plainly: each vertex against every retained vertex in retaining order.
std::vector<uint32_t> PlainWeld(const std::vector<Vec4f>& positions, float tolerance,
                                const std::vector<uint32_t>& islands, bool acrossIslands) {
  std::vector<uint32_t> retained, map(positions.size());
  for (size_t v = 0; v < positions.size(); ++v) {
    bool welded = false;
    // The first retained vertex in range wins, even if a later one is nearer, and vertices already
    // welded away are not compared. With tolerance 0.05 and points at 0, 0.04 and 0.08, the second
    // welds onto the first, but the third is 0.08 from it and is retained, giving the map 0, 0, 1.
    for (size_t k = 0; k < retained.size() && !welded; ++k) {
      if (acrossIslands && islands[v] == islands[retained[k]]) continue;
      // The comparison is strict, so a distance equal to the tolerance does not weld.
      if (glm::length(positions[v] - positions[retained[k]]) < tolerance) {
        map[v] = static_cast<uint32_t>(k);
        welded = true;
      }
    }
    if (!welded) {
      map[v] = static_cast<uint32_t>(retained.size());
      retained.push_back(static_cast<uint32_t>(v));
    }
  }
  return map;
}

TEST_F(MeshFnTopologyTest, IslandsAreNumberedByTheirSmallestVertex) {
  const CMeshFn::NeighbourLists neighbours = {{3}, {2}, {1}, {0}, {}};
  std::vector<uint32_t> islands;
  // Vertices 0 and 3 form island 0, 1 and 2 form island 1, and vertex 4, which has no neighbours,
  // still gets an island of its own. Ids follow the order in which islands are first met.
  CMeshFn::FindTopology(std::vector<Vec4f>(5), neighbours, islands);
  EXPECT_EQ(islands, (std::vector<uint32_t>{0, 1, 1, 0, 2}));
  std::set<uint32_t> island;
  std::vector<uint32_t> ids(5, 9);
  // Starts at vertex 1 and writes id 7 to what it reaches; the other entries keep their 9, so ids
  // assigned earlier survive.
  CMeshFn::FindTopologyAVertex(1, 7, neighbours, island, ids);
  EXPECT_EQ(island, (std::set<uint32_t>{1, 2}));
  EXPECT_EQ(ids, (std::vector<uint32_t>{9, 7, 7, 9, 9}));
}

TEST_F(MeshFnTopologyTest, AVertexExactlyAThirdOfTheMeanEdgeAwayIsNotWelded) {
  // Every edge is 3 long: the tolerance is 1.
  const struct {
    float gap;
    size_t vertices;
  } cases[] = {{1.f, 8}, {0.999f, 6}, {0.f, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    std::vector<Vec4f> positions;
    std::vector<std::vector<uint32_t>> polygons;
    // The gap lies between the right side of the first square and the left side of the second, so
    // two pairs of corners face each other: 1 with 4, and 2 with 7. Below the tolerance both pairs
    // weld, and 8 vertices become 6.
    Squares({Vec4f(0, 0, 0, 1), Vec4f(3.f + c.gap, 0, 0, 1)}, positions, polygons);
    CMesh* mesh = Build("Squares", positions, polygons);
    std::vector<uint32_t> map;
    uint32_t flagged = 0;
    CMeshFn::Weld(mesh, nullptr, flagged, {}, map);
    Finalize("Weld");
    EXPECT_EQ(mesh->GetVertexArray().size(), c.vertices);
    // With nullptr as the second argument, the count comes back equal to the number of vertices
    // left after the weld.
    EXPECT_EQ(flagged, c.vertices);
    if (c.vertices == 6) {
      EXPECT_EQ(map[4], 1u);
    }  // onto the first square's lower-right corner
  }
}

TEST_F(MeshFnTopologyTest, AMeshWithoutEdgesWeldsNothing) {
  CMesh* mesh = Build("Points", {Vec4f(0, 0, 0, 1), Vec4f(0, 0, 0, 1)}, {});
  std::vector<uint32_t> map;
  uint32_t flagged = 0;
  // The two points coincide, yet both stay: the tolerance comes from the mean edge length, and
  // here there is no edge to measure.
  CMeshFn::Weld(mesh, nullptr, flagged, {}, map);
  EXPECT_EQ(mesh->GetVertexArray().size(), 2u);
  EXPECT_EQ(map, (std::vector<uint32_t>{0, 1}));
}

TEST_F(MeshFnTopologyTest, TheIslandOptionWeldsOnlyAcrossIslands) {
  // Vertex 4 lies on vertex 0 in the same island (a duplicated corner), vertex 5 on vertex 0 in
  // another island.
  std::vector<Vec4f> positions = {Vec4f(0, 0, 0, 1),  Vec4f(1, 0, 0, 1),  Vec4f(1, 1, 0, 1),
                                  Vec4f(0, 1, 0, 1),  Vec4f(0, 0, 0, 1),  Vec4f(0, 0, 0, 1),
                                  Vec4f(-1, 0, 0, 1), Vec4f(-1, -1, 0, 1)};
  CMesh* mesh = Build("Islands", positions, {{0, 1, 2, 3}, {0, 4, 2}, {5, 6, 7}});
  std::vector<uint32_t> map;
  uint32_t flagged = 0;
  CMeshFn::WeldOptions options;
  // Without this option vertex 4 would weld onto vertex 0 as well. Points that do not coincide are
  // at least 1 apart, so vertex 5 is the only one to go, and 8 vertices become 7.
  options.acrossIslandsOnly = true;
  CMeshFn::Weld(mesh, nullptr, flagged, options, map);
  EXPECT_EQ(map[4], 4u);
  EXPECT_EQ(map[5], 0u);
  EXPECT_EQ(mesh->GetVertexArray().size(), 7u);
}

TEST_F(MeshFnTopologyTest, CleanUpDropsACollapsedQuadAndKeepsATriangle) {
  // Quad 0-1-2-3 whose corners 1 and 3 weld onto 0 and 2: two distinct positions remain.
  std::vector<Vec4f> positions = {Vec4f(0, 0, 0, 1), Vec4f(0.01f, 0, 0, 1), Vec4f(5, 5, 0, 1),
                                  Vec4f(5, 5.01f, 0, 1), Vec4f(9, 0, 0, 1)};
  CMesh* mesh = Build("Collapse", positions, {{0, 1, 2, 3}, {0, 2, 4}});
  std::vector<uint32_t> map;
  uint32_t flagged = 0;
  CMeshFn::WeldOptions options;
  options.cleanUp = true;
  CMeshFn::Weld(mesh, nullptr, flagged, options, map);
  Finalize("Weld");
  EXPECT_EQ(mesh->GetVertexArray().size(), 3u);
  ASSERT_EQ(mesh->GetPolygonArray().size(), 1u);
  // Dropping the quad does not compact the corner list: its four corners stay at places 0 to 3, so
  // the triangle still uses corners 4, 5 and 6. The old vertices 0 to 4 map to 0, 0, 1, 1, 2,
  // which turns the quad's corners into 0, 0, 1, 1.
  EXPECT_EQ(mesh->GetPolygonArray()[0].IndexArray, (std::vector<uint32_t>{4, 5, 6}));
  EXPECT_EQ(mesh->GetVertexIArray(), (std::vector<uint32_t>{0, 0, 1, 1, 0, 1, 2}));
}

TEST_F(MeshFnTopologyTest, UnflaggedVerticesAreRetainedAndFlaggedOnesMayWeldOntoThem) {
  std::vector<Vec4f> positions = {Vec4f(0, 0, 0, 1), Vec4f(0, 0, 0, 1), Vec4f(4, 0, 0, 1), Vec4f(4, 0, 0, 1)};
  std::vector<uint32_t> islands(4, 0), bones;
  std::vector<uint32_t> flags = {0, 1, 1, 0};
  std::vector<uint32_t> map;
  // Vertex 1 is flagged and welds onto 0. Vertex 2 is flagged too, but only earlier retained
  // vertices count, so it stays although vertex 3 lies on it. Vertex 3 is unflagged and stays as
  // well, becoming new index 2.
  const std::vector<uint32_t> kept = CMeshFn::WeldMap(positions, 1.f, islands, bones, &flags, {}, map);
  EXPECT_EQ(kept, (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_EQ(map, (std::vector<uint32_t>{0, 0, 1, 2}));
}

TEST_F(MeshFnTopologyTest, TheSameBoneOptionKeepsVerticesOfDifferentBonesApart) {
  std::vector<Vec4f> positions(3, Vec4f(1, 2, 3, 1));
  std::vector<uint32_t> islands(3, 0), bones = {4, 5, 4}, map;
  CMeshFn::WeldOptions options;
  options.sameBoneOnly = true;
  // All three points coincide. Vertex 1 has bone 5 and cannot join vertex 0 with bone 4; vertex 2
  // has bone 4 again and passes over vertex 1 to weld onto 0.
  CMeshFn::WeldMap(positions, 1.f, islands, bones, nullptr, options, map);
  EXPECT_EQ(map, (std::vector<uint32_t>{0, 1, 0}));
}

TEST_F(MeshFnTopologyTest, TheHashGridWeldsAsThePlainScan) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-2.f, 2.f);
  std::uniform_int_distribution<int> island(0, 3);
  std::vector<Vec4f> positions;
  std::vector<uint32_t> islands;
  for (int i = 0; i < 3000; ++i) {
    // Clusters of near-coincident points so that many fall within the tolerance of several.
    const Vec4f centre(std::round(coordinate(random) * 4.f) / 4.f, std::round(coordinate(random) * 4.f) / 4.f,
                       std::round(coordinate(random) * 4.f) / 4.f, 1.f);
    // The offset is at most 0.04 on each axis, while centres are multiples of 0.25. Different
    // clusters therefore stay at least 0.17 apart, beyond the tolerance of 0.05, but two points of
    // one cluster may lie on either side of it.
    positions.push_back(centre +
                        Vec4f(coordinate(random), coordinate(random), coordinate(random), 0.f) * 0.02f);
    islands.push_back(static_cast<uint32_t>(island(random)));
  }
  for (bool across : {false, true}) {
    SCOPED_TRACE(across);
    CMeshFn::WeldOptions options;
    options.acrossIslandsOnly = across;
    std::vector<uint32_t> map;
    CMeshFn::WeldMap(positions, 0.05f, islands, {}, nullptr, options, map);
    // The whole map is compared, so WeldMap has to choose the same retained vertex as the scan
    // wherever several are in range, not just any of them.
    EXPECT_EQ(map, PlainWeld(positions, 0.05f, islands, across));
  }
}

TEST_F(MeshFnTopologyTest, MergingLeavesOutLockedMeshesAndOffsetsIndices) {
  CMesh* first = Build("First", {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(0, 1, 0, 1)}, {{0, 1, 2}});
  CMesh* locked = Build("Locked", {Vec4f(5, 0, 0, 1), Vec4f(6, 0, 0, 1), Vec4f(5, 1, 0, 1)}, {{0, 1, 2}});
  CMesh* last = Build("Last", {Vec4f(0, 0, 2, 1), Vec4f(1, 0, 2, 1), Vec4f(0, 1, 2, 1)}, {{2, 1, 0}});
  SetMemberValue(locked, CMesh::__SkinnedMeshIsLocked, true);
  CMesh* merged = Build("Merged", {}, {});
  CMeshFn::InitABigMesh({first, locked, last}, merged);
  Finalize("Merge");
  ASSERT_EQ(merged->GetVertexArray().size(), 6u);
  EXPECT_EQ(merged->GetVertexArray()[3], Vec4f(0, 0, 2, 1));
  ASSERT_EQ(merged->GetPolygonArray().size(), 2u);
  EXPECT_EQ(merged->GetPolygonArray()[1].IndexArray, (std::vector<uint32_t>{3, 4, 5}));
  // The locked mesh adds neither vertices nor corners, so the last mesh is shifted by 3, not 6:
  // its corners 2, 1, 0 become 5, 4, 3, which keeps its winding.
  EXPECT_EQ(merged->GetVertexIArray(), (std::vector<uint32_t>{0, 1, 2, 5, 4, 3}));
}

TEST_F(MeshFnTopologyTest, EdgeSmoothingFlagsFollowTheTwoPolygonsOfEachEdge) {
  // Two triangles sharing edge 1-2 in the same group, a third sharing 2-3 in another group.
  CMesh* mesh = Build(
      "Fan", {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(0, 1, 0, 1), Vec4f(1, 1, 0, 1), Vec4f(2, 2, 0, 1)},
      {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}});
  SetMemberValue(mesh, CMesh::__SmoothingArray, std::vector<int32_t>{5, 5, 6});
  Finalize("Groups");
  const std::vector<CEdge> edges = {CEdge(0, 1), CEdge(1, 2), CEdge(2, 3)};
  const CMeshFn::NeighbourLists polygonLists = {{0}, {0, 1}, {0, 1, 2}, {1, 2}, {2}};
  CArrayAccessor<int32_t> smoothing(mesh, CMesh::__SmoothingArray);
  // Replaces the group per polygon by a flag per edge in the same array. An edge's polygons are
  // those listed at both of its ends: for 1-2 these are 0 and 1, both in group 5, so the flag is
  // 1. Edge 0-1 has a single polygon and gets 0. Edge 2-3 joins groups 5 and 6, which have a bit
  // in common but still give 0, so the numbers are compared whole.
  CMeshFn::FillSmoothingEdgesFromSmoothingPolygons(smoothing, edges, polygonLists);
  Finalize("Edges");
  EXPECT_EQ(mesh->GetSmoothingArray(), (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(MeshFnTopologyTest, TheLimbRingGoesAroundTheBoneAndNeedsTwoWaysAcrossIt) {
  // A leg bone along -y in the reference pose and a cylinder of 6 rings of 8 around it, weighted to the hip.
  CCharacter* character = NewCharacter("Rig");
  CJoint* hip = Joint("Hip", character, Vec3f(0.f, 5.f, 0.f));
  Joint("Knee", hip, Vec3f(0.f, -5.f, 0.f));
  Finalize("Rig");
  const int rings = 6, segments = 8;
  std::vector<Vec4f> positions;
  CMeshFn::NeighbourLists neighbours(rings * segments);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const float a = 6.2831853f * float(s) / float(segments);
      positions.emplace_back(std::cos(a), float(r), std::sin(a), 1.f);
      auto& list = neighbours[size_t(r * segments + s)];
      // The modulo closes each ring, joining segment 7 back to segment 0; without it the walk
      // around the limb would meet an open end.
      list.push_back(uint32_t(r * segments + (s + 1) % segments));
      list.push_back(uint32_t(r * segments + (s + segments - 1) % segments));
      if (r > 0) list.push_back(uint32_t((r - 1) * segments + s));
      if (r + 1 < rings) list.push_back(uint32_t((r + 1) * segments + s));
    }
  CVertexWeightArray toHip;
  toHip.WeightArray = {CVertexWeight(0, 1.f)};
  const std::vector<CVertexWeightArray> weights(positions.size(), toHip);
  std::set<uint32_t> ring;
  // The start is segment 3 of ring 2, vertex 19, and the result must be exactly vertices 16 to 23:
  // the start itself is included and nothing from the rings above or below.
  EXPECT_TRUE(CMeshFn::GetRing(2 * segments + 3, positions, weights, neighbours, *character,
                               character->GetJointArray(), Mat4f(1.f), character->GetRefPose(), ring));
  std::set<uint32_t> expected;
  for (int s = 0; s < segments; ++s) expected.insert(uint32_t(2 * segments + s));
  EXPECT_EQ(ring, expected);

  // A vertex whose neighbours all run along the bone has no way across it.
  CMeshFn::NeighbourLists along(positions.size());
  // Vertex 11 is left with only 3 and 19 as neighbours, straight below and above it.
  along[3] = {uint32_t(segments + 3)};
  along[size_t(segments + 3)] = {3, uint32_t(2 * segments + 3)};
  std::set<uint32_t> none;
  EXPECT_FALSE(CMeshFn::GetRing(segments + 3, positions, weights, along, *character,
                                character->GetJointArray(), Mat4f(1.f), character->GetRefPose(), none));
  Vec4f axis(0.f);
  ASSERT_TRUE(GetJointVectorPlane(*hip, *character, Mat4f(1.f), character->GetRefPose(), axis));
  // The absolute value accepts either direction along the bone.
  EXPECT_NEAR(std::fabs(axis.y), 1.f, 1e-6f);
}

}  // namespace
