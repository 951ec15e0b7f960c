// What a mesh sends to the card in its drawing passes and its pick render, read from the recording
// mesh device: draws per material run, uniforms, texture-buffer uploads.
#include "mesh/Mesh.h"

#include "blendshapes/Blendshape.h"
#include "mesh/GPUSkinningManager.h"
#include "mesh/MeshDrawCaches.h"
#include "mesh/tests/SkinnedCylinder.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "render/RecordingMeshDevice.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "render/ViewRenderer.h"
#include "scene/Character.h"
#include "scene/ElementPredicate.h"
#include "scene/Material.h"
#include "tests/support/RecordingEngine.h"

#include <gtest/gtest.h>

#include <glm/matrix.hpp>

#include <algorithm>
#include <memory>

namespace {

using Record = CRecordingMeshDevice::Record;

class MeshRenderingTest : public meshtest::SkinnedCylinderFixture {
 protected:
  void SetUp() override {
    SkinnedCylinderFixture::SetUp();
    _engine = std::make_unique<RecordingEngineScope>();
    _device = new CRecordingMeshDevice;
    CMeshDevice::Install(_device);
  }
  void TearDown() override {
    CGPUSkinningManager::Release();
    CMeshDevice::Install(nullptr);
    _engine.reset();
    CRenderManager::Get()->_renderPass = 0;
    SkinnedCylinderFixture::TearDown();
  }
  void DrawPass(CMesh* mesh, int pass) {
    CRenderManager::Get()->_renderPass = pass;
    _device->Clear();
    mesh->Render();
  }
  std::vector<Record> Draws(const char* program) const {
    std::vector<Record> out;
    for (const Record& r : _device->RecordsOf(CRecordingMeshDevice::Draw))
      if (r.program == program) out.push_back(r);
    return out;
  }
  // The last value given to a uniform in `program`.
  std::vector<float> Uniform(const char* program, const char* name) const {
    std::vector<float> value;
    for (const Record& r : _device->RecordsOf(CRecordingMeshDevice::Uniform))
      if (r.program == program && r.name == name) value = r.values;
    return value;
  }
  std::vector<Record> Uploads(int unit) const {
    std::vector<Record> out;
    for (const Record& r : _device->RecordsOf(CRecordingMeshDevice::TextureBufferUpload))
      if (r.unit == unit) out.push_back(r);
    return out;
  }
  CBlendshape* AddTarget(CMesh* mesh, const char* name) {
    auto* target = Make<CBlendshape>(name, mesh->GetBlendshapesDummy());
    SetMemberValue(target, CBlendshape::__VertexArray,
                   std::vector<Vec4f>(mesh->GetVertexArray().size(), Vec4f(0.f, 0.1f, 0.f, 0.f)));
    CRefArrayAccessor<CBlendshape> targets(mesh, CMesh::__BlendshapeTargetArray);
    targets.Insert(static_cast<uint32_t>(mesh->GetBlendshapeTargetArray().GetCount()), target);
    return target;
  }

  std::unique_ptr<RecordingEngineScope> _engine;
  CRecordingMeshDevice* _device = nullptr;
};

TEST_F(MeshRenderingTest, OneDrawPerMaterialRunAndGreyInPassOne) {
  // Alternating materials over the rings: quads of rings 0 and 2 take material 0, of 1 and 3
  // material 1: two runs each.
  for (int m = 0; m < 2; ++m) _mesh->AddMaterial(Make<CMaterial>(QStringLiteral("M%1").arg(m), _scene));
  std::vector<CPolygon> polygons = _mesh->GetPolygonArray();
  for (size_t p = 0; p < polygons.size(); ++p) polygons[p].MatIndex = (p / Segments) % 2;
  SetMemberValue(_mesh, CMesh::__PolygonArray, polygons);
  Finalize();
  DrawPass(_mesh, 0);
  const std::vector<Record> draws = Draws("GPUSkinning");
  ASSERT_EQ(draws.size(), 4u);
  // Material 0's runs, then material 1's: 8 quads of 6 vertices each.
  const int firsts[4] = {0, 96, 48, 144};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(draws[k].primitive, EPrimitive::Triangles);
    EXPECT_EQ(draws[k].first, firsts[k]);
    EXPECT_EQ(draws[k].count, 48);
  }
  EXPECT_EQ(Uniform("GPUSkinning", "isSkinned"), std::vector<float>{1.f});
  // Joint matrices reach unit 2 as 4x3 (twelve floats each) and normal matrices unit 3.
  ASSERT_FALSE(Uploads(2).empty());
  EXPECT_EQ(Uploads(2).back().values.size(), 2u * 12u);
  EXPECT_EQ(Uploads(3).back().values.size(), 2u * 12u);
  DrawPass(_mesh, 1);
  EXPECT_EQ(Uniform("GPUSkinning", "materialDiffuse"), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.f}));
}

