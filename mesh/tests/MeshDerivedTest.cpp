/*
 * Checks the data a mesh derives from its stored arrays: edges, merged layer values, visible
 * geometry, interactive faces, drawing caches, blendshape numbering and the camera anchor. The
 * fixture tests build a small mesh, edit it through SetMemberValue, an accessor or a mesh method,
 * and read the derived data back. Where undo or automatic invalidation matters, Finalize closes
 * the edit first, and Undo then takes back everything since the previous Finalize. The
 * MergeEqualValues tests need no scene and compare the merge with a result computed another way.
 * In the index arrays, 0xFFFFFFFF stands for no entry.
 */
#include "mesh/Mesh.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeFace.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Joint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace {

using meshtest::MeshFixture;

// Keeps the pairs in the order given. The tests compare edge arrays element by element, so callers
// must list the pairs in ascending order, smaller vertex first.
std::vector<CEdge> Edges(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
  std::vector<CEdge> edges;
  for (auto [a, b] : pairs) edges.emplace_back(a, b);
  return edges;
}

// Adds nothing to MeshFixture; it gives the TEST_F cases below their suite name.
class MeshDerivedTest : public MeshFixture {};

// Each polygon is closed, so its last corner also joins its first. The quad gives 0-1, 1-2, 2-3
// and 3-0, the triangle 2-1, 1-4 and 4-2; side 1-2 occurs in both, which leaves six edges. With
// two corners the sides 5-3 and 3-5 are the same edge, and a single corner has no second end.
TEST_F(MeshDerivedTest, EdgesAreTheDistinctSortedSidesOfThePolygons) {
  struct Case {
    const char* what;
    uint32_t vertices;
    std::vector<std::vector<uint32_t>> polygons;
    std::vector<CEdge> edges;
  };
  const Case cases[] = {
      {"quad and triangle share one edge",
       5,
       {{0, 1, 2, 3}, {2, 1, 4}},
       Edges({{0, 1}, {0, 3}, {1, 2}, {1, 4}, {2, 3}, {2, 4}})},
      {"one corner adds nothing", 2, {{1}}, {}},
      {"two corners make one edge", 6, {{5, 3}}, Edges({{3, 5}})},
      {"no polygons", 3, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMesh* mesh = NewMesh("Mesh", c.vertices, c.polygons);
    EXPECT_EQ(mesh->GetEdgeArray(), c.edges);
    std::set<CEdge> tree;
    // The free function collects into a set from the same three arrays. A set iterates in
    // ascending order without duplicates, so agreement here also shows that the mesh's own array
    // is sorted and distinct.
    ComputeEdgeArray(tree, mesh->GetPolygonArray(), mesh->GetVertexIArray(), mesh->GetVertexArray());
    EXPECT_EQ(std::vector<CEdge>(tree.begin(), tree.end()), c.edges);
  }
}

// The edges are read before the edit on purpose: the later reads only pass if the polygon change,
// and then its undo, make the mesh compute them again.
TEST_F(MeshDerivedTest, EdgesFollowPolygonChangesAndUndo) {
  CMesh* mesh = NewMesh("Mesh", 4, {{0, 1, 2}});
  Finalize();
  EXPECT_EQ(mesh->GetEdgeArray().size(), 3u);
  CPolygon quad;
  quad.IndexArray = {0, 1, 2};
  // A copy is edited and written back through SetMemberValue, so the change goes through the
  // member system and can be undone.
  std::vector<CPolygon> polygons = mesh->GetPolygonArray();
  // Corners 0 and 1 name vertices 0 and 1, so dropping the third corner leaves the single edge
  // 0-1.
  polygons[0].IndexArray = {0, 1};
  SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
  Finalize();
  EXPECT_EQ(mesh->GetEdgeArray(), Edges({{0, 1}}));
  Undo(mesh);
  EXPECT_EQ(mesh->GetEdgeArray().size(), 3u);
}

// Normals 0 and 1 are equal and become one entry, so corner indices 0, 1, 2 turn into 0, 0, 1. The
// colour indices stay 1, 0, 1 because both referenced colours survive in their places.
TEST_F(MeshDerivedTest, OptimizeStorageMergesExactlyEqualValues) {
  CMesh* mesh = NewMesh("Mesh", 3, {{0, 1, 2}});
  // The smallest float above 1, which is 1 + 2^-23; a merge with any tolerance would join it with
  // 1.
  const float nextToOne = std::nextafter(1.f, 2.f);
  SetMemberValue(mesh, CMesh::__NormalArray,
                 std::vector<Vec4f>{Vec4f(0, 0, 1, 0), Vec4f(0, 0, 1, 0), Vec4f(1, 0, 0, 0)});
  SetMemberValue(mesh, CMesh::__NormalIArray, std::vector<uint32_t>{0, 1, 2});
  SetMemberValue(mesh, CMesh::__ColorArray, std::vector<Vec4f>{Vec4f(1.f), Vec4f(nextToOne), Vec4f(0.5f)});
  SetMemberValue(mesh, CMesh::__ColorIArray, std::vector<uint32_t>{1, 0, 1});
  mesh->OptimizeStorage();
  EXPECT_EQ(mesh->GetNormalArray(), (std::vector<Vec4f>{Vec4f(0, 0, 1, 0), Vec4f(1, 0, 0, 0)}));
  EXPECT_EQ(mesh->GetNormalIArray(), (std::vector<uint32_t>{0, 0, 1}));
  // Values one bit apart stay apart; the unreferenced 0.5 disappears.
  std::vector<Vec4f> colors = {Vec4f(1.f), Vec4f(nextToOne)};
  EXPECT_EQ(mesh->GetColorArray(), colors);
  EXPECT_EQ(mesh->GetColorIArray(), (std::vector<uint32_t>{1, 0, 1}));
}

TEST(MergeEqualValuesTest, ManyDistinctValuesInRunsAndApartMatchAnOrderedMerge) {
  // Thousands of distinct values (the look-up table grows several times), each met in a run of
  // neighbours and again far apart, -0 beside +0, and an index past the values left alone.
  std::vector<Vec2f> values;
  // One index per value: each round adds 1000 x (1 + 2 + 3) = 6000 entries, 12000 in both rounds.
  std::vector<uint32_t> indices;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3000; ++i) {
      // 7919 and 3000 share no factor, so i * 7919 % 3000 visits each number from 0 to 2999 once
      // per round, in scattered order. That gives exactly 3000 distinct values, and the second
      // round meets them all again. Multiples of 0.25 in this range are exact floats, so no
      // rounding can join two of them.
      const float u = static_cast<float>((i * 7919) % 3000) * 0.25f;
      const Vec2f value(u, i % 3 == 0 ? -0.f : 0.f);
      for (int repeat = 0; repeat < 1 + i % 3; ++repeat) {
        indices.push_back(static_cast<uint32_t>(values.size()));
        values.push_back(value);
      }
    }
  // With 12000 values this index is 12005; it names no value, so the merge must hand it back
  // unchanged.
  indices.push_back(static_cast<uint32_t>(values.size() + 5));
  // The expected result, from an ordered map of the values (with -0 counted as +0).
  std::map<std::pair<float, float>, uint32_t> order;
  // Adding 0.f turns -0 into +0. The map would treat both zeros as one key anyway, but it would
  // keep the sign of whichever came first, and the expected values are built from these keys.
  for (const Vec2f& v : values) order[{v.x + 0.f, v.y + 0.f}] = 0;
  // The map iterates in ascending key order, so the running rank is the position each value must
  // have in the merged array.
  uint32_t rank = 0;
  std::vector<Vec2f> expectedValues;
  for (auto& [key, place] : order) {
    place = rank++;
    expectedValues.push_back(Vec2f(key.first, key.second));
  }
  std::vector<uint32_t> expectedIndices;
  for (uint32_t index : indices)
    expectedIndices.push_back(index < values.size() ? order.at({values[index].x + 0.f, values[index].y + 0.f})
                                                    : index);
  MergeEqualValues(values, indices);
  EXPECT_EQ(values.size(), 3000u);
  EXPECT_EQ(values, expectedValues);
  EXPECT_EQ(indices, expectedIndices);
}

