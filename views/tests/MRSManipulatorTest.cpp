// The move-rotate-scale gizmo without a window: its octant tables, the handles it allows for a view
// direction, the rounding of discrete drags, the uniform-scale amount, and the object itself (one per
// scene, never saved, its long-click states, a press that fails giving the views' capture back, the
// rate of a ring dragged edge on in a perspective and an orthographic view).

#include "views/MRSManipulator.h"

#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Camera.h"
#include "scene/CameraOrtho.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/QuatMath.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/TestHome.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/HostInput.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace {

// A matrix written as the images of the x, y and z axes, as "x>-z y>y z>x".
Mat4f Parse(const std::string& images) {
  Mat4f m(1.f);
  size_t at = 0;
  while (at < images.size()) {
    const int from = images[at] - 'x';
    const bool negative = images[at + 2] == '-';
    const int to = images[at + (negative ? 3 : 2)] - 'x';
    m[from] = Vec4f(0.f);
    m[from][to] = negative ? -1.f : 1.f;
    at += negative ? 5 : 4;
  }
  return m;
}

bool SameMatrix(const Mat4f& a, const Mat4f& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::fabs(a[c][r] - b[c][r]) > 1e-7f) return false;
  return true;
}

TEST(MRSManipulatorTables, RingAndBallMatricesTurnTheModelTowardTheCameraOctant) {
  // Per octant: the X, Y and Z ring and the rotate ball, as images of the axes.
  const struct {
    const char *x, *y, *z, *ball;
  } table[8] = {
      {"", "", "", ""},
      {"y>-z z>y ", "x>-z z>x ", "z>-z ", "x>-z z>x "},
      {"y>z z>-y ", "y>-y ", "x>-y y>x ", "y>z z>-y "},
      {"y>-y z>-z ", "x>-z y>-y z>x ", "x>-y y>x z>-z ", "y>-y z>-z "},
      {"x>-x ", "x>z z>-x ", "x>y y>-x ", "x>z z>-x "},
      {"x>-x y>-z z>y ", "x>-x z>-z ", "x>y y>-x z>-z ", "x>-x z>-z "},
      {"x>-x y>z z>-y ", "x>z y>-y z>-x ", "x>-x y>-y ", "x>-y y>z z>-x "},
      {"x>-x y>-y z>-z ", "x>-x y>-y z>-z ", "x>-x y>-y z>-z ", "x>-x y>-z z>-y "},
  };
  for (int o = 0; o < 8; ++o) {
    SCOPED_TRACE("octant " + std::to_string(o));
    EXPECT_TRUE(
        SameMatrix(CMRSManipulator::_sXYZAxisRotationValuesForEachEighthOfSphere[3 * o], Parse(table[o].x)));
    EXPECT_TRUE(SameMatrix(CMRSManipulator::_sXYZAxisRotationValuesForEachEighthOfSphere[3 * o + 1],
                           Parse(table[o].y)));
    EXPECT_TRUE(SameMatrix(CMRSManipulator::_sXYZAxisRotationValuesForEachEighthOfSphere[3 * o + 2],
                           Parse(table[o].z)));
    const Mat4f& ball = CMRSManipulator::_sRotateBallValuesForEachEighthOfSphere[o];
    EXPECT_TRUE(SameMatrix(ball, Parse(table[o].ball)));
    EXPECT_NEAR(glm::determinant(ball), 1.f, 1e-6f) << "a proper rotation";
    // The model's octant (+, +, +) lands in the camera's.
    const Vec4f corner = ball * Vec4f(1.f, 1.f, 1.f, 0.f);
    const bool sides[3] = {corner.x > 0.f, corner.y > 0.f, corner.z > 0.f};
    EXPECT_EQ(CMRSManipulator::Octant(sides), o);
  }
  // A camera on an axis plane: a coordinate of 0 is not positive, the negative side's entry serves.
  const bool onXYPlane[3] = {true, true, false};
  EXPECT_EQ(CMRSManipulator::Octant(onXYPlane), 1);
}

