// The axis tripod in a view's lower left corner, the corner offsets it follows, and the photo
// camera's off-screen image.
#include "render/gltests/SceneViewFixture.h"

#include "app/services/AppTools.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "render/Img.h"
#include "render/OpenGLRenderEngine.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <tuple>

namespace {

// The colours of the X, Y and Z axes. Each pair differs by more than 80 in at least one channel
// (green and blue by 126 in their blue channel), so with the tolerance of 40 used below no pixel
// can count for two axes.
const RGBAi kAxisRed{244, 67, 54, 255}, kAxisGreen{0, 230, 118, 255}, kAxisBlue{3, 169, 244, 255};

// Tests pick a layout with Layout, reach its views through View, render, and then judge the pixels
// read back from the host, either by counting axis colours or against a golden picture.
class ViewTripodTest : public SceneViewGL {
 protected:
  void SetUp() override {
    SceneViewGL::SetUp();
    _scene->CreateLayouts();
  }
  // The size is passed on after the switch so that the new layout's view rectangles fit the test
  // window; call this before reading any of them.
  void Layout(CScene::ELayout layout) {
    _scene->ChangeLayout(layout, -1, -1);
    _scene->OnSize(Width, Height);
  }
  // Indexes the layout that is current at the call, so the same index means another view after the
  // next Layout.
  CPomeliaView& View(size_t index) { return (*_scene->GetLayoutViews(_scene->GetLayoutIndex()))[index]; }
  // The host's pixels of `rect` (window rows, top first).
  static QImage Grab(const QRectangle& rect) {
    QImage image(rect.Width(), rect.Height(), QImage::Format_RGBA8888);
    // Both edges belong to the rectangle, hence the inclusive loops. The window pixel at its left
    // and top lands at (0, 0) of the image.
    for (int y = rect.top; y <= rect.bottom; ++y)
      for (int x = rect.left; x <= rect.right; ++x) {
        const RGBAi p = ReadPixel(x, y);
        image.setPixelColor(x - rect.left, y - rect.top, QColor(p.r, p.g, p.b, p.a));
      }
    return image;
  }
  // How many pixels of the window's `rect` have each axis colour.
  static std::tuple<int, int, int> AxisPixels(const QRectangle& rect) {
    const QImage frame = Grab(rect);
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        const QColor c = frame.pixelColor(x, y);
        const RGBAi p{static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                      static_cast<unsigned char>(c.blue()), 255};
        // Every channel must lie within 40, which lets blended line edges count: (230, 80, 60) is
        // 14, 13 and 6 away from the red and is accepted. Alpha is not compared.
        auto near = [&](const RGBAi& a) {
          return std::abs(a.r - p.r) <= 40 && std::abs(a.g - p.g) <= 40 && std::abs(a.b - p.b) <= 40;
        };
        red += near(kAxisRed);
        green += near(kAxisGreen);
        blue += near(kAxisBlue);
      }
    return {red, green, blue};
  }
};

TEST_F(ViewTripodTest, CornerOffsetsOfTheSingleAndTheTwoViewLayouts) {
  const struct {
    CScene::ELayout layout;
    size_t view;
    int x, y;
  } cases[] = {{CScene::LayoutSingle, 0, 64, 6},
               {CScene::LayoutTwoViews, 0, 64, 6},
               {CScene::LayoutTwoViews, 1, 0, 0}};
  for (const auto& c : cases) {
    Layout(c.layout);
    // No case expects -1, so an output that ComputeOffsets leaves unwritten fails, even where 0 is
    // expected.
    int x = -1, y = -1;
    View(c.view).ComputeOffsets(x, y);
    EXPECT_EQ(x, c.x) << "layout " << c.layout << " view " << c.view;
    EXPECT_EQ(y, c.y) << "layout " << c.layout << " view " << c.view;
  }
  // The tripod's square follows the offsets, one pixel lower: 20 pixels wide, 12 pixels inside.
  Layout(CScene::LayoutTwoViews);
  const QRectangle large = View(0).m_rect, small = View(1).m_rect;
  // With offsets (64, 6) the left edge is 64 + 12 = 76 and the right 76 + 19 = 95, both inclusive.
  // The bottom is -12 + 1 + 6 = -5, as a positive y offset moves the square down, and the top is
  // -5 - 19 = -24. Offsets (0, 0) give 12, 31, -11 and -30 for the other view.
  EXPECT_EQ(View(0).TripodRect(),
            QRectangle(large.left + 76, large.bottom - 24, large.left + 95, large.bottom - 5));
  EXPECT_EQ(View(1).TripodRect(),
            QRectangle(small.left + 12, small.bottom - 30, small.left + 31, small.bottom - 11));
}

