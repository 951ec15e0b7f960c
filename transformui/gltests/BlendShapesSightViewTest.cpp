// The blendshape sight over a view: drawn in the Spinner's sight mode only, over the focused view
// when it shows a perspective camera, as a square two thirds of the view's height, centred; a
// picture of it against a golden image.

#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "render/OpenGLRenderEngine.h"
#include "render/gltests/SceneViewFixture.h"
#include "scene/BlendShapesSight.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"

#include <QImage>

#include <cstdlib>
#include <vector>

namespace {

QString Golden(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/transformui/gltests/data/") + QLatin1String(name);
}

const RGBAi kBackground{40, 40, 48, 255};

// The scene's own layouts, its single view over the whole target with the focus; the grid is off
// so that only the sight lights pixels.
class BlendShapesSightViewGL : public SceneViewGL {
 protected:
  void SetUp() override {
    SceneViewGL::SetUp();
    _scene->CreateLayouts();
    _spinner = CSpinnerPreferences::Find();
    ASSERT_NE(_spinner, nullptr);
    _savedMode = _spinner->GetMode();
    for (size_t i = 0; i < _scene->GetCameraList().GetCount(); ++i) {
      CCameraBase* camera = _scene->GetCameraList().GetAt(i);
      SetMemberValue(camera, CCameraBase::__RenderFlags,
                     camera->GetRenderFlags() & ~uint32_t(CPomeliaView::RenderGrid));
    }
    SetMode(CBlendShapesSight::SightMode);
  }
  void TearDown() override {
    SetMode(_savedMode);
    SceneViewGL::TearDown();
  }
  void SetMode(int mode) { SetMemberValue(_spinner, CSpinnerPreferences::__Mode, int32_t(mode)); }

  // Draws the focused view, `width` x `height` pixels at the target's top left, showing camera
  // `cameraIndex`.
  QImage Draw(int width, int height, int cameraIndex = 0) {
    CPomeliaView* view = _scene->GetFocusedView();
    EXPECT_NE(view, nullptr);
    if (!view) return QImage();
    view->m_rect = QRectangle(0, 0, width - 1, height - 1);
    view->ChangeCamera(cameraIndex);
    _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
    _engine->Clear(kBackground);
    _engine->Clear();
    view->Render();
    return GrabHost();
  }

  // The rows and columns where the picture in the current Spinner mode differs from the picture in
  // the move mode (0): what the sight adds, and nothing else the view draws.
  QRect SightBounds(int width, int height, int cameraIndex = 0) {
    const int mode = _spinner->GetMode();
    const QImage shown = Draw(width, height, cameraIndex);
    SetMode(0);
    const QImage plain = Draw(width, height, cameraIndex);
    SetMode(mode);
    QRect bounds;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QColor a = shown.pixelColor(x, y);
        const QColor b = plain.pixelColor(x, y);
        if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) >
            30)
          bounds |= QRect(x, y, 1, 1);
      }
    return bounds;
  }

  CSpinnerPreferences* _spinner = nullptr;
  int _savedMode = 0;
};

TEST_F(BlendShapesSightViewGL, TheSightIsASquareTwoThirdsOfTheViewHeightCentred) {
  ASSERT_NE(_scene->GetChild(CBlendShapesSight::ClassReg()), nullptr);
  struct Case {
    int width, height;
    int side;  // written out: two thirds of the height, rounded down
  } const cases[] = {{800, 600, 400}, {300, 100, 66}, {450, 300, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const QRect lit = SightBounds(c.width, c.height);
    ASSERT_FALSE(lit.isEmpty());
    // The image's corner brackets stand 3 / 256 of its side inside the square's edges; allow two
    // pixels of filtering.
    const double inset = 2.0 * 3.0 * c.side / 256.0;
    EXPECT_NEAR(lit.width(), c.side - inset, 2.5);
    EXPECT_NEAR(lit.height(), c.side - inset, 2.5);
    EXPECT_NEAR(lit.center().x(), c.width / 2, 2);
    // The view fills the target's last rows in the grab.
    EXPECT_NEAR(lit.center().y(), Height - c.height + c.height / 2, 2);
  }
}

TEST_F(BlendShapesSightViewGL, TheSightShowsOnlyInTheSightModeThroughAPerspectiveCamera) {
  struct Case {
    const char* what;
    int mode;
    int camera;  // 0 "Perspective", 1 "Front" (orthographic)
    bool shown;
  } const cases[] = {
      {"sight mode, perspective", CBlendShapesSight::SightMode, 0, true},
      {"face drawer mode", 5, 0, false},
      {"sight mode, orthographic", CBlendShapesSight::SightMode, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMode(c.mode);
    EXPECT_EQ(!SightBounds(800, 600, c.camera).isEmpty(), c.shown);
  }
}

TEST_F(BlendShapesSightViewGL, GoldenSight) {
  EXPECT_TRUE(pomtest::MatchesGolden(Draw(800, 600), Golden("blendshapes_sight.png")));
}

}  // namespace