TEST(MRSManipulatorAllowedAxes, LocalHandlesFacingTheViewAreLeftOut) {
  const std::array<bool, 4> all{true, true, true, true};
  // A view direction `degreesFromZ` from the Z axis, leaning equally toward X and Y.
  auto viewAt = [](float degreesFromZ) {
    const float a = glm::radians(degreesFromZ);
    return Vec4f(std::sin(a) * 0.70710677f, std::sin(a) * 0.70710677f, std::cos(a), 0.f);
  };
  const struct {
    const char* name;
    int mode;
    float viewDegreesFromZ;
    std::array<bool, 4> canTransform;
    std::vector<bool> expected;
  } cases[] = {
      // Move: X, Y, Z, then the planes YZ, XZ, XY.
      {"move, looking down Z at 9 degrees: Z and the planes holding it go",
       0,
       9.f,
       all,
       {true, true, false, false, false, true}},
      {"move, 11 degrees from Z: Z stays, YZ and XZ still edge on",
       0,
       11.f,
       all,
       {true, true, true, false, false, true}},
      {"move, along the diagonal: every handle", 0, 54.7356f, all, {true, true, true, true, true, true}},
      {"move, looking 80.1 degrees from Z: the XY plane is edge on",
       0,
       80.1f,
       all,
       {true, true, true, true, true, false}},
      {"move, looking 79.9 degrees from Z", 0, 79.9f, all, {true, true, true, true, true, true}},
      {"move, Y refused by the Spinner: YZ and XY go with it",
       0,
       54.7356f,
       {true, false, true, true},
       {true, false, true, false, true, false}},
      {"scale: the uniform handle always", 2, 0.f, all, {true, true, false, true}},
      {"rotation: the Spinner's answers alone",
       1,
       0.f,
       {true, false, true, false},
       {true, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        CMRSManipulator::ComputeAllowedAxes(Mat4f(1.f), viewAt(c.viewDegreesFromZ), c.mode, c.canTransform),
        c.expected);
  }
}

TEST(MRSManipulatorDrags, DiscreteStepsRoundHalvesAwayFromZero) {
  const float step = 45.f * 0.017453292f;
  const struct {
    float degrees, expectedDegrees;
  } rotations[] = {{30.f, 45.f}, {20.f, 0.f}, {-30.f, -45.f}, {22.5f, 45.f}, {-22.5f, -45.f}, {100.f, 90.f}};
  for (const auto& r : rotations) {
    SCOPED_TRACE(r.degrees);
    EXPECT_NEAR(CMRSManipulator::SnapToStep(glm::radians(r.degrees), step), glm::radians(r.expectedDegrees),
                1e-5f);
  }
  EXPECT_FLOAT_EQ(CMRSManipulator::SnapToStep(1.3f, 0.f), 1.3f) << "a zero step leaves the value";
  EXPECT_FLOAT_EQ(CMRSManipulator::SnapToStep(1.26f, 0.5f), 1.5f);
}

TEST(MRSManipulatorDrags, UniformScaleFollowsTheScreenDiagonal) {
  const Vec4f diagonal(0.70710677f, -0.70710677f, 0.f, 0.f);
  const float worldScale = 2.5f;
  // A fifth of the view width to the right: the factor 1 + 20 x 0.2 x 0.70710677.
  const float right =
      CMRSManipulator::UniformScaleTerm(QPoint(100, 100), QPoint(200, 100), 500, 400, diagonal, worldScale);
  EXPECT_NEAR(right / worldScale + 1.f, 1.f + 20.f * 0.2f * 0.70710677f, 1e-5f);
  EXPECT_NEAR(right / worldScale + 1.f, 3.83f, 0.005f);
  // Upward grows too; down and left shrink.
  EXPECT_GT(CMRSManipulator::UniformScaleTerm(QPoint(100, 100), QPoint(100, 20), 500, 400, diagonal, 1.f),
            0.f);
  EXPECT_LT(CMRSManipulator::UniformScaleTerm(QPoint(100, 100), QPoint(40, 160), 500, 400, diagonal, 1.f),
            0.f);
}

class MRSManipulatorTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _joint = Joint("Root", _character, Vec3f(0.f, 5.f, 0.f));
    _scene->SetCurrentCharacter(_character);
    Finalize("Rig");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
  }
  void TearDown() override {
    CHostInput::SetCaptureObject(nullptr);
    CDialogManager::Release();
    SceneKeysFixture::TearDown();
  }
  void SelectJoint() {
    CSelection::SelectObject(_joint);
    Finalize("Select");
  }

  CCharacter* _character = nullptr;
  CJoint* _joint = nullptr;
};

