// The ground grid of a perspective view: its lines in the colour preferences' colours, the central
// lines lit while a creation drag holds an object at the origin, nothing with the grid switched off.

#include "objectmodel/AccessorBase.h"
#include "render/OpenGLRenderEngine.h"
#include "render/gltests/SceneViewFixture.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr RGBAi kBackground{0, 0, 0, 255};
constexpr RGBAi kCentral{128, 128, 128, 255};
constexpr RGBAi kLightGrey{224, 224, 224, 255};

// A 4-metre grid (five subdivisions a metre) seen by a new perspective camera.
class GridViewGL : public SceneViewGL {
 protected:
  void SetUp() override {
    SceneViewGL::SetUp();
    _camera = pomtest::MakeNamed<CCamera>("Camera", _scene);
    _probe = pomtest::MakeNamed<CObject3D>("Probe", _scene);
    Look(_camera);
  }
  void TearDown() override {
    CPomeliaView::SetCurrentlyManipulatedObject(nullptr);
    SceneViewGL::TearDown();
  }

  QImage Draw() {
    _engine->Clear(kBackground);
    _engine->Clear();
    _view.Render();
    return GrabHost();
  }
  // Whether `colour` is drawn within a pixel of the world point.
  bool DrawnNear(const Vec3f& world, const RGBAi& colour) const {
    const QPoint at = Screen(world);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (Near(ReadPixel(at.x() + dx, at.y() + dy), colour)) return true;
    return false;
  }

  CCamera* _camera = nullptr;
  CObject3D* _probe = nullptr;
};

TEST_F(GridViewGL, APerspectiveViewDrawsTheGroundGrid) {
  const QImage image = Draw();
  // The central lines cross at the origin; a metre out along X lies on an edge line, a fifth of a
  // metre on a subdivision line.
  EXPECT_TRUE(DrawnNear(Vec3f(0.f, 0.f, 50.f), kCentral));
  EXPECT_TRUE(DrawnNear(Vec3f(-150.f, 0.f, 0.f), kCentral));
  EXPECT_FALSE(DrawnNear(Vec3f(150.f, 0.f, 150.f), kCentral));
  EXPECT_TRUE(pomtest::MatchesGolden(
      image, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/ground-grid.png")));
}

TEST_F(GridViewGL, CentralLinesTurnLightGreyWhileADragHoldsAnObjectAtTheOrigin) {
  struct Case {
    const char* what;
    Vec3f position;
    RGBAi central;
  } const cases[] = {
      {"at the origin", Vec3f(0.f), kLightGrey},
      {"away from it", Vec3f(0.f, 30.f, 0.f), kCentral},
  };
  CPomeliaView::SetCurrentlyManipulatedObject(_probe);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _probe->SetRenderGTM(glm::translate(Mat4f(1.f), c.position));
    Draw();
    EXPECT_TRUE(DrawnNear(Vec3f(0.f, 0.f, 50.f), c.central));
    EXPECT_TRUE(DrawnNear(Vec3f(-150.f, 0.f, 0.f), c.central));
  }
}

TEST_F(GridViewGL, NoGridWithoutTheCamerasGridFlag) {
  _camera->SetRenderFlag(CCameraBase::RenderGrid, false);
  Draw();
  EXPECT_FALSE(DrawnNear(Vec3f(0.f, 0.f, 50.f), kCentral));
  EXPECT_FALSE(DrawnNear(Vec3f(-150.f, 0.f, 0.f), kCentral));
}

}  // namespace