// Values shared by several indices (an importer's layer read through the file's index array)
// merge exactly as the same layer expanded to one value per index does.
// Merges `values` shared by `indices`, and the same layer expanded to one value per index, and
// expects the same values bit for bit and the same indices. An index past the shared values stays
// past the expanded ones (moved up by the number of indices, and back before comparing).
template <class T>
void ExpectSharedMergeAsExpanded(const std::vector<T>& sharedValues, const std::vector<uint32_t>& sharedIndices) {
  // The expanded layer holds at most one value per index, so adding this count to an index past
  // the shared values keeps it past the expanded ones too. With 4000 values and 12000 indices, an
  // index of 4050 would otherwise name a real expanded value; moved up it becomes 16050.
  const uint32_t past = static_cast<uint32_t>(sharedIndices.size());
  std::vector<T> expandedValues;
  std::vector<uint32_t> expandedIndices;
  for (uint32_t index : sharedIndices) {
    // Takes the size before the value is appended below, so the index points at the entry about to
    // be added. The two statements must stay in this order.
    expandedIndices.push_back(index < sharedValues.size() ? static_cast<uint32_t>(expandedValues.size())
                                                          : index + past);
    if (index < sharedValues.size()) expandedValues.push_back(sharedValues[index]);
  }
  MergeEqualValues(expandedValues, expandedIndices);
  // Tests the original index, since the merged one no longer tells which entries had been moved
  // up.
  for (size_t i = 0; i < sharedIndices.size(); ++i)
    if (sharedIndices[i] >= sharedValues.size()) expandedIndices[i] -= past;
  std::vector<T> values = sharedValues;
  std::vector<uint32_t> indices = sharedIndices;
  MergeEqualValues(values, indices);
  // Must stop the helper on a mismatch, because the comparison below reads this many elements from
  // both arrays.
  ASSERT_EQ(values.size(), expandedValues.size());
  // Compares bytes because == would take -0 for +0 and would never find a NaN equal to itself.
  EXPECT_EQ(0, std::memcmp(values.data(), expandedValues.data(), values.size() * sizeof(T)));
  EXPECT_EQ(indices, expandedIndices);
}

