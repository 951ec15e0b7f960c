// The arrays a mesh is drawn from, built without GL, and their uploads into reused buffer names.
#include "mesh/MeshDrawCaches.h"

#include "app/selection/Selection.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "render/RecordingMeshDevice.h"
#include "scene/Material.h"
#include "tests/support/RecordingEngine.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <numeric>

namespace {

using meshtest::MeshFixture;

class MeshDrawCachesTest : public MeshFixture {
 protected:
  void TearDown() override {
    CMeshDevice::Install(nullptr);
    MeshFixture::TearDown();
  }
  static void SetMaterials(CMesh* mesh, const std::vector<uint32_t>& materialOfPolygon, size_t materials) {
    for (size_t m = 0; m < materials; ++m)
      mesh->AddMaterial(Make<CMaterial>(QStringLiteral("M%1").arg(m), mesh));
    std::vector<CPolygon> polygons = mesh->GetPolygonArray();
    for (size_t p = 0; p < polygons.size(); ++p) polygons[p].MatIndex = materialOfPolygon[p];
    SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
    Finalize();
  }
  static void Hide(CMesh* mesh, std::vector<uint32_t> hidden) {
    SetMemberValue(mesh, CMesh::__SavedSelectedVerticesToHide, hidden);
    Finalize();
  }
  static CSelection* SelectVertices(CMesh* mesh, const std::vector<size_t>& order) {
    auto* selection = CSelection::Create_();
    selection->SetParent(mesh);
    selection->SetTargetMember(&CMesh::__VertexArray);
    for (size_t v : order) {
      std::vector<bool> bits(mesh->GetVertexArray().size(), false);
      bits[v] = true;
      selection->SelectElements(bits);
    }
    Finalize();
    return selection;
  }
};

TEST_F(MeshDrawCachesTest, MaterialRunsAndTheFanOfAPentagon) {
  CMesh* mesh = NewMesh("Runs", 7, {{0, 1, 2, 3}, {1, 4, 2}, {3, 4, 5, 6}});
  SetMaterials(mesh, {0, 1, 0}, 2);
  meshdraw::RenderArrays arrays;
  meshdraw::BuildRenderArrays(*mesh, arrays);
  EXPECT_EQ(arrays.MaterialRunCounts, (std::vector<std::vector<uint32_t>>{{6, 6}, {3}}));
  EXPECT_EQ(arrays.MaterialRunStarts, (std::vector<std::vector<uint32_t>>{{0, 9}, {6}}));

  CMesh* plain = NewMesh("Plain", 5, {{0, 1, 2, 3, 4}, {0, 1}});
  meshdraw::BuildRenderArrays(*plain, arrays);
  // Without materials one list holds every triangle; the two-corner polygon gives none.
  EXPECT_EQ(arrays.MaterialRunCounts, (std::vector<std::vector<uint32_t>>{{9}}));
  EXPECT_EQ(arrays.CornerVertexIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
  // Corner ordinals count the two-corner polygon's corners too.
  EXPECT_EQ(arrays.TriangleCornerIndexFloats, (std::vector<float>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
  EXPECT_EQ(arrays.EdgeVertexCount, 2 * 5u);
  EXPECT_EQ(arrays.Positions[4], plain->GetVertexArray()[2]);
}

TEST_F(MeshDrawCachesTest, EightStrongestInfluencesRenormalised) {
  std::vector<CVertexWeightArray> weights(3);
  for (uint32_t j = 0; j < 10; ++j) weights[0].WeightArray.emplace_back(j, 0.01f * static_cast<float>(j + 1));
  weights[1].WeightArray = {{4, 0.2f}, {2, 0.5f}, {7, 0.3f}};
  weights[2].WeightArray = {{1, 0.f}, {2, 0.f}};
  meshdraw::SkinningArrays out;
  meshdraw::BuildSkinningArrays(weights, {0, 1, 0xFFFFFFFFu, 2}, out);
  const size_t n = 4;
  ASSERT_EQ(out.Weights.size(), 8 * n);
  auto slot = [&](const std::vector<float>& values, size_t e, size_t k) {
    return k < 4 ? values[4 * e + k] : values[4 * n + 4 * e + k - 4];
  };
  // Ten influences keep the eight strongest (joints 9 down to 2), summing to 1.
  float sum = 0.f;
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(slot(out.Joints, 0, k), static_cast<float>(9 - k)) << k;
    sum += slot(out.Weights, 0, k);
  }
  EXPECT_NEAR(sum, 1.f, 1e-6f);
  EXPECT_NEAR(slot(out.Weights, 0, 0), 0.10f / 0.52f, 1e-6f);
  // Three influences fill slots 0-2 strongest first; the rest stays zero.
  const float three[8] = {0.5f, 0.3f, 0.2f, 0, 0, 0, 0, 0};
  const float threeJoints[8] = {2, 7, 4, 0, 0, 0, 0, 0};
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_NEAR(slot(out.Weights, 1, k), three[k], 1e-6f) << k;
    EXPECT_EQ(slot(out.Joints, 1, k), threeJoints[k]) << k;
  }
  // No vertex, and weights summing to zero, leave the element without influence (no NaN).
  for (size_t e : {size_t{2}, size_t{3}})
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(slot(out.Weights, e, k), 0.f) << e << " " << k;
}

TEST_F(MeshDrawCachesTest, HiddenVerticesKeepFullStreamPositions) {
  // Triangle A (hidden by vertex 0) has the edge (1, 2) between two vertices that stay visible
  // through B and C, which do not share it: that edge is not drawn.
  CMesh* mesh = NewMesh("Fan", 6, {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}});
  Hide(mesh, {1, 0, 0, 0, 0, 0});
  meshdraw::BlendshapeArrays blend;
  meshdraw::BuildBlendshapeArrays(*mesh, blend);
  // The hidden triangle still advances the counter by its three corners.
  EXPECT_EQ(blend.TriangleCorners, (std::vector<float>{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(blend.Vertices.size(), 6u);

  meshdraw::RenderArrays render;
  meshdraw::BuildRenderArrays(*mesh, render);
  EXPECT_EQ(render.CornerVertexIndices.size(), 6u);
  EXPECT_EQ(render.TriangleVertexIndexFloats.size(), 9u);
  // Six edges drawn; the edge ends name exactly them among all edges.
  EXPECT_EQ(render.EdgeVertexCount, 2 * 6u);
  ASSERT_EQ(blend.EdgeEnds.size(), render.EdgeVertexCount);
  const std::vector<CEdge>& all = mesh->GetEdgeArray();
  const std::vector<uint32_t>& remap = mesh->GetVisibleVertexRemap();
  for (size_t k = 0; k < blend.EdgeEnds.size(); k += 2) {
    EXPECT_EQ(blend.EdgeEnds[k + 1], blend.EdgeEnds[k] + 1.f);
    const CEdge& edge = all[static_cast<size_t>(blend.EdgeEnds[k]) / 2];
    EXPECT_EQ(remap[edge.Vertex1], render.EdgeVertexIndices[k]);
    EXPECT_EQ(remap[edge.Vertex2], render.EdgeVertexIndices[k + 1]);
  }
}

TEST_F(MeshDrawCachesTest, SelectedPointsSkipHiddenVerticesAndMarkTheLastSelected) {
  CMesh* mesh = NewMesh("Strip", 8, {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}});
  SelectVertices(mesh, {6, 0, 2});
  Hide(mesh, {1, 0, 0, 0, 0, 0, 0, 0});
  meshdraw::SelectionArrays out;
  meshdraw::BuildSelectionArrays(*mesh, out);
  EXPECT_EQ(out.SelectedVertexIndexFloats, (std::vector<float>{0, 2, 6}));
  // Vertex 0 is hidden: listed but no point. Visible numbering: 2 -> 1, 6 -> 4.
  EXPECT_EQ(out.PointVertexIndices, (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(out.LastSelectedPoint, 0u);
  EXPECT_EQ(out.PointPositions[1], mesh->GetVertexArray()[6]);
}

// Triangles whose window bounds miss the pixels read (within a pixel's margin) are unmarked; those
// reaching them, spanning them with every corner outside, or with a corner behind the eye or not a
// number stay marked. The product below gives w = z and a window of 100 x 100 pixels: x = 50 + 50 x / z.
TEST_F(MeshDrawCachesTest, TrianglesNearThePickedPixelsAreMarked) {
  struct Case {
    const char* name;
    std::vector<Vec4f> corners;
    uint8_t marked;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto at = [](float x, float y, float z = 1.f) { return Vec4f(x, y, z, 1.f); };
  // The pixel (50, 50): its bounds with the margin run from 49 to 52.
  const Case cases[] = {
      {"over the pixel", {at(-0.1f, -0.1f), at(0.1f, -0.1f), at(0.f, 0.1f)}, 1},
      {"left", {at(-0.9f, 0.f), at(-0.8f, 0.f), at(-0.85f, 0.1f)}, 0},
      {"above", {at(0.f, 0.5f), at(0.1f, 0.5f), at(0.f, 0.6f)}, 0},
      {"within the margin", {at(0.03f, 0.f), at(0.2f, 0.f), at(0.1f, 0.1f)}, 1},
      {"past the margin", {at(0.05f, 0.f), at(0.2f, 0.f), at(0.1f, 0.1f)}, 0},
      {"spanning it from outside", {at(-0.9f, -0.9f), at(0.9f, -0.9f), at(0.f, 0.9f)}, 1},
      {"far, twice as deep", {at(-1.8f, -0.2f, 2.f), at(-1.6f, -0.2f, 2.f), at(-1.7f, 0.2f, 2.f)}, 0},
      {"a corner behind the eye", {at(0.9f, 0.9f), at(0.8f, 0.9f), at(0.9f, 0.9f, -1.f)}, 1},
      {"a corner not a number", {at(0.9f, 0.9f), at(0.8f, 0.9f), at(nan, 0.9f)}, 1},
  };
  meshdraw::RenderArrays render;
  for (const Case& c : cases)
    for (const Vec4f& corner : c.corners) {
      render.TriangleElements.push_back(static_cast<uint32_t>(render.SharedPositions.size()));
      render.SharedPositions.push_back(corner);
    }
  Mat4f product(1.f);
  product[2][3] = 1.f;
  product[3][3] = 0.f;
  const int viewport[4] = {0, 0, 100, 100};
  const int region[4] = {50, 50, 1, 1};
  std::vector<uint8_t> marks;
  meshdraw::MarkTrianglesNearRegion(render, product, viewport, region, marks);
  ASSERT_EQ(marks.size(), std::size(cases));
  for (size_t k = 0; k < marks.size(); ++k) EXPECT_EQ(marks[k], cases[k].marked) << cases[k].name;
  // The viewport's place counts: moved 40 pixels right, the pixel (50, 50) sees what lay at x = 10.
  const int moved[4] = {40, 0, 100, 100};
  meshdraw::MarkTrianglesNearRegion(render, product, moved, region, marks);
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(marks[1], 1);
}

TEST_F(MeshDrawCachesTest, UploadsReuseTheirNamesAndTheMeshQueuesThemAllWithTheVertexArray) {
  auto* device = new CRecordingMeshDevice;
  CMeshDevice::Install(device);
  CMesh* mesh = NewMesh("Quad", 4, {{0, 1, 2, 3}});
  mesh->DrawCaches().Render();
  const CMeshDrawCaches::RenderBuffers first = mesh->DrawCaches().RenderNames();
  EXPECT_NE(first.VertexArrayObject, 0u);
  EXPECT_EQ(device->RecordsOf(CRecordingMeshDevice::BufferUpload).size(), 9u);
  // A read without a change uploads nothing; a change uploads again into the same names.
  device->Clear();
  mesh->DrawCaches().Render();
  EXPECT_TRUE(device->RecordsOf(CRecordingMeshDevice::BufferUpload).empty());
  std::vector<Vec4f> moved = mesh->GetVertexArray();
  moved[0].x += 1.f;
  mesh->SetVertexArray(moved);
  Finalize();
  mesh->DrawCaches().Render();
  const std::vector<CRecordingMeshDevice::Record> uploads =
      device->RecordsOf(CRecordingMeshDevice::BufferUpload);
  ASSERT_EQ(uploads.size(), 9u);
  EXPECT_EQ(uploads[0].buffer, first.PositionBuffer);
  EXPECT_EQ(uploads[0].count, 6 * 16);
  EXPECT_EQ(mesh->DrawCaches().RenderNames().VertexArrayObject, first.VertexArrayObject);
}

TEST_F(MeshDrawCachesTest, ADestroyedMeshQueuesEveryNameItMadeTheVertexArrayToo) {
  RecordingEngineScope engine;
  auto* device = new CRecordingMeshDevice;
  CMeshDevice::Install(device);
  CMesh* mesh = CMesh::Create_();
  mesh->SetVertexArray({Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(0, 1, 0, 1)});
  CPolygon triangle;
  triangle.IndexArray = {0, 1, 2};
  SetMemberValue(mesh, CMesh::__VertexIArray, std::vector<uint32_t>{0, 1, 2});
  SetMemberValue(mesh, CMesh::__PolygonArray, std::vector<CPolygon>{triangle});
  mesh->DrawCaches().Render();
  mesh->DrawCaches().Blendshapes();
  const CMeshDrawCaches::RenderBuffers names = mesh->DrawCaches().RenderNames();
  const std::array<unsigned, 3> blend = mesh->DrawCaches().BlendshapeNames();
  mesh->Destroy();
  EXPECT_EQ(engine.engine->QueuedBuffers(),
            (std::vector<unsigned>{names.PositionBuffer, names.NormalBuffer, names.TangentBuffer,
                                   names.BinormalBuffer, names.UVBuffer, names.EdgePositionBuffer,
                                   names.SharedPositionBuffer, names.SharedElementBuffer,
                                   names.TriangleElementBuffer, blend[0], blend[1], blend[2]}));
  EXPECT_EQ(device->QueuedVertexArrays(), (std::vector<unsigned>{names.VertexArrayObject}));
}

}  // namespace
