// The move-rotate-scale gizmo drawn at a selected joint in a view, against golden images: the move,
// rotate and scale handles seen from two sides of the joint, a ring while it is dragged (its loop
// alone), the rotate-ball sphere; in the local move frame, the arrow that points at the camera left
// out; and, read from the pick buffer, the identifiers kept for refused handles, the octant entry of
// a camera on an axis plane, and the handles of the screen frame.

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
#include "scene/ViewHitTest.h"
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
#include <map>
#include <memory>
#include <set>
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
    SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode, int32_t(mode));
  }

  QImage Draw(CPomeliaView& view) {
    _engine->Clear(kBackground);
    _engine->Clear();
    view.Render();
    return GrabHost();
  }
  QImage Draw() { return Draw(_view); }

  // The gizmo's element under each pixel of a square of `half` pixels round the joint after one
  // hover pick walk (-1: none), and the walk's list.
  std::map<std::pair<int, int>, int> PickMap(int half, PickList* walked = nullptr) {
    const QPoint centre = Screen(Vec3f(0.f));
    // The hover's pick walk: the classes flagged pickable, the gizmo among them.
    _engine->Clear(RGBAi{0, 0, 0, 0});
    _engine->Clear();
    _engine->EnableBlend(false);
    _engine->EnableDepthTest(true);
    _engine->EnableDepthWrite(true);
    _engine->EnableCull(true);
    PickList picks;
    unsigned next = 1;
    _view.ViewPick(picks, next, true, nullptr, nullptr);
    if (walked) *walked = picks;
    std::map<std::pair<int, int>, int> elements;
    for (int y = centre.y() - half; y <= centre.y() + half; ++y)
      for (int x = centre.x() - half; x <= centre.x() + half; ++x) {
        const RGBAi pixel = ReadPixel(x, y);
        const uint8_t bytes[4] = {pixel.r, pixel.g, pixel.b, pixel.a};
        std::pair<CObject3D*, unsigned> picked(nullptr, 0);
        const bool hit =
            viewhit::DecodePickId(picks, viewhit::IdFromPixel(bytes), picked) && picked.first == _gizmo;
        elements[{x, y}] = hit ? int(picked.second) : -1;
      }
    return elements;
  }
  static std::set<int> ElementsOf(const std::map<std::pair<int, int>, int>& map) {
    std::set<int> elements;
    for (const auto& entry : map)
      if (entry.second >= 0) elements.insert(entry.second);
    return elements;
  }
  // The identifiers the gizmo's entry of a pick walk spans.
  unsigned GizmoIdSpan(const PickList& walked) const {
    unsigned previousEnd = 1;
    for (const auto& entry : walked) {
      if (entry.first == _gizmo) return entry.second - previousEnd;
      previousEnd = entry.second;
    }
    return 0;
  }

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

// Refused handles are neither drawn nor picked, and keep their identifiers: the handles after them
// decode as themselves, and the gizmo spans as many identifiers as with every handle allowed.
TEST_F(MRSManipulatorViewGL, RefusedHandlesLeaveGapsInThePickIdentifiers) {
  // Looking 9 degrees off the joint's Z axis: in the local frame the Z arrow (2) and the nearly
  // edge-on YZ and XZ planes (3, 4) are refused; the XY plane (5) and the screen plane (6) keep
  // their numbers. The world frame allows them all, and the Z arrow shows.
  const float a = glm::radians(9.f);
  Aim(12.f * Vec3f(std::sin(a), 0.f, std::cos(a)));
  SetMode(CSpinnerDialog::ModeMove, 0);
  PickList walked;
  EXPECT_EQ(ElementsOf(PickMap(120, &walked)), (std::set<int>{0, 1, 5, 6}));
  EXPECT_EQ(GizmoIdSpan(walked), 7u) << "move: six handles and the screen plane";
  SetMode(CSpinnerDialog::ModeMove, SpinnerModeOptions::FlagWorld);
  const std::set<int> world = ElementsOf(PickMap(120, &walked));
  for (int element : {0, 1, 2, 5, 6}) EXPECT_EQ(world.count(element), 1u) << "element " << element;
  EXPECT_EQ(GizmoIdSpan(walked), 7u);
}

// The rings are half loops turned toward the camera's octant. A camera exactly on an axis plane
// counts as on that axis's negative side: its rings are those of a camera just below the plane,
// not just above it.
TEST_F(MRSManipulatorViewGL, ACameraOnAnAxisPlaneUsesTheNegativeSideEntry) {
  SetMode(CSpinnerDialog::ModeRotate);
  const auto ringsFrom = [&](float z) {
    // The eye's position is set exactly: z = 0 must stay 0, not a rounding of a look-at inverse.
    Mat4f global = glm::inverse(glm::lookAt(Vec3f(7.f, 6.f, z), Vec3f(0.f), Vec3f(0.f, 1.f, 0.f)));
    global[3] = Vec4f(7.f, 6.f, z, 1.f);
    SetMemberValue(_camera, CObject3D::__LTM, global);
    Look(_camera);
    std::map<std::pair<int, int>, int> map = PickMap(120);
    // The rings alone: the ball (4) and the screen ring (3) do not turn with the octant.
    for (auto& entry : map)
      if (entry.second > 2) entry.second = -1;
    return map;
  };
  const auto differing = [](const std::map<std::pair<int, int>, int>& a,
                            const std::map<std::pair<int, int>, int>& b) {
    int count = 0;
    for (const auto& entry : a) count += entry.second != b.at(entry.first) ? 1 : 0;
    return count;
  };
  const auto onPlane = ringsFrom(0.f);
  const auto below = ringsFrom(-0.01f);
  const auto above = ringsFrom(0.01f);
  ASSERT_FALSE(ElementsOf(onPlane).empty());
  // Moving the eye by a hundredth of a unit shifts the rings by less than a pixel; flipping the
  // octant swaps the halves of the X and Y rings.
  EXPECT_LT(differing(onPlane, below), 40);
  EXPECT_GT(differing(onPlane, above), 200);
}

// In the screen frame the move handles follow the screen, whatever the camera: the X handle
// reaches right of the joint and the Y handle above it.
TEST_F(MRSManipulatorViewGL, InTheScreenFrameTheMoveHandlesFollowTheScreen) {
  const QPoint centre = Screen(Vec3f(0.f));
  for (const Vec3f& eye : {kFrontRightAbove, kBehindLeftAbove}) {
    SCOPED_TRACE(eye.x);
    Aim(eye);
    SetMode(CSpinnerDialog::ModeMove, SpinnerModeOptions::FlagScreen);
    const std::map<std::pair<int, int>, int> map = PickMap(120);
    // The mean offset from the joint of the pixels of each arrow.
    Vec2f sum[2] = {Vec2f(0.f), Vec2f(0.f)};
    int count[2] = {0, 0};
    for (const auto& entry : map)
      if (entry.second == 0 || entry.second == 1) {
        sum[entry.second] +=
            Vec2f(float(entry.first.first - centre.x()), float(entry.first.second - centre.y()));
        ++count[entry.second];
      }
    ASSERT_GT(count[0], 0);
    ASSERT_GT(count[1], 0);
    const Vec2f x = sum[0] / float(count[0]), y = sum[1] / float(count[1]);
    EXPECT_GT(x.x, 10.f);
    EXPECT_LT(std::fabs(x.y), 0.25f * x.x);
    EXPECT_LT(y.y, -10.f) << "up on screen is toward smaller rows";
    EXPECT_LT(std::fabs(y.x), 0.25f * -y.y);
  }
}

}  // namespace