TEST_F(MRSManipulatorTest, OneGizmoPerSceneThatIsNeverSavedAndStaysVisible) {
  EXPECT_EQ(CMRSManipulator::GetOrNot(_scene), nullptr);
  CMRSManipulator* gizmo = CMRSManipulator::Get(_scene);
  ASSERT_NE(gizmo, nullptr);
  EXPECT_EQ(CMRSManipulator::Get(_scene), gizmo);
  EXPECT_EQ(gizmo->GetParent(), _scene);
  EXPECT_EQ(gizmo->GetName(), CAtom("MRSManipulator"));
  EXPECT_TRUE(gizmo->DataObjectRegVirtual()->HasAnyFlag(CDataObjectRegBase::FlagNotStored));
  EXPECT_FALSE(gizmo->CanSelect());
  gizmo->ModifyFlags(0, CObject3D::FlagVisible);
  EXPECT_TRUE(gizmo->GetFlags() & CObject3D::FlagVisible);
  // The saved document holds no gizmo: loading it gives none until the first frame makes one.
  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(CMRSManipulator::GetOrNot(loaded), nullptr);
}

TEST_F(MRSManipulatorTest, AllowedWithALastSelectedObjectAndHoverFollowsThePick) {
  CMRSManipulator* gizmo = CMRSManipulator::Get(_scene);
  EXPECT_FALSE(gizmo->ManipIsAllowed()) << "nothing selected";
  SelectJoint();
  EXPECT_TRUE(gizmo->ManipIsAllowed());
  EXPECT_TRUE(gizmo->SetHoveredHandle(0));
  EXPECT_FALSE(gizmo->SetHoveredHandle(0)) << "no change";
  gizmo->m_spinnerHover = true;
  EXPECT_TRUE(gizmo->SetHoveredHandle(CMRSManipulator::NoHandle));
  EXPECT_FALSE(gizmo->m_spinnerHover) << "cleared with the hover";
}

TEST_F(MRSManipulatorTest, APaintToolDimsTheGizmoUntilAHandleIsHoveredOrGrabbed) {
  CPreferences::Release();
  const pomtest::EnvOverride data("XDG_DATA_HOME", pomtest::MakeTempFolder("gizmo-dim"));
  CMRSManipulator* gizmo = CMRSManipulator::Get(_scene);
  EXPECT_FALSE(gizmo->IsDimmed()) << "no paint tool";
  ASSERT_NE(CSkinWorkshopPreferences::Find(), nullptr);
  SetMemberValue(CSkinWorkshopPreferences::Find(), CSkinWorkshopPreferences::__PaintTool,
                 uint8_t(CSkinWorkshopPreferences::PaintToolWeights));
  EXPECT_TRUE(gizmo->IsDimmed());
  gizmo->SetHoveredHandle(0);
  EXPECT_FALSE(gizmo->IsDimmed()) << "a hovered handle lights the gizmo";
  EXPECT_TRUE(gizmo->IsHighlighted(0));
  gizmo->SetHoveredHandle(CMRSManipulator::NoHandle);
  gizmo->m_activeHandle = 1;
  EXPECT_FALSE(gizmo->IsDimmed()) << "a grabbed handle";
  gizmo->m_activeHandle = CMRSManipulator::NoHandle;
  gizmo->m_spinnerHover = true;
  EXPECT_FALSE(gizmo->IsDimmed()) << "the Spinner pad's hover";
  gizmo->m_spinnerHover = false;
  SetMemberValue(CSkinWorkshopPreferences::Find(), CSkinWorkshopPreferences::__PaintTool,
                 uint8_t(CSkinWorkshopPreferences::PaintToolNone));
  EXPECT_FALSE(gizmo->IsDimmed());
  CPreferences::Release();
}

TEST_F(MRSManipulatorTest, LongClickReachedOnlyFromAWaitingMiddlePress) {
  CMRSManipulator* gizmo = CMRSManipulator::Get(_scene);
  gizmo->HandleLongClick();
  EXPECT_EQ(gizmo->GetLongClickState(), unsigned(CMRSManipulator::LongClickIdle));
  gizmo->DropRotateBall();
  EXPECT_EQ(gizmo->GetLongClickState(), unsigned(CMRSManipulator::LongClickIdle));
}

TEST_F(MRSManipulatorTest, AFailedPressGivesTheCaptureBackAtOnce) {
  CMRSManipulator* gizmo = CMRSManipulator::Get(_scene);
  // No selection.
  EXPECT_FALSE(gizmo->OnLButtonDown(1, QPoint(10, 10), 0));
  EXPECT_EQ(CHostInput::GetCaptureObject(), nullptr);
  EXPECT_EQ(gizmo->GetActiveHandle(), unsigned(CMRSManipulator::NoHandle));
  // A selection, but no view to cast the mouse ray through.
  SelectJoint();
  EXPECT_FALSE(gizmo->OnManipDown(CMRSManipulator::DragAxis, QPoint(10, 10), 0));
  EXPECT_EQ(CHostInput::GetCaptureObject(), nullptr);
  EXPECT_EQ(gizmo->GetDragKind(), CMRSManipulator::DragNone);
  // A release with no drag is not the gizmo's.
  EXPECT_FALSE(gizmo->OnLButtonUp(0, QPoint(10, 10), 0));
}

