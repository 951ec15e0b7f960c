// The move-rotate-scale gizmo drawn at a selected joint in a view, against golden images: the move,
// rotate and scale handles seen from two sides of the joint, a ring while it is dragged (its loop
// alone), the rotate-ball sphere; and, in the local move frame, the arrow that points at the camera
// left out.

#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/OpenGLRenderEngine.h"
#include "render/gltests/SceneViewFixture.h"
#include "scene/Camera.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "tests/support/TestHome.h"
#include "transformui/SpinnerDialog.h"
#include "views/Interface3DResource.h"
#include "views/MRSManipulator.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <memory>
#include <string>

namespace {

QString Golden(const std::string& name) {
  return QStringLiteral(POM_SOURCE_DIR "/views/gltests/data/") + QString::fromStdString(name);
}

const RGBAi kBackground{40, 40, 48, 255};

// A camera 12 units from the joint in each octant direction used here.
const Vec3f kFrontRightAbove(7.f, 6.f, 7.f);
const Vec3f kBehindLeftAbove(-7.f, 6.f, -7.f);

// Whether a pixel where `channel` (0 red, 1 green, 2 blue) clearly dominates the two others lies
// within `radius` pixels of `at`.
bool ChannelNear(const QImage& image, QPoint at, int radius, int channel) {
  for (int y = at.y() - radius; y <= at.y() + radius; ++y)
    for (int x = at.x() - radius; x <= at.x() + radius; ++x) {
      if (!image.valid(x, y)) continue;
      const QRgb c = image.pixel(x, y);
      const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
      const int a = v[(channel + 1) % 3], b = v[(channel + 2) % 3];
      if (v[channel] > 100 && v[channel] > a + 60 && v[channel] > b + 60) return true;
    }
  return false;
}

// Rig > Joint at the origin, unturned, selected; a perspective camera aimed at it. The Spinner
// preferences live in a fresh data folder, so that each test starts from their defaults.
class MRSManipulatorViewGL : public SceneViewGL {
 protected:
  void SetUp() override {
    CPreferences::Release();
    _data = std::make_unique<pomtest::EnvOverride>("XDG_DATA_HOME", pomtest::MakeTempFolder("gizmo-gl"));
    SceneViewGL::SetUp();
    _character = pomtest::MakeNamed<CCharacter>("Rig", _scene);
    _scene->SetCurrentCharacter(_character);
    _joint = pomtest::MakeNamed<CJoint>("Joint", _character);
    _camera = pomtest::MakeNamed<CCamera>("Camera", _scene);
    // Without the grid and the joints: the pictures hold the gizmo alone.
    SetMemberValue(_camera, CCameraBase::__RenderFlags, uint32_t{CCameraBase::RenderTextured});
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    CSelection::SelectObject(_joint);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
    _gizmo = CMRSManipulator::Get(_scene);
    _character->ComputeRenderGTT(Transform());
    _joint->ComputeRenderGTT(Transform(_character->GetRenderGTM(), Vec3f(1.f)));
    Aim(kFrontRightAbove);
  }

  void TearDown() override {
    // The meshes keep buffers of this test's context.
    CInterface3DResource::Release();
    SceneViewGL::TearDown();
    CPreferences::Release();
    _data.reset();
  }

  // The camera at `eye` looking at the joint, Y up.
  void Aim(const Vec3f& eye) {
    SetMemberValue(_camera, CObject3D::__LTM,
                   glm::inverse(glm::lookAt(eye, Vec3f(0.f), Vec3f(0.f, 1.f, 0.f))));
    SetMemberValue(_camera, CCameraBase::___targetDistance, glm::length(eye));
    Look(_camera);
  }

  // The Spinner in `mode` with the frame `orientation` (a SpinnerModeOptions frame bit, 0 local).
  static void SetMode(int mode, uint32_t orientation = 0) {
    CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
    ASSERT_NE(spinner, nullptr);
    // Joints are scaled in the rig only in the free transform mode.
    SetMemberValue(spinner, CSpinnerPreferences::__TransformMode,
                   int32_t(mode == CSpinnerDialog::ModeScale ? CSpinnerPreferences::TransformModeFree : 1));
    std::array<SpinnerModeOptions, CSpinnerPreferences::ModeCount> options = spinner->GetOptionsArray();
    options[static_cast<size_t>(mode)].Flags = orientation;
    SetMemberValue(spinner, CSpinnerPreferences::__OptionsArray, options);
    CSpinnerDialog::SetMRSMode(mode);
  }

  QImage Draw(CPomeliaView& view) {
    _engine->Clear(kBackground);
    _engine->Clear();
    view.Render();
    return GrabHost();
  }
  QImage Draw() { return Draw(_view); }

