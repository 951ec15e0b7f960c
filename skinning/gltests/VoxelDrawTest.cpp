// The voxel grid's debug drawing: the surface cells of a voxelised cube as white boxes, two
// triangles per face, seen at an angle, against a golden image; nothing without a grid.
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "render/OpenGLRenderEngine.h"
#include "render/gltests/RenderFixture.h"
#include "scene/Scene.h"
#include "skinning/VoxelManager.h"
#include "skinning/tests/VoxelTestSupport.h"
#include "tests/support/ScreenshotCompare.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

// Also serves as the expected value of the empty-picture check, so a change here moves both sides
// of that check, while the golden image stays as stored.
const RGBAi kBackground{40, 40, 48, 255};

// Gives each test a fresh document with a scene and one cube mesh. The voxel grid is not part of
// the fixture: it lives in the manager that VoxelManager::Get() returns.
class VoxelDrawGL : public RenderFixture {
 protected:
  static void SetUpTestSuite() {
    RenderFixture::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
  }
  void SetUp() override {
    RenderFixture::SetUp();
    _document = CFileObject::Create_();
    _document->SetUndoSuspended(true);
    CScene* scene = CScene::Create_();
    scene->SetParent(_document);
    _mesh = CMesh::Create_();
    _mesh->SetParent(scene);
    const voxeltest::QuadMesh cube = voxeltest::CubeFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1.f);
    std::vector<uint32_t> corners;
    std::vector<CPolygon> polygons;
    for (const auto& face : cube.polygons) {
      CPolygon polygon;
      for (uint32_t v : face) {
        // Polygons index the corner array, not the positions, so the number is taken before the
        // corner is added: a second four-cornered face gets 4, 5, 6, 7 whatever vertices it uses.
        polygon.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
        corners.push_back(v);
      }
      polygons.push_back(polygon);
    }
    SetMemberValue(_mesh, CMesh::__VertexArray, cube.positions);
    SetMemberValue(_mesh, CMesh::__VertexIArray, corners);
    SetMemberValue(_mesh, CMesh::__PolygonArray, polygons);
  }
  void TearDown() override {
    // A grid left in the manager would show up in the next test's picture, where the background is
    // expected.
    VoxelManager::Release();
    _document->Destroy();
    RenderFixture::TearDown();
  }
  QImage Draw() {
    _engine->Clear(kBackground);
    _engine->Clear();
    _engine->SetProjectionMatrix(
        glm::perspective(glm::radians(40.f), float(Width) / float(Height), 0.1f, 100.f));
    _engine->SetViewMatrix(glm::lookAt(Vec3f(5.f, 4.f, 6.f), Vec3f(1.f, 1.f, 0.5f), Vec3f(0.f, 1.f, 0.f)));
    VoxelManager::Get()->RenderVoxelArrayArrayArray();
    return GrabHost();
  }

  CFileObject* _document = nullptr;
  CMesh* _mesh = nullptr;
};

TEST_F(VoxelDrawGL, TheSurfaceCellsOfACubeAreDrawnAsWhiteBoxes) {
  // Drawn before any voxels are computed, and probed at the centre pixel alone.
  const QImage empty = Draw();
  EXPECT_EQ(empty.pixel(Width / 2, Height / 2), qRgb(kBackground.r, kBackground.g, kBackground.b));
  uint32_t x = 0, y = 0, z = 0;
  std::vector<Vec4f> vertices;
  // The counts and vertices handed in are not read afterwards: the picture comes from the grid
  // that the manager keeps.
  VoxelManager::Get()->ComputeVoxels(*_mesh, 100.f, x, y, z, vertices, 2000);
  const QImage image = Draw();
  EXPECT_TRUE(pomtest::MatchesGolden(
      image, QStringLiteral(POM_SOURCE_DIR "/skinning/gltests/data/voxel-cube-debug.png")));
}

}  // namespace