// A ring seen exactly edge on (the mouse ray runs in its plane) is dragged along its tangent line on
// screen and turns one radian per 100 pixels, whatever the camera: for a perspective camera the view
// height is measured in world units at the gizmo's depth, as an orthographic camera's height is.
TEST_F(MRSManipulatorTest, AnEdgeOnRingTurnsOneRadianPer100PixelsInEveryCamera) {
  // The rotation in the joint's own frame, continuous, from preferences of the test's own.
  CPreferences::Release();
  const pomtest::EnvOverride data("XDG_DATA_HOME", pomtest::MakeTempFolder("gizmo-edge-on"));
  CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  ASSERT_NE(spinner, nullptr);
  std::array<SpinnerModeOptions, CSpinnerPreferences::ModeCount> options = spinner->GetOptionsArray();
  options[CSpinnerDialog::ModeRotate].Flags = 0;
  SetMemberValue(spinner, CSpinnerPreferences::__OptionsArray, options);
  SetMemberValue(spinner, CSpinnerPreferences::__RotateDiscrete, false);
  SetMemberValue(spinner, CSpinnerPreferences::__ComboMoveRotateMode, false);
  _scene->CreateLayouts();
  CPomeliaView* view = _scene->GetFocusedView();
  ASSERT_NE(view, nullptr);
  // An odd width puts the middle of column 400 on the view's centre line.
  view->m_rect = QRectangle(0, 0, 800, 400);
  const float aspect = 801.f / 401.f;
  auto* perspective = static_cast<CCamera*>(_scene->GetCameraList().GetAt(0));
  auto* front = static_cast<CCameraOrtho*>(_scene->GetCameraList().GetAt(1));
  SetMemberValue(front, CCameraOrtho::__CentimetersInHeight, 20.f);
  const Vec3f joint(0.f, 5.f, 0.f);
  const struct {
    const char* name;
    CCameraBase* camera;
    Vec3f eye;
    Mat4f projection;
  } cases[] = {
      // The eye lies in the X ring's plane x = 0, 20 units away: the centre column sees it edge on.
      {"perspective", perspective, Vec3f(0.f, 8.f, 20.f),
       glm::perspective(glm::radians(30.f), aspect, 1.5f, 15000.f)},
      {"front", front, Vec3f(0.f, 5.f, 100.f),
       glm::ortho(-10.f * aspect, 10.f * aspect, -10.f, 10.f, -1000.f, 1000.f)},
  };
  SelectJoint();
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                 int32_t(CSpinnerDialog::ModeRotate));
  CMRSManipulator* gizmo = CMRSManipulator::Get(_scene);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.camera->SetLTM(glm::inverse(glm::lookAt(c.eye, joint, Vec3f(0.f, 1.f, 0.f))));
    c.camera->InvalidateMatrices();
    view->m_camera = c.camera;
    view->m_projMatrix = c.projection;
    // The gizmo stands at the joint's drawing position and the camera's view follows its place, as
    // after a frame.
    CPomeliaView::ComputeRenderGTTs(_scene, Transform(), false, false);
    c.camera->UpdateViewMatrix();
    const QPoint press(400, 150);
    ASSERT_TRUE(gizmo->OnLButtonDown(0, press, 0));
    for (int dy = 10; dy <= 40; dy += 10) gizmo->OnMouseMove(0, press - QPoint(0, dy), 0);
    gizmo->OnLButtonUp(0, press - QPoint(0, 40), 0);
    // 40 pixels along the ring: 0.4 radian about X.
    const Quatf turn = GetQuatFromMatrix(_joint->GetCurrentGTT().matrix);
    EXPECT_NEAR(2.f * std::acos(std::min(1.f, std::fabs(turn.w))), 0.4f, 2e-3f);
    EXPECT_NEAR(std::fabs(turn.x), std::sin(0.2f), 2e-3f);
    // One undo step, which puts the joint back for the next camera.
    CUndoRedoManager::Get()->Undo(_scene->GetFileRoot());
    EXPECT_NEAR(GetQuatFromMatrix(_joint->GetCurrentGTT().matrix).w, 1.f, 1e-6f);
  }
  CPreferences::Release();
}

}  // namespace