  std::unique_ptr<pomtest::EnvOverride> _data;
  CCharacter* _character = nullptr;
  CJoint* _joint = nullptr;
  CCamera* _camera = nullptr;
  CMRSManipulator* _gizmo = nullptr;
};

TEST_F(MRSManipulatorViewGL, EachModeSeenFromTwoSidesMatchesItsPicture) {
  const struct {
    const char* golden;
    int mode;
    Vec3f eye;
  } cases[] = {
      {"gizmo-move-front-right.png", CSpinnerDialog::ModeMove, kFrontRightAbove},
      {"gizmo-move-behind-left.png", CSpinnerDialog::ModeMove, kBehindLeftAbove},
      {"gizmo-rotate-front-right.png", CSpinnerDialog::ModeRotate, kFrontRightAbove},
      {"gizmo-rotate-behind-left.png", CSpinnerDialog::ModeRotate, kBehindLeftAbove},
      {"gizmo-scale-front-right.png", CSpinnerDialog::ModeScale, kFrontRightAbove},
      {"gizmo-scale-behind-left.png", CSpinnerDialog::ModeScale, kBehindLeftAbove},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    SetMode(c.mode);
    Aim(c.eye);
    const QImage image = Draw();
    // The X, Y and Z handles in their own red, green and blue around the joint.
    const QPoint centre = Screen(Vec3f(0.f));
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_TRUE(ChannelNear(image, centre, 120, channel)) << "channel " << channel;
    EXPECT_TRUE(pomtest::MatchesGolden(image, Golden(c.golden)));
  }
}

TEST_F(MRSManipulatorViewGL, ADraggedRingShowsItsLoopAlone) {
  SetMode(CSpinnerDialog::ModeRotate);
  const QImage idle = Draw();
  _gizmo->m_activeHandle = 0;
  _gizmo->m_dragMoveCount = 1;
  const QImage dragged = Draw();
  _gizmo->m_activeHandle = CMRSManipulator::NoHandle;
  _gizmo->m_dragMoveCount = 0;
  // The Y and Z rings, drawn while idle, are gone during the drag.
  const QPoint centre = Screen(Vec3f(0.f));
  EXPECT_TRUE(ChannelNear(idle, centre, 120, 1));
  EXPECT_FALSE(ChannelNear(dragged, centre, 200, 1));
  EXPECT_FALSE(ChannelNear(dragged, centre, 200, 2));
  EXPECT_TRUE(pomtest::MatchesGolden(dragged, Golden("gizmo-rotate-x-ring-dragged.png")));
}

// A middle press held still on the rotation gizmo shows the rotate-ball sphere, dark, once the
// long-click timer fires; turning the ball lights it. Neither state shows a ring.
TEST_F(MRSManipulatorViewGL, TheRotateBallShowsItsSphereAlone) {
  SetMode(CSpinnerDialog::ModeRotate);
  // The ball works in the scene's focused view: the whole target, through the test's camera.
  _scene->CreateLayouts();
  CPomeliaView* focused = _scene->GetFocusedView();
  ASSERT_NE(focused, nullptr);
  focused->m_rect = QRectangle(0, 0, Width - 1, Height - 1);
  focused->ChangeCamera(_camera);
  Draw(*focused);
  const QPoint centre = Screen(Vec3f(0.f));
  const struct {
    const char* golden;
    unsigned state;
  } cases[] = {
      {"gizmo-rotate-ball-long-click.png", CMRSManipulator::LongClickReached},
      {"gizmo-rotate-ball.png", CMRSManipulator::LongClickBallInUse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    ASSERT_TRUE(_gizmo->OnMButtonDown(0, centre, 4));
    _gizmo->HandleLongClick();
    if (c.state == CMRSManipulator::LongClickBallInUse) {
      ASSERT_TRUE(_gizmo->InitRotateBall(centre));
    }
    EXPECT_EQ(_gizmo->GetLongClickState(), c.state);
    const QImage ball = Draw(*focused);
    _gizmo->OnMButtonUp(0, centre, 4);
    EXPECT_EQ(_gizmo->GetLongClickState(), unsigned(CMRSManipulator::LongClickIdle));
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_FALSE(ChannelNear(ball, centre, 200, channel)) << "channel " << channel;
    EXPECT_TRUE(pomtest::MatchesGolden(ball, Golden(c.golden)));
  }
}

TEST_F(MRSManipulatorViewGL, InTheLocalMoveFrameTheArrowPointingAtTheCameraIsLeftOut) {
  // Looking down the joint's Z axis: the Z arrow, seen end on, tints the gizmo's centre blue under
  // the translucent yellow of the screen plane.
  Aim(Vec3f(0.f, 0.f, 12.f));
  const QPoint centre = Screen(Vec3f(0.f));
  const auto blueOverRed = [&](const QImage& image) {
    const QRgb c = image.pixel(centre);
    return qBlue(c) - qRed(c);
  };
  SetMode(CSpinnerDialog::ModeMove, SpinnerModeOptions::FlagWorld);
  const QImage world = Draw();
  EXPECT_GT(blueOverRed(world), 20) << "world frame: every handle is drawn";
  SetMode(CSpinnerDialog::ModeMove, 0);
  const QImage local = Draw();
  EXPECT_LT(blueOverRed(local), 0) << "local frame: the Z arrow is left out";
  // The X and Y arrows and the XY plane stay.
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_TRUE(ChannelNear(local, centre, 60, channel)) << "channel " << channel;
}

}  // namespace