// In the first case the values (-0, 2) and (0, 2) count as equal, (9, 9) is never referenced and
// so is absent from the expanded layer, and index 12 lies past the five values.
TEST(MergeEqualValuesTest, SharedValuesMergeAsTheirExpandedLayer) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Vec2f> values;
    std::vector<uint32_t> indices;
  } cases[] = {
      {"signs, -0 beside +0, an unused value and an index past the values",
       {Vec2f(0.5f, -1.f), Vec2f(-0.f, 2.f), Vec2f(-3.f, 0.f), Vec2f(0.f, 2.f), Vec2f(9.f, 9.f)},
       {0, 1, 2, 3, 0, 0, 1, 2, 3, 2, 12, 0, 1}},
      {"one value for every index", {Vec2f(0.25f, 0.75f)}, std::vector<uint32_t>(10, 0)},
      {"a NaN keeps the table's merge", {Vec2f(nan, 1.f), Vec2f(1.f, 1.f)}, {1, 0, 1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSharedMergeAsExpanded(c.values, c.indices);
  }

  // Four components: the order runs over all four, the later ones breaking ties.
  std::vector<Vec4f> values = {Vec4f(1, 0, 0, 1), Vec4f(1, 0, 0, -1), Vec4f(-1, 5, 0, 0), Vec4f(1, 0, 0, 1)};
  std::vector<uint32_t> indices = {3, 0, 1, 2, 1, 0, 3, 2, 2, 0, 1, 3};
  MergeEqualValues(values, indices);
  EXPECT_EQ(values, (std::vector<Vec4f>{Vec4f(-1, 5, 0, 0), Vec4f(1, 0, 0, -1), Vec4f(1, 0, 0, 1)}));
  EXPECT_EQ(indices, (std::vector<uint32_t>{2, 2, 1, 0, 1, 2, 2, 0, 0, 2, 1, 2}));
}

// Many shared values whose keys differ in every byte (both signs, -0, magnitudes from 1e-30 to
// 1e30, values equal but for one low bit, repeats and unused values), so that the sort of the
// shared values moves entries on each byte: the merge equals the expanded layer's.
TEST(MergeEqualValuesTest, ManySharedValuesDifferingInEveryByteMergeAsTheirExpandedLayer) {
  // The fixed seed makes the sequence repeat on every run, so a failure can be reproduced. The
  // unsigned arithmetic wraps modulo 2^32, which is well defined.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state;
  };
  // Draws one of six cases; 4 and 5 both fall to the default, so wide-ranging magnitudes come from
  // two of them.
  auto component = [&]() -> float {
    switch (next() % 6) {
      case 0: return -0.f;
      case 1: return 0.f;
      case 2: return static_cast<float>(next() % 5) * 0.25f;  // few distinct, many repeats
      case 3: {
        float f = 1.f + static_cast<float>(next() % 1000) / 1000.f;
        uint32_t bits;
        // Copying the bytes through memcpy reads the float as an integer without breaking the
        // aliasing rules.
        std::memcpy(&bits, &f, sizeof(bits));
        bits ^= next() & 1u;  // one low bit apart
        std::memcpy(&f, &bits, sizeof(bits));
        return f;
      }
      default: {
        // Scales a number in [1, 2) by a power of two from 2^-100 to 2^99. The remainder is cast
        // to int before 100 is subtracted, as an unsigned subtraction would wrap below zero.
        const float magnitude = std::ldexp(1.f + static_cast<float>(next() % 4096) / 4096.f,
                                           static_cast<int>(next() % 200) - 100);
        return next() % 2 ? -magnitude : magnitude;
      }
    }
  };
  std::vector<Vec2f> uvs;
  std::vector<Vec4f> normals;
  // The order in which the component() arguments are evaluated is unspecified, so compilers may
  // build different values from the same seed. The check does not depend on it, since both merges
  // start from the same data.
  for (int i = 0; i < 4000; ++i) {
    uvs.emplace_back(component(), component());
    normals.emplace_back(component(), component(), component(), component());
  }
  std::vector<uint32_t> indices;
  for (int i = 0; i < 3 * 4000; ++i) indices.push_back(next() % 4100);  // some past the values
  {
    SCOPED_TRACE("two components");
    ExpectSharedMergeAsExpanded(uvs, indices);
  }
  {
    SCOPED_TRACE("four components");
    ExpectSharedMergeAsExpanded(normals, indices);
  }
}

