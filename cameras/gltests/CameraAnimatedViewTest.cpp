// An animated camera in a view: its body, the interface's camera mesh at a constant size whatever
// the camera's scale, in grey or white with its selection, its frustum while the properties window
// is active, nothing while a view looks through it, and the view's pick walk naming it.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/ObjectModelHooks.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderManager.h"
#include "render/gltests/SceneViewFixture.h"
#include "scene/Camera.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/ViewHitTest.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderDialog.h"
#include "ui/pages/PropertiesDialog.h"
#include "views/Interface3DResource.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <vector>

namespace {

QString Golden(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/cameras/gltests/data/") + QLatin1String(name);
}

const RGBAi kBackground{40, 40, 48, 255};

// A perspective camera 100 units in front of the origin looking at it; an animated camera at the
// origin turned to show its side, seen through it. The animated camera's picture is 4/3 like the
// view's, with clip planes at 15 and 60 so that its whole frustum shows.
class CameraAnimatedViewGL : public SceneViewGL {
 protected:
  static void SetUpTestSuite() {
    SceneViewGL::SetUpTestSuite();
    CMRSKey::BuildAdaptersList();
  }
  static void TearDownTestSuite() {
    CMRSKeyStaticsManager::Release();
    RenderFixture::TearDownTestSuite();
  }

  void SetUp() override {
    SceneViewGL::SetUp();
    _perspective = pomtest::MakeNamed<CCamera>("Perspective", _scene);
    SetMemberValue(_perspective, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 100.f)));
    SetMemberValue(_perspective, CCameraBase::___targetDistance, 100.f);
    // Without the ground grid: the pictures hold the drawn objects alone.
    SetMemberValue(_perspective, CCameraBase::__RenderFlags, 0x1038u & ~uint32_t(CCameraBase::RenderGrid));
    _shot = pomtest::MakeNamed<CCameraAnimated>("Shot", _scene);
    Place(1.f);
    SetMemberValue(_shot, CCameraAnimated::__Ratio, 5);
    SetMemberValue(_shot, CCameraAnimated::__NearClipPlane, 15.f);
    SetMemberValue(_shot, CCameraAnimated::__FarClipPlane, 60.f);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);

    Look(_perspective);
  }

  void TearDown() override {
    CloseProperties();
    // The meshes keep buffers of this test's context.
    CInterface3DResource::Release();
    SceneViewGL::TearDown();
  }

  // The animated camera turned 50 degrees about Y and tipped 10 degrees down, scaled `scale`.
  void Place(float scale) {
    const Mat4f placed = glm::rotate(Mat4f(1.f), glm::radians(50.f), Vec3f(0.f, 1.f, 0.f)) *
                         glm::rotate(Mat4f(1.f), glm::radians(-10.f), Vec3f(1.f, 0.f, 0.f)) *
                         glm::scale(Mat4f(1.f), Vec3f(scale));
    SetMemberValue(_shot, CObject3D::__LTM, placed);
  }

  void OpenProperties(bool active) {
    _host = std::make_unique<CControlHost>();
    CRenderControl* properties = CPropertiesDialog::DialogReg.CreateDialog(_host->GetRoot());
    ASSERT_NE(properties, nullptr);
    if (active) properties->SetActiveDialog();
  }
  void CloseProperties() {
    if (!_host) return;
    for (CRenderControl* child : std::vector<CRenderControl*>(_host->GetRoot()->GetChildren()))
      child->DestroyWindow();
    _host->DestroyControls();
    _host.reset();
    CDialogManager::Release();
  }

  QImage Draw() {
    CPomeliaView::ComputeRenderGTTs(_scene, Transform(), false, false);
    _engine->Clear(kBackground);
    _engine->Clear();
    _view.Render();
    return GrabHost();
  }

  // Where the middle of the body's box stands: half its depth behind the camera's eye.
  Vec3f BodyMiddle() const {
    return Vec3f(_shot->GetRenderGTM() *
                 Vec4f(0.f, 0.f, 0.375f * 15.f / ScaleOf(_shot->GetRenderGTM()), 1.f));
  }
  static float ScaleOf(const Mat4f& m) { return glm::length(Vec3f(m[0])); }

  static bool Near(const QRgb pixel, const RGBAi& colour, int tolerance = 3) {
    return std::abs(qRed(pixel) - colour.r) <= tolerance && std::abs(qGreen(pixel) - colour.g) <= tolerance &&
           std::abs(qBlue(pixel) - colour.b) <= tolerance;
  }
  // Pixels of `image` near `colour`.
  static int Count(const QImage& image, const RGBAi& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += Near(image.pixel(x, y), colour) ? 1 : 0;
    return count;
  }
  static int NotBackground(const QImage& image) {
    return image.width() * image.height() - Count(image, kBackground);
  }
  // Pixels of the host's picture within `radius` of the window point `at` (top row 0) that are not
  // the background, and of them those that are mostly red.
  static void Around(const QImage& image, const QPoint& at, int radius, int& drawn, int& red) {
    drawn = red = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
      for (int x = at.x() - radius; x <= at.x() + radius; ++x) {
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
        // The host's picture keeps OpenGL's row order, bottom row first.
        const QRgb pixel = image.pixel(x, image.height() - 1 - y);
        if (Near(pixel, kBackground)) continue;
        ++drawn;
        if (qRed(pixel) > qGreen(pixel) + 40) ++red;
      }
  }

  // The object under the window point after the view's pick walk from id 1.
  CObject3D* PickAt(const QPoint& point) {
    CPomeliaView::ComputeRenderGTTs(_scene, Transform(), false, false);
    return SceneViewGL::PickAt(point).first;
  }

  CCamera* _perspective = nullptr;
  CCameraAnimated* _shot = nullptr;
  std::unique_ptr<CControlHost> _host;
};