TEST_F(MeshRenderingTest, PassesDrawTheirStreams) {
  struct Case {
    int pass;
    const char* program;
    EPrimitive primitive;
    size_t draws;
  } cases[] = {
      {3, "GPUSkinning", EPrimitive::Triangles, 0},
      {4, "GPUSkinning", EPrimitive::Triangles, 1},
      {6, "GPUSkinningWireframe", EPrimitive::Lines, 1},
      {8, "GPUSkinningWireframe", EPrimitive::Lines, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    DrawPass(_mesh, c.pass);
    const std::vector<Record> draws = Draws(c.program);
    ASSERT_EQ(draws.size(), c.draws);
    for (const Record& draw : draws) EXPECT_EQ(draw.primitive, c.primitive);
    if (c.primitive == EPrimitive::Lines && !draws.empty()) {
      // Every edge of the cylinder: 8 round each of 5 rings and 8 along each of 4 gaps.
      EXPECT_EQ(draws[0].count, 2 * (5 * 8 + 4 * 8));
      EXPECT_EQ(Uniform(c.program, "wireIntensity").front(), 1.f);
    }
  }
}

TEST_F(MeshRenderingTest, TargetOffsetsAreUploadedOncePerMeshAndGeneration) {
  AddTarget(_mesh, "Up");
  CMesh* other = NewMesh("Other", 4, {{0, 1, 2, 3}}, _character);
  AddTarget(other, "OtherUp");
  Finalize();
  DrawPass(_mesh, 0);
  EXPECT_EQ(Uploads(6).size(), 1u);
  EXPECT_EQ(Uploads(7).size(), 1u);
  EXPECT_EQ(Uniform("GPUSkinning", "numberOfBlendshapes"), std::vector<float>{1.f});
  // The same mesh again: the offsets stay on the card.
  DrawPass(_mesh, 0);
  EXPECT_TRUE(Uploads(6).empty());
  // After the other mesh's offsets, this mesh's are sent again, normals included even after a
  // wireframe draw of it.
  DrawPass(other, 0);
  EXPECT_EQ(Uploads(6).size(), 1u);
  DrawPass(_mesh, 8);
  EXPECT_EQ(Uploads(6).size(), 1u);
  DrawPass(_mesh, 0);
  EXPECT_TRUE(Uploads(6).empty());
  EXPECT_EQ(Uploads(7).size(), 1u);
}

class RejectAll : public CElementPredicate {
 public:
  bool operator()(const CObject3D*, unsigned) const override { return false; }
};

// Rejects the polygons it names.
class Reject : public CElementPredicate {
 public:
  explicit Reject(std::vector<unsigned> polygons) : _polygons(std::move(polygons)) {}
  bool operator()(const CObject3D*, unsigned polygon) const override {
    return std::find(_polygons.begin(), _polygons.end(), polygon) == _polygons.end();
  }

 private:
  std::vector<unsigned> _polygons;
};

// The pick draws each run of consecutive accepted polygons at once, by index over the shared
// vertices; the program numbers their triangles from "pickBase" and the triangle table on unit 12
// (read from "pickFirstTriangle" on), so every polygon keeps the identifier the counter gives it,
// rejected ones included.
TEST_F(MeshRenderingTest, PickDrawsRunsOfAcceptedPolygonsNumberedFromTheCounter) {
  struct Run {
    int first, count;
  };
  struct Case {
    const char* name;
    std::vector<unsigned> rejected;
    std::vector<Run> runs;  // in indices
  };
  // 32 quads of two triangles: polygon p's six indices start at 6 p.
  const Case cases[] = {
      {"all", {}, {{0, 192}}},
      {"gaps", {1, 5}, {{0, 6}, {12, 18}, {36, 156}}},
      {"ends", {0, 31}, {{6, 180}}},
  };
  std::vector<float> table;
  for (uint32_t p = 0; p < 32; ++p) table.insert(table.end(), 2, static_cast<float>(p));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned id = 5;
    _device->Clear();
    const Reject predicate(c.rejected);
    _mesh->RenderPick(id, &predicate);
    EXPECT_EQ(id, 5u + 32u);
    const std::vector<Record> draws = Draws("GPUSkinningSelection");
    std::vector<float> firstTriangles;
    for (const Record& r : _device->RecordsOf(CRecordingMeshDevice::Uniform))
      if (r.name == "pickFirstTriangle") firstTriangles.push_back(r.values.at(0));
    ASSERT_EQ(draws.size(), c.runs.size());
    // One value per draw, then 0 again.
    ASSERT_EQ(firstTriangles.size(), draws.size() + 1);
    EXPECT_EQ(firstTriangles.back(), 0.f);
    for (size_t k = 0; k < draws.size(); ++k) {
      EXPECT_TRUE(draws[k].indexed);
      EXPECT_EQ(draws[k].first, c.runs[k].first);
      EXPECT_EQ(draws[k].count, c.runs[k].count);
      EXPECT_EQ(firstTriangles[k], static_cast<float>(c.runs[k].first / 3));
    }
    EXPECT_EQ(Uniform("GPUSkinningSelection", "pickBase"), std::vector<float>{5.f});
    // Numbering is switched off again for the selection overlays that share the program.
    EXPECT_EQ(Uniform("GPUSkinningSelection", "pickPolygons"), std::vector<float>{0.f});
    const std::vector<Record> elements = _device->RecordsOf(CRecordingMeshDevice::ElementBufferBind);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].buffer, _mesh->DrawCaches().RenderNames().TriangleElementBuffer);
    // The table goes to the card once while the mesh's arrays stay the same.
    const std::vector<Record> tables = _device->RecordsOf(CRecordingMeshDevice::IntegerTextureBufferUpload);
    if (&c == &cases[0]) {
      ASSERT_EQ(tables.size(), 1u);
      EXPECT_EQ(tables[0].unit, 12);
      EXPECT_EQ(tables[0].values, table);
    } else {
      EXPECT_TRUE(tables.empty());
    }
  }
  _device->Clear();
  unsigned id = 0;
  const RejectAll none;
  _mesh->RenderPick(id, &none);
  EXPECT_EQ(id, 32u);
  EXPECT_TRUE(Draws("GPUSkinningSelection").empty());
  // Hidden vertices: only the visible polygons are numbered (hiding a vertex of ring 0 hides its
  // two quads), and the table numbers the visible list.
  std::vector<uint32_t> hide(_mesh->GetVertexArray().size(), 0);
  hide[0] = 1;
  SetMemberValue(_mesh, CMesh::__SavedSelectedVerticesToHide, hide);
  // As the hide command does: the character's counter marks its meshes' drawing data out of date.
  SetMemberValue(_character, CCharacter::__HiddenVerticesCounter, 1u);
  Finalize();
  id = 0;
  _device->Clear();
  _mesh->RenderPick(id, nullptr);
  EXPECT_EQ(id, 30u);
  const std::vector<Record> tables = _device->RecordsOf(CRecordingMeshDevice::IntegerTextureBufferUpload);
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].values.size(), 60u);
  EXPECT_EQ(tables[0].values[2 * 29], 29.f);
}