// The answer is true only for values in strictly ascending order, without -0 or NaN, each used by
// some index, and with no index past the end. Each false case breaks one of these conditions; in
// the -0 row the order and the use are fine and only the sign of the zero counts. Empty arrays are
// already merged.
TEST(MergeEqualValuesTest, AreValuesMergedOnlyWhenAMergeWouldChangeNothing) {
  struct Case {
    const char* name;
    std::vector<Vec2f> values;
    std::vector<uint32_t> indices;
    // The expected answer; true means that merging would leave both arrays as they are.
    bool merged;
  } cases[] = {
      {"ascending, all used", {Vec2f(0, 1), Vec2f(0, 2), Vec2f(1, 0)}, {2, 0, 1, 1}, true},
      {"nothing", {}, {}, true},
      {"out of order", {Vec2f(0, 2), Vec2f(0, 1)}, {0, 1}, false},
      {"a value twice", {Vec2f(0, 1), Vec2f(0, 1)}, {0, 1}, false},
      {"a -0", {Vec2f(-0.f, 1), Vec2f(1, 0)}, {0, 1}, false},
      {"a value unused", {Vec2f(0, 1), Vec2f(1, 0)}, {1, 1}, false},
      {"an index past the values", {Vec2f(0, 1)}, {0, 1}, false},
      {"a NaN", {Vec2f(std::numeric_limits<float>::quiet_NaN(), 1)}, {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.merged, AreValuesMerged(c.values, c.indices));
  }
}

// New corners go to the end of the corner array, whatever their place in the polygon, and the
// return value is the index of the first one. The polygon's own list records the order, so corners
// of other polygons keep their indices.
TEST_F(MeshDerivedTest, AddPolygonVertexAppendsCornersToAPolygon) {
  CMesh* mesh = NewMesh("Mesh", 10, {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}});
  // Position 0xFFFFFFFF appends: the ten existing corners are 0 to 9, so the two new ones are 10
  // and 11, both starting at vertex 0.
  EXPECT_EQ(mesh->AddPolygonVertex(1, 0xFFFFFFFFu, 2), 10u);
  EXPECT_EQ(mesh->GetPolygonArray()[1].IndexArray, (std::vector<uint32_t>{5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(mesh->GetVertexIArray().size(), 12u);
  EXPECT_EQ(mesh->GetVertexIArray()[11], 0u);
  // Corner 12 is placed at position 1 of the first polygon, between its corners 0 and 1.
  EXPECT_EQ(mesh->AddPolygonVertex(0, 1, 1), 12u);
  EXPECT_EQ(mesh->GetPolygonArray()[0].IndexArray, (std::vector<uint32_t>{0, 12, 1, 2, 3, 4}));
  // A count of zero adds nothing and returns 0xFFFFFFFF instead of an index.
  EXPECT_EQ(mesh->AddPolygonVertex(0, 0xFFFFFFFFu, 0), 0xFFFFFFFFu);
  EXPECT_EQ(mesh->GetPolygonArray()[0].IndexArray.size(), 6u);
}

}  // namespace

namespace {

// Two texture-coordinate layers and a tangent layer over three corners: inserting, removing and
// reordering corners edits every layer block at the same corner position.
TEST_F(MeshDerivedTest, EveryLayerBlockFollowsTheCorners) {
  CMesh* mesh = NewMesh("Mesh", 4, {{0, 1, 2}});
  SetMemberValue(mesh, CMesh::__UVLayersCount, 2u);
  SetMemberValue(mesh, CMesh::__UVArray, std::vector<Vec2f>(13, Vec2f(0.f)));
  // One block of three corner indices per layer: 1, 2, 3 for the first and 11, 12, 10 for the
  // second. The differing numbers show which block an entry came from after the edits.
  SetMemberValue(mesh, CMesh::__UVIArray, std::vector<uint32_t>{1, 2, 3, 11, 12, 10});
  SetMemberValue(mesh, CMesh::__TangentArray, std::vector<Vec4f>(8, Vec4f(0.f)));
  SetMemberValue(mesh, CMesh::__TangentIArray, std::vector<uint32_t>{5, 6, 7});
  // Ends the setup step, so that the Undo at the end takes back the three corner edits and not the
  // layers themselves.
  Finalize();
  const std::vector<uint32_t> uvBefore = mesh->GetUVIArray();
  {
    CArrayAccessor<uint32_t> corners(mesh, CMesh::__VertexIArray);
    // Inserts one corner at position 1. Each block gains a 0 at its own position 1, so in the
    // two-layer array the new entries land at 1 and, as the first block now has four entries, at 4
    // + 1 = 5.
    corners.Insert(1, 1);
  }
  EXPECT_EQ(mesh->GetUVIArray(), (std::vector<uint32_t>{1, 0, 2, 3, 11, 0, 12, 10}));
  EXPECT_EQ(mesh->GetTangentIArray(), (std::vector<uint32_t>{5, 0, 6, 7}));
  EXPECT_EQ(mesh->GetNormalIArray().size(), 0u);  // no normals: nothing to follow
  {
    CArrayAccessor<uint32_t> corners(mesh, CMesh::__VertexIArray);
    // Removes two corners from position 0, including the one just inserted; each block loses its
    // own first two entries.
    corners.Remove(0, 2);
  }
  EXPECT_EQ(mesh->GetUVIArray(), (std::vector<uint32_t>{2, 3, 12, 10}));
  EXPECT_EQ(mesh->GetTangentIArray(), (std::vector<uint32_t>{6, 7}));
  {
    CArrayAccessor<uint32_t> corners(mesh, CMesh::__VertexIArray);
    // Swaps the two remaining corners inside each block; entries never cross from one layer to the
    // other.
    corners.Reorder({1, 0});
  }
  EXPECT_EQ(mesh->GetUVIArray(), (std::vector<uint32_t>{3, 2, 10, 12}));
  Finalize();
  Undo(mesh);
  EXPECT_EQ(mesh->GetUVIArray(), uvBefore);
}

TEST_F(MeshDerivedTest, HidingAVertexDropsItsPolygonsAndRenumbersTheRest) {
  // Two triangles sharing the edge 1-2, and a third on 3, 4, 5.
  CMesh* mesh = NewMesh("Mesh", 6, {{0, 1, 2}, {1, 3, 2}, {3, 4, 5}});
  // With no flags set, and likewise with flags that are all zero, nothing is hidden and the
  // visible arrays stay empty. Readers must take empty as no reduction, not as no geometry.
  mesh->UpdateHiddenVerticesData();
  EXPECT_TRUE(mesh->GetVisiblePolygonArray().empty());
  SetMemberValue(mesh, CMesh::__SavedSelectedVerticesToHide, std::vector<uint32_t>(6, 0));
  mesh->UpdateHiddenVerticesData();
  EXPECT_TRUE(mesh->GetVisibleVertexArray().empty());
  // One flag per vertex. Hiding vertex 0 drops polygon 0, the only one using it, while vertices 1
  // and 2 stay because they are not hidden themselves.
  SetMemberValue(mesh, CMesh::__SavedSelectedVerticesToHide, std::vector<uint32_t>{1, 0, 0, 0, 0, 0});
  mesh->UpdateHiddenVerticesData();
  EXPECT_EQ(mesh->GetVisiblePolygonIndices(), (std::vector<uint32_t>{1, 2}));
  const uint32_t none = 0xFFFFFFFFu;
  // Old vertex to new: the remaining vertices close the gap, so 1 becomes 0 and 5 becomes 4.
  EXPECT_EQ(mesh->GetVisibleVertexRemap(), (std::vector<uint32_t>{none, 0, 1, 2, 3, 4}));
  // Keeps all nine corners, including those of the dropped polygon, so corner numbers stay valid;
  // only the corner on the hidden vertex becomes none.
  EXPECT_EQ(mesh->GetVisibleVertexIArray(), (std::vector<uint32_t>{none, 0, 1, 0, 2, 1, 2, 3, 4}));
  ASSERT_EQ(mesh->GetVisibleVertexArray().size(), 5u);
  EXPECT_EQ(mesh->GetVisibleVertexArray()[0], mesh->GetVertexArray()[1]);
}

TEST_F(MeshDerivedTest, ClickArraysNameTheLastFaceControllerOfEachPolygon) {
  CCharacter* character = NewCharacter("Hero");
  CMesh* mesh = NewMesh("Face", 4, {{0, 1, 2}, {1, 3, 2}}, character);
  EXPECT_EQ(mesh->GetInteractiveFaces(CMesh::__BlendshapeInteractiveFacesArrayLeftClick),
            (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
  CBlendshapeFaceController* first = Make<CBlendshapeFaceController>("Brow", character);
  CBlendshapeFaceController* second = Make<CBlendshapeFaceController>("Jaw", character);
  for (CBlendshapeFaceController* controller : {first, second}) {
    SetMemberValue(controller, CBlendshapeController::__Mesh, static_cast<CObject3D*>(mesh));
    // Both controllers claim polygon 1, and the later one wins, so the entry is 1, the position of
    // the second controller. Face 7 is outside the two polygons and has to be ignored.
    SetMemberValue(controller, CBlendshapeFaceController::__InteractiveFaces, std::vector<uint32_t>{1, 7});
  }
  // This test calls no Finalize, so it marks both arrays out of date itself before reading them
  // again.
  mesh->InvalidateMember(CMesh::__BlendshapeInteractiveFacesArrayLeftClick);
  mesh->InvalidateMember(CMesh::__BlendshapeInteractiveFacesArrayRightClick);
  EXPECT_EQ(mesh->GetInteractiveFaces(CMesh::__BlendshapeInteractiveFacesArrayLeftClick),
            (std::vector<uint32_t>{0xFFFFFFFFu, 1}));
  // The faces set above serve the left click only; the right-click array stays without entries.
  EXPECT_EQ(mesh->GetInteractiveFaces(CMesh::__BlendshapeInteractiveFacesArrayRightClick),
            (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

// Unlike the previous test, this one never invalidates the arrays by hand: the edits to the
// controller have to reach the mesh on their own.
TEST_F(MeshDerivedTest, FaceControllerEditsAndTheSelectionOrderMarkTheInteractiveFacesOutOfDate) {
  CCharacter* character = NewCharacter("Hero");
  CMesh* mesh = NewMesh("Face", 4, {{0, 1, 2}, {1, 3, 2}}, character);
  CMesh* gone = NewMesh("Gone", 3, {{0, 1, 2}}, character);
  CBlendshapeFaceController* brow = Make<CBlendshapeFaceController>("Brow", character);
  SetMemberValue(brow, CBlendshapeController::__Mesh, static_cast<CObject3D*>(mesh));
  SetMemberValue(brow, CBlendshapeFaceController::__InteractiveFaces, std::vector<uint32_t>{0});
  Finalize();
  const auto& left = CMesh::__BlendshapeInteractiveFacesArrayLeftClick;
  EXPECT_EQ(mesh->GetInteractiveFaces(left), (std::vector<uint32_t>{0, 0xFFFFFFFFu}));
  // A destroyed mesh no longer hears of controllers (the sanitizer sees any call into it).
  gone->Destroy();
  SetMemberValue(brow, CBlendshapeFaceController::__InteractiveFaces, std::vector<uint32_t>{1});
  Finalize("Move the face");
  EXPECT_EQ(mesh->GetInteractiveFaces(left), (std::vector<uint32_t>{0xFFFFFFFFu, 0}));

  // The highlighting follows the selection order: a new selection rebuilds it on the next read.
  auto rebuilds = [&] {
    mesh->DoUpdateMemberValue(CMesh::___compiledBlendshapesInteractiveFaces);
    return CMesh::___compiledBlendshapesInteractiveFaces.Value(mesh);
  };
  const uint32_t before = rebuilds();
  EXPECT_EQ(rebuilds(), before);  // up to date: not rebuilt again
  CSelection::SelectObject(brow);
  Finalize("Select");
  CSelectionManager::Get(_scene)->GetMaxIndex();
  EXPECT_EQ(rebuilds(), before + 1);
  // Changes of unrelated members leave it alone.
  SetMemberValue(mesh, CMesh::__BlendshapeCameraDistanceFromAnchor, 2.f);
  Finalize();
  EXPECT_EQ(rebuilds(), before + 1);
}

TEST_F(MeshDerivedTest, TheCharactersHiddenVerticesAndStartModeMarkItsMeshesDrawingDataOutOfDate) {
  // The order must match the columns of rebuilt below, which are compared by position.
  const CMemberStructAtom<uint32_t>* caches[] = {&CMesh::___compiledSkinning, &CMesh::___compiledBlendshapes,
                                                 &CMesh::___optimizedRenderInfo,
                                                 &CMesh::___optimizedRenderSelectionInfo};
  struct Case {
    const char* what;
    bool hiddenVertices;  // else the start mode
    // Expected rebuilds per cache. The hidden vertices affect all four, the start mode only the
    // skinning.
    bool rebuilt[4];
  };
  const Case cases[] = {
      {"hidden vertices", true, {true, true, true, true}},
      {"start mode", false, {true, false, false, false}},
  };
  CCharacter* character = NewCharacter("Hero");
  // The body sits below a group, so the change has to reach meshes deeper than the character's
  // direct children. The rock belongs to no character and must not change.
  CMesh* body = NewMesh("Body", 3, {{0, 1, 2}}, Make<CObject3D>("Group", character));
  CMesh* rock = NewMesh("Rock", 3, {{0, 1, 2}});
  // Updates each cache before reading its counter. The call made before the edit thus also clears
  // pending updates, so the edit can account for one rebuild at most.
  auto counts = [&](CMesh* mesh) {
    std::vector<uint32_t> values;
    for (const CMemberStructAtom<uint32_t>* cache : caches) {
      mesh->DoUpdateMemberValue(*cache);
      values.push_back(cache->Value(mesh));
    }
    return values;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> before = counts(body);
    const std::vector<uint32_t> outside = counts(rock);
    // Both branches write a value that differs from the current one, so the member really changes.
    if (c.hiddenVertices)
      SetMemberValue(character, CCharacter::__HiddenVerticesCounter,
                     character->GetHiddenVerticesCounter() + 1);
    else
      SetMemberValue(character, CCharacter::__StartMode, !character->GetStartMode());
    Finalize();
    const std::vector<uint32_t> after = counts(body);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i] + (c.rebuilt[i] ? 1u : 0u)) << "cache " << i;
    EXPECT_EQ(counts(rock), outside);
  }
}

TEST_F(MeshDerivedTest, TargetsAreNumberedAndDeletedTargetsAndFacePosesLeaveTheMesh) {
  CMesh* mesh = NewMesh("Face", 3, {{0, 1, 2}});
  std::vector<CBlendshape*> targets;
  for (const char* name : {"Smile", "Frown", "Blink"})
    targets.push_back(Make<CBlendshape>(name, mesh->GetBlendshapesDummy()));
  CBlendshapeFace* pose = Make<CBlendshapeFace>("Happy", mesh->GetBlendshapeFacesDummy());
  {
    CRefArrayAccessor<CBlendshape> accessor(mesh, CMesh::__BlendshapeTargetArray);
    // Position 0xFFFFFFFF appends, which keeps the targets in the order of creation.
    for (CBlendshape* target : targets) accessor.Insert(0xFFFFFFFFu, target);
  }
  {
    CRefArrayAccessor<CBlendshapeFace> accessor(mesh, CMesh::__BlendshapeFaces);
    accessor.Insert(0, pose);
  }
  Finalize();
  // Each target must know its position in the array and have an influence of 1 there and 0
  // elsewhere. After the middle of three is erased, the last one moves from index 2 to 1 and its
  // array shrinks to {0, 1}.
  auto expectNumbered = [&](const std::vector<CBlendshape*>& expected) {
    // Returns from the lambda on a mismatch, before the loop indexes the array by the expected
    // size.
    ASSERT_EQ(mesh->GetBlendshapeTargetArray().GetCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(mesh->GetBlendshapeTargetArray()[i], expected[i]);
      EXPECT_EQ(expected[i]->GetIndexInMesh(), i);
      std::vector<float> alone(expected.size(), 0.f);
      alone[i] = 1.f;
      EXPECT_EQ(expected[i]->GetInfluenceArray(), alone);
    }
  };
  expectNumbered(targets);

  targets[1]->Erase();
  pose->Erase();
  Finalize("Erase");
  expectNumbered({targets[0], targets[2]});
  EXPECT_EQ(mesh->GetBlendshapeFaces().GetCount(), 0u);
  // Both erasures were closed by one Finalize, so a single Undo brings back the target and the
  // face pose together.
  Undo(mesh);
  EXPECT_EQ(mesh->GetBlendshapeTargetArray().GetCount(), 3u);
  EXPECT_EQ(mesh->GetBlendshapeFaces().GetCount(), 1u);
}

// The weights refer to the joints by number: Hip is 0, LeftLeg 1, RightLeg 2 and Head 3, the order
// in which they are created. Adding a joint in between would shift the numbers used below.
TEST_F(MeshDerivedTest, TheCameraAnchorIsTheJointCarryingMostOfTheSkin) {
  CCharacter* character = NewCharacter("Hero");
  CJoint* hip = Joint("Hip", character, Vec3f(0.f));
  Joint("LeftLeg", hip, Vec3f(1.f, 0.f, 0.f));
  Joint("RightLeg", hip, Vec3f(-1.f, 0.f, 0.f));
  CJoint* head = Joint("Head", hip, Vec3f(0.f, 1.f, 0.f));
  CMesh* mesh = NewMesh("Body", 4, {{0, 1, 2, 3}}, character);
  EXPECT_EQ(mesh->GetBlendshapeCameraAnchor(), mesh);  // unskinned
  SetMemberValue(mesh, CMesh::__Skinned, true);
  // Two vertices on each leg: neither leg passes 0.6 x 4, their parent gathers both.
  std::vector<CVertexWeightArray> legs(4);
  // Each leg carries 2 of the 4 vertices, below the limit of 2.4, while the hip gathers all 4
  // through its children.
  for (uint32_t v = 0; v < 4; ++v) legs[v].WeightArray = {CVertexWeight(v < 2 ? 1 : 2, 1.f)};
  SetMemberValue(mesh, CMesh::__SkinWeightArray, legs);
  Finalize();
  EXPECT_EQ(mesh->GetBlendshapeCameraAnchor(), hip);
  std::vector<CVertexWeightArray> mostlyHead(4);
  // The head carries 3 vertices, above 2.4. The hip again gathers all 4, so the test also shows
  // that the joint further down the chain is preferred when both pass.
  for (uint32_t v = 0; v < 4; ++v) mostlyHead[v].WeightArray = {CVertexWeight(v < 3 ? 3 : 1, 1.f)};
  SetMemberValue(mesh, CMesh::__SkinWeightArray, mostlyHead);
  Finalize();
  EXPECT_EQ(mesh->GetBlendshapeCameraAnchor(), head);
}

}  // namespace