// Grey, then white once selected; the frustum only while the camera is the last selected object
// and the properties window is the active dialog.
TEST_F(CameraAnimatedViewGL, TheBodyShowsInTheColoursOfItsSelectionAndItsFrustumWithTheProperties) {
  const RGBAi grey{184, 184, 184, 255};
  const RGBAi white{255, 255, 255, 255};
  const QImage plain = Draw();
  EXPECT_GT(Count(plain, grey), 200);
  EXPECT_EQ(Count(plain, white), 0);
  EXPECT_TRUE(pomtest::MatchesGolden(plain, Golden("camera-animated.png")));

  Select(_shot);
  const QImage selected = Draw();
  EXPECT_EQ(Count(selected, grey), 0);
  // The same lines, only their colour changed.
  EXPECT_NEAR(Count(selected, white), Count(plain, grey), Count(plain, grey) / 20);

  // The properties window open but another dialog active, then active.
  OpenProperties(false);
  EXPECT_FALSE(_shot->ShowFrustrum());
  EXPECT_TRUE(Draw() == selected);
  CloseProperties();
  OpenProperties(true);
  EXPECT_TRUE(_shot->ShowFrustrum());
  const QImage frustum = Draw();
  EXPECT_GT(Count(frustum, white), Count(selected, white) + 200);
  EXPECT_TRUE(pomtest::MatchesGolden(frustum, Golden("camera-animated-frustum.png")));

  // Selected but not last selected: no frustum.
  ObjectModelHooks().isLastSelected = [](const CDataObject*) { return false; };
  EXPECT_FALSE(_shot->ShowFrustrum());
  EXPECT_TRUE(Draw() == selected);
}

// The body keeps its size whatever the camera's scale.
TEST_F(CameraAnimatedViewGL, TheCameraScaleDoesNotSizeTheBody) {
  const QImage unit = Draw();
  Place(3.f);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Scale"), 0);
  EXPECT_TRUE(Draw() == unit);
  Place(0.2f);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Scale"), 0);
  EXPECT_TRUE(Draw() == unit);
}

