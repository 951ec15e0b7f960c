#include "mesh/Mesh.h"

#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using meshtest::MeshFixture;

std::vector<CEdge> Edges(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
  std::vector<CEdge> edges;
  for (auto [a, b] : pairs) edges.emplace_back(a, b);
  return edges;
}

class MeshDerivedTest : public MeshFixture {};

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
    ComputeEdgeArray(tree, mesh->GetPolygonArray(), mesh->GetVertexIArray(), mesh->GetVertexArray());
    EXPECT_EQ(std::vector<CEdge>(tree.begin(), tree.end()), c.edges);
  }
}

TEST_F(MeshDerivedTest, EdgesFollowPolygonChangesAndUndo) {
  CMesh* mesh = NewMesh("Mesh", 4, {{0, 1, 2}});
  Finalize();
  EXPECT_EQ(mesh->GetEdgeArray().size(), 3u);
  CPolygon quad;
  quad.IndexArray = {0, 1, 2};
  std::vector<CPolygon> polygons = mesh->GetPolygonArray();
  polygons[0].IndexArray = {0, 1};
  SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
  Finalize();
  EXPECT_EQ(mesh->GetEdgeArray(), Edges({{0, 1}}));
  Undo(mesh);
  EXPECT_EQ(mesh->GetEdgeArray().size(), 3u);
}

TEST_F(MeshDerivedTest, OptimizeStorageMergesExactlyEqualValues) {
  CMesh* mesh = NewMesh("Mesh", 3, {{0, 1, 2}});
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

TEST_F(MeshDerivedTest, AddPolygonVertexAppendsCornersToAPolygon) {
  CMesh* mesh = NewMesh("Mesh", 10, {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}});
  EXPECT_EQ(mesh->AddPolygonVertex(1, 0xFFFFFFFFu, 2), 10u);
  EXPECT_EQ(mesh->GetPolygonArray()[1].IndexArray, (std::vector<uint32_t>{5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(mesh->GetVertexIArray().size(), 12u);
  EXPECT_EQ(mesh->GetVertexIArray()[11], 0u);
  EXPECT_EQ(mesh->AddPolygonVertex(0, 1, 1), 12u);
  EXPECT_EQ(mesh->GetPolygonArray()[0].IndexArray, (std::vector<uint32_t>{0, 12, 1, 2, 3, 4}));
  EXPECT_EQ(mesh->AddPolygonVertex(0, 0xFFFFFFFFu, 0), 0xFFFFFFFFu);
  EXPECT_EQ(mesh->GetPolygonArray()[0].IndexArray.size(), 6u);
}

}  // namespace