TEST_F(ViewTripodTest, TripodIsDrawnInTheCornerUnlessTheOlderDocumentsFlagIsSet) {
  Layout(CScene::LayoutSingle);
  CPomeliaView& view = View(0);
  ASSERT_NE(view.m_camera, nullptr);
  const QRectangle tripod = view.TripodRect();
  const struct {
    unsigned flags;
    bool drawn;
  } cases[] = {{0x1038u, true}, {0x0038u, true}, {0x11038u, false}};
  // The last case is the first with bit 0x10000 added, so that bit alone removes the tripod.
  // Clearing before each case keeps the axes drawn by the previous one from being counted.
  for (const auto& c : cases) {
    _engine->Clear(RGBAi{0, 0, 0, 255});
    _engine->Clear();
    SetMemberValue(view.m_camera, CCameraBase::__RenderFlags, c.flags);
    view.Render();
    const auto [red, green, blue] = AxisPixels(tripod);
    if (c.drawn) {
      // The perspective camera looks down its z axis: x and y show, z may be seen end on.
      EXPECT_GT(red, 3) << std::hex << c.flags;
      EXPECT_GT(green, 3) << std::hex << c.flags;
    } else {
      EXPECT_EQ(red + green + blue, 0) << std::hex << c.flags;
    }
    // Nothing of the tripod outside its square: the rest of the corner stays cleared.
    const QRectangle beside(tripod.right + 1, tripod.top, tripod.right + 40, tripod.bottom);
    const auto [r2, g2, b2] = AxisPixels(beside);
    EXPECT_EQ(r2 + g2 + b2, 0) << std::hex << c.flags;
  }
  const QRectangle r = tripod;
  // Drawn afresh because the last case left the camera with the flag that hides the tripod. The
  // lambda runs at once and hands over only the square's pixels.
  EXPECT_TRUE(pomtest::MatchesGolden(
      [&] {
        _engine->Clear(RGBAi{0, 0, 0, 255});
        SetMemberValue(view.m_camera, CCameraBase::__RenderFlags, 0x1038u);
        view.Render();
        return Grab(r);
      }(),
      QStringLiteral(POM_SOURCE_DIR "/render/gltests/data/view-tripod.png")));
}

TEST_F(ViewTripodTest, PhotoImageIs1024SquareFromAnSmallerWindowAndIsSavedOnRequest) {
  QString folder;
  apptools::GetAppDataTempDirectory(folder);
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("screenshot.png");
  // A file left by an earlier run would defeat the check that the first call, which does not ask
  // for saving, writes none.
  QFile::remove(path);

  CImg image;
  _scene->GetPhotoCameraImg(image, Mat4f(1.f), 10.f, false);
  EXPECT_EQ(image.GetWidth(), 1024u);
  EXPECT_EQ(image.GetHeight(), 1024u);
  EXPECT_EQ(image.GetData().size(), 1024u * 1024u * 4u);
  EXPECT_FALSE(QFile::exists(path));
  // The photo camera is given its placement back.
  CCameraBase* photo = _scene->GetPhotoView()->m_camera;
  // Copies taken before the second call, which uses another position and a distance of 3. If the
  // camera kept either, the comparisons below would fail.
  const Mat4f before = photo->GetLTM();
  const float distance = photo->GetTargetDistance();
  Mat4f moved(1.f);
  moved[3] = Vec4f(5.f, 6.f, 7.f, 1.f);
  _scene->GetPhotoCameraImg(image, moved, 3.f, true);
  EXPECT_EQ(photo->GetLTM(), before);
  EXPECT_EQ(photo->GetTargetDistance(), distance);

  ASSERT_TRUE(QFile::exists(path));
  // The saved file is examined by ImageMagick's identify, which must be on the path: if it cannot
  // start, waitForFinished returns false and the test fails. The channel names depend on its
  // release, so two spellings are accepted, the first with any text after it.
  QProcess identify;
  identify.start(QStringLiteral("identify"),
                 {QStringLiteral("-format"), QStringLiteral("%w %h %[channels]"), path});
  ASSERT_TRUE(identify.waitForFinished(30000));
  const QString described = QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
  EXPECT_TRUE(described.startsWith(QStringLiteral("1024 1024 srgba")) ||
              described == QStringLiteral("1024 1024 rgba"))
      << described.toStdString();
  QFile::remove(path);
}

TEST_F(ViewTripodTest, NoPhotoImageWithoutAMainWindow) {
  SetRenderHostProviderForTest(false);
  CImg image;
  _scene->GetPhotoCameraImg(image, Mat4f(1.f), 10.f, false);
  EXPECT_EQ(image.GetWidth(), 0u);
  // The provider setting outlasts this test, so it is put back. The check above is an EXPECT,
  // whose failure still lets this line run.
  SetRenderHostProviderForTest(true);
}

}  // namespace