// A view looking through the camera draws nothing of it and picks nothing of it; the other views
// do.
TEST_F(CameraAnimatedViewGL, NothingOfTheCameraWhileAViewLooksThroughIt) {
  EXPECT_GT(NotBackground(Draw()), 200);

  _perspective->Setup(false);
  CPomeliaView::ComputeRenderGTTs(_scene, Transform(), false, false);
  CRenderManager::Get()->_renderPass = 0;
  _engine->Clear(kBackground);
  _engine->Clear();
  _scene->SetRenderCamera(_shot);
  _shot->Render();
  EXPECT_EQ(NotBackground(GrabHost()), 0);
  unsigned id = 7;
  _shot->RenderPick(id, nullptr);
  EXPECT_EQ(id, 7u);

  _scene->SetRenderCamera(_perspective);
  _shot->Render();
  EXPECT_GT(NotBackground(GrabHost()), 200);
  _shot->RenderPick(id, nullptr);
  EXPECT_EQ(id, 8u);
}

// A ghost is the body where the camera stands at the ghost's frame of the layer's animation, in the
// ghost's colour.
TEST_F(CameraAnimatedViewGL, AGhostShowsTheBodyWhereTheLayerPlacesTheCamera) {
  // A camera of a character, keyed 30 units to the right at frame 10 of a layer of keys at 0 and 10
  // closed at 20.
  auto* rig = pomtest::MakeNamed<CCharacter>("Rig", _scene);
  _scene->SetCurrentCharacter(rig);
  auto* keyed = pomtest::MakeNamed<CCameraAnimated>("Keyed", rig);
  const Mat4f rest = glm::translate(Mat4f(1.f), Vec3f(-20.f, 0.f, 0.f)) *
                     glm::rotate(Mat4f(1.f), glm::radians(50.f), Vec3f(0.f, 1.f, 0.f));
  rig->FindRefPose()->SetMatrix(keyed->GetControllerIndex(), rest);
  keyed->SetLTM(rest);
  auto* animation = pomtest::MakeNamed<CAnimation>("Move", rig->GetAnimDummy());
  CAnimStack* layer = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(layer, index, animation);
  ASSERT_NE(layer, nullptr);
  layer->TimeArrayResize(3);
  const int32_t times[] = {0, 10, 20};
  for (uint32_t i = 0; i < 3; ++i) layer->TimeArraySetKeyTime(i, times[i]);
  CAnimTrackMRS::Create_()->SetupAdditionalInfo(layer, keyed);
  auto* track = dynamic_cast<CAnimTrackMRS*>(keyed->GetTrack(layer));
  ASSERT_NE(track, nullptr);
  for (uint32_t k = 0; k < track->GetKeyCount(); ++k)
    track->SetValue(k, TrackTypeMRS::TranslateX, k == 1 ? 30.f : 0.f);
  rig->SetCurrentAnim(animation);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Keys"), 0);
  // Only the ghosts are drawn here: the shot stays out of the picture.
  SetMemberValue(_shot, CObject3D::__Flags, _shot->GetFlags() & ~CObject3D::FlagVisible);
  Draw();

  const RGBAi red{255, 0, 0, 255};
  const QPoint home = Screen(Vec3f(-20.f, 0.f, 0.f));
  const QPoint away = Screen(Vec3f(10.f, 0.f, 0.f));
  struct Case {
    int frame;
    QPoint shown;
    QPoint empty;
  } const cases[] = {{10, away, home}, {0, home, away}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    _engine->Clear(kBackground);
    _engine->Clear();
    _perspective->Setup(false);
    CRenderManager::Get()->_renderPass = 0;
    keyed->RenderGhost(0.5f, red, c.frame, layer);
    const QImage image = GrabHost();
    int drawn = 0, reddish = 0;
    Around(image, c.shown, 40, drawn, reddish);
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(reddish, drawn);
    Around(image, c.empty, 40, drawn, reddish);
    EXPECT_EQ(drawn, 0);
    // The body pass is left as it was.
    EXPECT_EQ(CRenderManager::Get()->_renderPass, 0);
  }
}

// The whole body is one pick: its middle is filled although the body itself is drawn as lines.
TEST_F(CameraAnimatedViewGL, ViewPickReturnsTheCamera) {
  Draw();
  const Vec3f middle = BodyMiddle();
  EXPECT_EQ(PickAt(Screen(middle)), _shot);
  EXPECT_EQ(PickAt(Screen(middle + Vec3f(0.f, 30.f, 0.f))), nullptr);
}

}  // namespace