// The shared stream draws the very triangles of the drawn stream: every corner's shared vertex is
// at its render vertex's position, with hidden vertices and with corners naming no vertex.
TEST_F(MeshRenderingTest, SharedVerticesDrawTheTrianglesOfTheDrawnStream) {
  const auto sameTriangles = [](CMesh* mesh) {
    const meshdraw::RenderArrays& render = mesh->DrawCaches().Render();
    ASSERT_EQ(render.TriangleElements.size(), render.Positions.size());
    ASSERT_EQ(render.TrianglePolygons.size() * 3, render.Positions.size());
    for (size_t r = 0; r < render.Positions.size(); ++r) {
      ASSERT_LT(render.TriangleElements[r], render.SharedPositions.size());
      EXPECT_EQ(render.SharedPositions[render.TriangleElements[r]], render.Positions[r]) << r;
    }
    EXPECT_EQ(render.SharedElementFloats.size(), render.SharedPositions.size());
    EXPECT_EQ(render.SharedFullVertexFloats.size(), render.SharedPositions.size());
  };
  {
    SCOPED_TRACE("whole");
    sameTriangles(_mesh);
    // Without hidden vertices the shared stream is the vertex list.
    EXPECT_EQ(_mesh->DrawCaches().Render().SharedPositions, _mesh->GetVertexArray());
  }
  {
    SCOPED_TRACE("hidden");
    std::vector<uint32_t> hide(_mesh->GetVertexArray().size(), 0);
    hide[1] = 1;
    SetMemberValue(_mesh, CMesh::__SavedSelectedVerticesToHide, hide);
    SetMemberValue(_character, CCharacter::__HiddenVerticesCounter, 1u);
    Finalize();
    sameTriangles(_mesh);
    // Each visible vertex names its full number for the targets' offsets: vertex 0, then 2 on.
    const std::vector<float>& full = _mesh->DrawCaches().Render().SharedFullVertexFloats;
    ASSERT_EQ(full.size(), _mesh->GetVertexArray().size() - 1);
    EXPECT_EQ(full[0], 0.f);
    EXPECT_EQ(full[1], 2.f);
    EXPECT_EQ(full.back(), static_cast<float>(_mesh->GetVertexArray().size() - 1));
  }
  {
    SCOPED_TRACE("corner past the vertices");
    CMesh* broken = NewMesh("Broken", 3, {{0, 1, 2}, {0, 2, 7}});
    sameTriangles(broken);
    const meshdraw::RenderArrays& render = broken->DrawCaches().Render();
    // One more vertex at the origin takes the corner: no index runs past the stream.
    ASSERT_EQ(render.SharedPositions.size(), 4u);
    EXPECT_EQ(render.SharedPositions[3], Vec4f(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(render.TriangleElements[5], 3u);
    EXPECT_EQ(render.SharedVertexIndices[3], 0xFFFFFFFFu);
  }
}

// While the pick reads a few pixels, a mesh drawn in its rest shape draws only the triangles that
// may reach them, within the runs of accepted polygons; a skinned one draws every triangle. The
// counter gives the same identifiers either way.
TEST_F(MeshRenderingTest, PickOfAFewPixelsDrawsTheTrianglesThatReachThem) {
  // A strip of eight quads 0.2 wide from x = -0.8 on the screen, drawn in a window of 80 x 80
  // pixels: quad q covers pixels 8 + 8 q to 16 + 8 q. Its vertices are placed where the engine's
  // product sends them there.
  std::vector<std::vector<uint32_t>> quads;
  for (uint32_t q = 0; q < 8; ++q) quads.push_back({q, q + 1, 10 + q, 9 + q});
  CMesh* strip = NewMesh("Strip", 18, quads);
  const Mat4f back = glm::inverse(CRenderEngine::Get()->ComputeModelViewProjectionMatrix());
  std::vector<Vec4f> vertices;
  for (float y : {-0.1f, 0.1f})
    for (int i = 0; i <= 8; ++i) {
      const Vec4f p = back * Vec4f(-0.8f + 0.2f * static_cast<float>(i), y, 0.5f, 1.f);
      vertices.emplace_back(Vec3f(p) / p.w, 1.f);
    }
  strip->SetVertexArray(vertices);
  Finalize();
  _device->Viewport[0] = _device->Viewport[1] = 0;
  _device->Viewport[2] = _device->Viewport[3] = 80;
  struct Run {
    int firstTriangle, triangles;
  };
  struct Case {
    const char* name;
    int region[4];
    std::vector<unsigned> rejected;
    std::vector<Run> runs;
  };
  const Case cases[] = {
      {"one pixel", {37, 40, 1, 1}, {}, {{6, 2}}},
      {"its quad rejected", {37, 40, 1, 1}, {3}, {}},
      {"a block", {20, 40, 30, 1}, {}, {{2, 10}}},
      {"a block with a rejected quad", {20, 40, 30, 1}, {3}, {{2, 4}, {8, 4}}},
      {"off the strip", {40, 70, 1, 1}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CViewRenderer::SetPickRegion(c.region[0], c.region[1], c.region[2], c.region[3]);
    _device->Clear();
    unsigned id = 3;
    const Reject predicate(c.rejected);
    strip->RenderPick(id, &predicate);
    EXPECT_EQ(id, 3u + 8u);
    const std::vector<Record> draws = Draws("GPUSkinningSelection");
    ASSERT_EQ(draws.size(), c.runs.size());
    for (size_t k = 0; k < draws.size(); ++k) {
      EXPECT_EQ(draws[k].first, 3 * c.runs[k].firstTriangle);
      EXPECT_EQ(draws[k].count, 3 * c.runs[k].triangles);
    }
  }
  // The skinned cylinder is deformed on the card: all of it is drawn.
  CViewRenderer::SetPickRegion(37, 40, 1, 1);
  _device->Clear();
  unsigned id = 0;
  _mesh->RenderPick(id, nullptr);
  const std::vector<Record> draws = Draws("GPUSkinningSelection");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].count, 192);
  // Without a region every accepted triangle is drawn.
  CViewRenderer::ClearPickRegion();
  _device->Clear();
  id = 0;
  strip->RenderPick(id, nullptr);
  ASSERT_EQ(Draws("GPUSkinningSelection").size(), 1u);
  EXPECT_EQ(Draws("GPUSkinningSelection")[0].count, 48);
}

TEST_F(MeshRenderingTest, PolygonsOfOneOrTwoCornersTakeAnIdButNoTriangle) {
  CMesh* mixed = NewMesh("Mixed", 6, {{0, 1}, {0, 1, 2}, {3}, {2, 3, 4, 5}});
  unsigned id = 1;
  _device->Clear();
  mixed->RenderPick(id, nullptr);
  EXPECT_EQ(id, 5u);
  // The quad follows the triangle at once: the short polygons shift nothing, but keep their
  // numbers.
  const std::vector<Record> draws = Draws("GPUSkinningSelection");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].first, 0);
  EXPECT_EQ(draws[0].count, 9);
  EXPECT_EQ(mixed->DrawCaches().Render().TrianglePolygons, (std::vector<uint32_t>{1, 3, 3}));
}

TEST_F(MeshRenderingTest, ABlendshapePreviewNeverSkinsOnTheCard) {
  CBlendshape* target = AddTarget(_mesh, "Up");
  Finalize();
  CRenderManager::Get()->_renderPass = 0;
  _device->Clear();
  _mesh->RenderSkinnedOrNot(target->GetInfluenceArray(), 1.f, target, nullptr);
  EXPECT_EQ(Uniform("GPUSkinning", "isSkinned"), std::vector<float>{0.f});
  EXPECT_EQ(Uploads(4).back().values, std::vector<float>{1.f});
  _device->Clear();
  unsigned id = 1;
  _mesh->RenderPickForMeshOrBlendshape(id, nullptr, target->GetInfluenceArray(), true);
  EXPECT_EQ(Uniform("GPUSkinningSelection", "isSkinned"), std::vector<float>{0.f});
}

}  // namespace
