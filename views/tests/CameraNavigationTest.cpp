// Navigation of the cameras of a real scene: zoom, pan and tilt of the perspective, orthographic and
// animated cameras, checked against the motion computed here with glm: the pivot a perspective zoom
// moves toward, the point that follows the cursor in a pan, the point that stays still in an
// orthographic zoom about the selection, and the bounds no zoom crosses.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/selection/Selection.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/Camera.h"
#include "scene/CameraAnimated.h"
#include "scene/CameraOrtho.h"
#include "scene/Character.h"
#include "scene/MRSKey.h"
#include "scene/Object3D.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/MatrixCompare.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using scenetest::SceneFixture;

constexpr int kWidth = 800;
constexpr int kHeight = 400;
constexpr float kAspect = float(kWidth) / float(kHeight);

// The global matrix of a camera at `eye` looking at `at`, the world Y axis up.
Mat4f LookFrom(const Vec3f& eye, const Vec3f& at) {
  return glm::inverse(glm::lookAt(eye, at, Vec3f(0.f, 1.f, 0.f)));
}

// The orthographic projection of a view `height` units high on the test view's aspect.
Mat4f OrthoProjection(float height) {
  const float w = 0.5f * height * kAspect;
  return glm::ortho(-w, w, -0.5f * height, 0.5f * height, -1000.f, 1000.f);
}

const Mat4f kPerspective = glm::perspective(glm::radians(30.f), kAspect, 1.5f, 15000.f);

// The normalised device position of `point` seen by a camera placed at `global`.
Vec2f Ndc(const Mat4f& projection, const Mat4f& global, const Vec3f& point) {
  const Vec4f clip = projection * glm::inverse(global) * Vec4f(point, 1.f);
  return Vec2f(clip) / clip.w;
}

Vec3f Axis(const Mat4f& m, int i) {
  return Vec3f(m[i]);
}

void ExpectNear(const Vec3f& actual, const Vec3f& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const Vec2f& actual, const Vec2f& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The orientation columns of `actual` equal those of `expected`.
void ExpectSameOrientation(const Mat4f& actual, const Mat4f& expected) {
  for (int i = 0; i < 3; ++i) ExpectNear(Axis(actual, i), Axis(expected, i), 1e-5f);
}

bool IsFinite(const Mat4f& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

class CameraNavigationTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _scene->CreateLayouts();
    _view = _scene->GetFocusedView();
    ASSERT_NE(_view, nullptr);
    _view->m_rect = QRectangle(0, 0, kWidth - 1, kHeight - 1);
    _perspective = static_cast<CCamera*>(_scene->GetCameraList().GetAt(0));
    _front = static_cast<CCameraOrtho*>(_scene->GetCameraList().GetAt(1));
    _right = static_cast<CCameraOrtho*>(_scene->GetCameraList().GetAt(3));
    _ball = Make<CObject3D>("Ball", _scene);
    Finalize("Build");
  }

  // The focused view shows `camera`, last drawn with `projection`.
  void Show(CCameraBase* camera, const Mat4f& projection) {
    _view->m_camera = camera;
    _view->m_projMatrix = projection;
  }
  static void Place(CCameraBase* camera, const Mat4f& global) {
    camera->SetLTM(global);
    camera->InvalidateMatrices();
  }
  // The ball at `position`, selected last; or nothing selected.
  void SelectBall(const Vec3f& position) {
    _ball->SetLTM(glm::translate(Mat4f(1.f), position));
    CSelection::SelectObject(_ball);
  }
  void DeselectAll() {
    CSelection::DeselectObject(_ball);
    CSelection::DeselectObject(_perspective);
  }
  static Mat4f Global(CCameraBase* camera) { return camera->GetCurrentGTT().matrix; }

  CPomeliaView* _view = nullptr;
  CCamera* _perspective = nullptr;
  CCameraOrtho* _front = nullptr;
  CCameraOrtho* _right = nullptr;
  CObject3D* _ball = nullptr;
};

TEST_F(CameraNavigationTest, NavigationQueriesFollowTheKindOfCamera) {
  CCameraAnimated* shot = Make<CCameraAnimated>("Shot", _scene);
  struct Case {
    CCameraBase* camera;
    bool locksOrbit, animated, wheel;
  };
  for (const Case& c : {Case{_perspective, false, false, true}, Case{_front, true, false, true},
                        Case{shot, false, true, false}}) {
    SCOPED_TRACE(c.camera->GetName().GetName().toStdString());
    EXPECT_EQ(c.camera->LocksOrbit(), c.locksOrbit);
    EXPECT_EQ(c.camera->IsAnimatedCamera(), c.animated);
    EXPECT_EQ(c.camera->RecordsCameraMoves(), c.animated);
    EXPECT_EQ(c.camera->AllowsWheelZoom(), c.wheel);
    // The names the views used before answer alike.
    EXPECT_EQ(c.camera->IsOrthographic(), c.locksOrbit);
    EXPECT_EQ(c.camera->CanZoomWithWheel(), c.wheel);
  }
}

TEST_F(CameraNavigationTest, PerspectiveZoomMovesTheEyeTowardItsPivot) {
  const Vec3f eye(120.f, 260.f, 380.f);
  const Mat4f global = LookFrom(eye, Vec3f(0.f, 40.f, 0.f));
  const float distance = 300.f;
  const Vec3f target = eye - distance * Axis(global, 2);
  struct Case {
    const char* name;
    long step;
    bool around;
    bool selectBall;
    Vec3f ball;
  };
  const Case cases[] = {
      {"wheel in", -20, false, false, {}},
      {"wheel out", 20, false, false, {}},
      {"drag in about the selection", -37, true, true, {30.f, 10.f, -20.f}},
      {"selection ignored without the flag", -37, false, true, {30.f, 10.f, -20.f}},
      // A selection within 1 unit of the eye gives no direction: the target point serves.
      {"selection at the eye", -20, true, true, eye + Vec3f(0.3f, 0.2f, 0.1f)},
      {"about nothing selected", -20, true, false, {}},
      {"nearest", LONG_MIN, false, false, {}},
      {"farthest", LONG_MAX, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(_perspective, global);
    _perspective->SetTargetDistance(distance);
    DeselectAll();
    if (c.selectBall) SelectBall(c.ball);

    _perspective->OnZoom(c.step, c.around);

    const Vec3f pivot = c.around && c.selectBall && glm::length(c.ball - eye) > 1.f ? c.ball : target;
    const double length = glm::length(pivot - eye);
    const double newLength = std::min(std::max(std::pow(0.995, -double(c.step)) * length, 1e-5), 1e6);
    const Vec3f newEye = eye + float((length - newLength) / length) * (pivot - eye);
    const Mat4f result = Global(_perspective);
    ExpectSameOrientation(result, global);
    ExpectNear(Vec3f(result[3]), newEye, 2e-3f + 2e-6f * glm::length(newEye));
    EXPECT_NEAR(_perspective->GetTargetDistance(), newLength, 1e-5 * newLength);
    // The eye stays on the near side of its pivot.
    EXPECT_GE(glm::dot(pivot - Vec3f(result[3]), pivot - eye), -1e-3f);
  }
}

TEST_F(CameraNavigationTest, WheelStepsKeepTheTargetDistanceWithinBounds) {
  const Vec3f eye(0.f, 100.f, 400.f);
  const Mat4f global = LookFrom(eye, Vec3f(0.f));
  Place(_perspective, global);
  _perspective->SetTargetDistance(400.f);
  const Vec3f target = eye - 400.f * Axis(global, 2);
  // 20 steps divide the distance by 0.995^-20, about 1.105: 400 steps reach the lower bound.
  for (int i = 0; i < 400; ++i) _perspective->OnZoom(-20, false);
  EXPECT_FLOAT_EQ(_perspective->GetTargetDistance(), 1e-5f);
  ExpectNear(Vec3f(Global(_perspective)[3]), target, 1e-3f);
  EXPECT_GE(glm::dot(target - Vec3f(Global(_perspective)[3]), Axis(global, 2) * -1.f), -1e-3f);
  for (int i = 0; i < 400; ++i) _perspective->OnZoom(20, false);
  EXPECT_LE(_perspective->GetTargetDistance(), 1e6f);
  EXPECT_TRUE(IsFinite(Global(_perspective)));
  ExpectSameOrientation(Global(_perspective), global);
}

TEST_F(CameraNavigationTest, PerspectivePanKeepsThePivotUnderTheCursor) {
  const Vec3f eye(-150.f, 220.f, 340.f);
  const Mat4f global = LookFrom(eye, Vec3f(20.f, 30.f, 0.f));
  const float distance = 250.f;
  const Vec3f target = eye - distance * Axis(global, 2);
  Show(_perspective, kPerspective);
  struct Case {
    const char* name;
    long dx, dy;
    bool around;
    CObject3D* selected;
  };
  const Case cases[] = {
      {"right", 12, 0, false, nullptr},
      {"up", 0, -25, false, nullptr},
      {"about the selection", -30, 18, true, _ball},
      // The camera cannot be its own pivot.
      {"about the camera itself", 10, 10, true, _perspective},
  };
  const Vec3f ball(40.f, 20.f, -60.f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(_perspective, global);
    _perspective->SetTargetDistance(distance);
    DeselectAll();
    _ball->SetLTM(glm::translate(Mat4f(1.f), ball));
    if (c.selected) CSelection::SelectObject(c.selected);

    _perspective->OnPan(c.dx, c.dy, c.around);

    const Vec3f pivot = c.selected == _ball ? ball : target;
    // The formula: units per pixel from the pivot's projected width of one unit along X.
    const Mat4f both = kPerspective * glm::inverse(global);
    auto ndcX = [&](const Vec3f& p) {
      const Vec4f clip = both * Vec4f(p, 1.f);
      return clip.x / clip.w;
    };
    const float s = -2.f / (std::fabs(ndcX(pivot) - ndcX(pivot + Axis(global, 0))) * kWidth);
    const Vec3f expectedEye = eye + float(c.dx) * s * Axis(global, 0) - float(c.dy) * s * Axis(global, 1);
    const Mat4f result = Global(_perspective);
    ExpectSameOrientation(result, global);
    ExpectNear(Vec3f(result[3]), expectedEye, 2e-3f);
    // What it means: the pivot moved on screen by the cursor's pixels (y downwards in pixels).
    const Vec2f moved = Ndc(kPerspective, result, pivot) - Ndc(kPerspective, global, pivot);
    ExpectNear(moved, Vec2f(2.f * c.dx / kWidth, -2.f * c.dy / kHeight), 1e-4f);
  }
}

TEST_F(CameraNavigationTest, PerspectivePanWithoutAUsableViewOrPivotLeavesTheCamera) {
  const Vec3f eye(0.f, 50.f, 300.f);
  const Mat4f global = LookFrom(eye, Vec3f(0.f));
  Place(_perspective, global);
  Show(_perspective, kPerspective);
  // A pivot in the camera's own plane projects to no finite width.
  SelectBall(eye + 50.f * Axis(global, 0));
  _perspective->OnPan(10, 10, true);
  EXPECT_TRUE(pomtest::MatricesNear(Global(_perspective), global, 1e-3f));
  // A view of no width.
  _view->m_rect = QRectangle(0, 0, -1, -1);
  _perspective->OnPan(10, 10, false);
  EXPECT_TRUE(pomtest::MatricesNear(Global(_perspective), global, 1e-3f));
}

TEST_F(CameraNavigationTest, OrthographicZoomScalesTheViewHeight) {
  const Mat4f frontAt = glm::translate(Mat4f(1.f), Vec3f(10.f, 20.f, 0.f));
  const Mat4f rightAt = glm::translate(Mat4f(1.f), Vec3f(0.f, -15.f, 35.f)) * CCameraOrtho::CameraMatrix(2);
  struct Case {
    const char* name;
    CCameraOrtho* camera;
    const Mat4f* global;
    long step;
    bool around;
  };
  const Case cases[] = {
      {"wheel in", _front, &frontAt, -20, false},
      {"wheel out", _front, &frontAt, 20, false},
      {"about the selection", _front, &frontAt, -45, true},
      {"out about the selection", _right, &rightAt, 60, true},
      {"thinnest", _front, &frontAt, LONG_MIN, false},
      {"tallest", _front, &frontAt, LONG_MAX, true},
  };
  const Vec3f ball(100.f, 50.f, -30.f);
  SelectBall(ball);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(c.camera, *c.global);
    SetMemberValue(c.camera, CCameraOrtho::__CentimetersInHeight, 500.f);
    Show(c.camera, OrthoProjection(500.f));

    c.camera->OnZoom(c.step, c.around);

    const float height =
        static_cast<float>(std::min(std::max(std::pow(0.995, -double(c.step)) * 500.0, 1e-5), 1e6));
    EXPECT_NEAR(c.camera->GetCentimetersInHeight(), height, 1e-5f * height);
    const Mat4f result = Global(c.camera);
    ExpectSameOrientation(result, *c.global);
    if (c.around) {
      // The selection keeps its place on screen.
      ExpectNear(Ndc(OrthoProjection(height), result, ball), Ndc(OrthoProjection(500.f), *c.global, ball),
                 1e-4f);
    } else {
      ExpectNear(Vec3f(result[3]), Vec3f((*c.global)[3]), 1e-4f);
    }
  }
}

TEST_F(CameraNavigationTest, OrthographicZoomKeepsAUsableHeight) {
  Show(_front, OrthoProjection(500.f));
  struct Case {
    float height;
    long step;
    float expected;
  };
  // A height of zero or below from a file becomes the smallest height; the zoom never gives one.
  for (const Case& c : {Case{0.f, -20, 1e-5f}, Case{-50.f, 0, 1e-5f}, Case{1e-5f, -20, 1e-5f},
                        Case{std::numeric_limits<float>::infinity(), 20, 1e6f}}) {
    SCOPED_TRACE(c.height);
    SetMemberValue(_front, CCameraOrtho::__CentimetersInHeight, c.height);
    _front->OnZoom(c.step, false);
    EXPECT_FLOAT_EQ(_front->GetCentimetersInHeight(), c.expected);
  }
  // A height that is not a number is left alone, and so is the camera.
  const Mat4f before = Global(_front);
  SetMemberValue(_front, CCameraOrtho::__CentimetersInHeight, std::numeric_limits<float>::quiet_NaN());
  SelectBall(Vec3f(10.f, 10.f, 0.f));
  _front->OnZoom(-20, true);
  EXPECT_TRUE(std::isnan(_front->GetCentimetersInHeight()));
  EXPECT_TRUE(pomtest::MatricesNear(Global(_front), before));
}

TEST_F(CameraNavigationTest, OrthographicPanMovesTheSceneWithTheCursor) {
  struct Case {
    const char* name;
    CCameraOrtho* camera;
    Mat4f global;
    long dx, dy;
  };
  const Case cases[] = {
      {"front", _front, glm::translate(Mat4f(1.f), Vec3f(10.f, 20.f, 0.f)), 40, -10},
      {"right", _right, glm::translate(Mat4f(1.f), Vec3f(0.f, 5.f, 12.f)) * CCameraOrtho::CameraMatrix(2),
       -15, 30},
  };
  const Vec3f point(70.f, -20.f, 45.f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(c.camera, c.global);
    SetMemberValue(c.camera, CCameraOrtho::__CentimetersInHeight, 320.f);
    Show(c.camera, OrthoProjection(320.f));

    c.camera->OnPan(c.dx, c.dy, false);

    const Mat4f result = Global(c.camera);
    ExpectSameOrientation(result, c.global);
    const Vec2f moved =
        Ndc(OrthoProjection(320.f), result, point) - Ndc(OrthoProjection(320.f), c.global, point);
    ExpectNear(moved, Vec2f(2.f * c.dx / kWidth, -2.f * c.dy / kHeight), 1e-4f);
    // The camera stays in its plane.
    EXPECT_NEAR(glm::dot(Vec3f(result[3] - c.global[3]), Axis(c.global, 2)), 0.f, 1e-4f);
  }
  // A view of no height moves nothing.
  const Mat4f before = Global(_front);
  _view->m_rect = QRectangle(0, 0, 10, -1);
  _front->OnPan(40, 40, false);
  EXPECT_TRUE(pomtest::MatricesNear(Global(_front), before));
}

TEST_F(CameraNavigationTest, UpdateLTMPlacesTheCameraWhereverItsParentIs) {
  // A camera under a moved and turned parent: the matrix asked for is a global one.
  CObject3D* rig = Make<CObject3D>("Rig", _scene);
  rig->SetLTM(glm::rotate(glm::translate(Mat4f(1.f), Vec3f(5.f, -8.f, 13.f)), 0.7f, Vec3f(0.f, 1.f, 0.f)));
  CCamera* camera = Make<CCamera>("Crane", rig);
  Mat4f wanted = LookFrom(Vec3f(40.f, 90.f, -120.f), Vec3f(10.f, 0.f, 5.f));
  camera->UpdateLTM(wanted);
  EXPECT_TRUE(pomtest::MatricesNear(Global(camera), wanted, 1e-3f));
  // A scaled matrix loses its scale; a matrix that is not finite changes nothing.
  camera->UpdateLTM(glm::scale(wanted, Vec3f(2.f, 3.f, 4.f)));
  EXPECT_TRUE(pomtest::MatricesNear(Global(camera), wanted, 1e-3f));
  wanted[3].x = std::numeric_limits<float>::quiet_NaN();
  const Mat4f before = Global(camera);
  camera->UpdateLTM(wanted);
  EXPECT_TRUE(pomtest::MatricesNear(Global(camera), before));
}

TEST_F(CameraNavigationTest, OnlyTheAnimatedCameraTiltsAndItsTiltIsUndone) {
  CCameraAnimated* shot = Make<CCameraAnimated>("Shot", _scene);
  const Mat4f global = LookFrom(Vec3f(30.f, 60.f, 200.f), Vec3f(0.f, 20.f, 0.f));
  Place(shot, global);
  Place(_perspective, global);
  Finalize("Place");

  // 100 pixels roll it by 0.5 radian about its viewing axis.
  shot->OnTilt(100);
  const Mat4f rolled = global * glm::rotate(Mat4f(1.f), 0.5f, Vec3f(0.f, 0.f, 1.f));
  EXPECT_TRUE(pomtest::MatricesNear(Global(shot), rolled, 1e-4f));
  Finalize("Tilt");
  Undo(_scene);
  EXPECT_TRUE(pomtest::MatricesNear(Global(shot), global, 1e-4f));

  _perspective->OnTilt(100);
  EXPECT_TRUE(pomtest::MatricesNear(Global(_perspective), global, 1e-4f));
  const Mat4f front = Global(_front);
  _front->OnTilt(100);
  EXPECT_TRUE(pomtest::MatricesNear(Global(_front), front));
}

// An animated camera keyed in the current layer, in the animation context: its transform is its
// keys, which navigation changes through the transform core like any keyed move.
class KeyedCameraNavigationTest : public scenetest::SceneKeysFixture {};

TEST_F(KeyedCameraNavigationTest, NavigationKeysAKeyedCameraInOneUndoStep) {
  CCharacter* crew = NewCharacter("Crew");
  CCameraAnimated* shot = Make<CCameraAnimated>("Shot", crew);
  shot->SetLTM(LookFrom(Vec3f(0.f, 80.f, 250.f), Vec3f(0.f)));
  CAnimation* take = Make<CAnimation>("Take", crew->GetAnimDummy());
  CAnimStack* layer = NewKeyedLayer(take, {0, 10, 20}, {shot});
  crew->SetCurrentAnim(take);
  take->SetCurrentStack(layer);
  _scene->SetCurrentCharacter(crew);
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
  Finalize("Build");
  ASSERT_EQ(shot->GetCurrentTransformMode(false), 6);
  const Mat4f before = shot->GetAnimTransformRender(take, 0).matrix;
  const CMRSKey key0 = TrackIn(layer, shot)->GetKeyMRS(0)->GetMRS();
  const CMRSKey key1 = TrackIn(layer, shot)->GetKeyMRS(1)->GetMRS();
  const Mat4f atTen = shot->GetAnimGTT(take, 10).matrix;

  // Without a key selection the layer's first key takes the new placement.
  const Mat4f wanted = LookFrom(Vec3f(60.f, 120.f, 180.f), Vec3f(0.f, 10.f, 0.f));
  shot->UpdateLTM(wanted);
  EXPECT_TRUE(pomtest::MatricesNear(shot->GetAnimTransformRender(take, 0).matrix, wanted, 1e-3f));
  EXPECT_FALSE(CMRSKey::IsEqual(TrackIn(layer, shot)->GetKeyMRS(0)->GetMRS(), key0));
  EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(layer, shot)->GetKeyMRS(1)->GetMRS(), key1));
  // The view matrix at a frame is that of the animation there: the new key at frame 0, the
  // unchanged one at frame 10.
  const float d = shot->GetTargetDistance();
  EXPECT_TRUE(pomtest::MatricesNear(shot->ComputeViewMatrix(false, 0),
                                    CCamera::LookAtViewMatrix(wanted, d, false), 1e-3f));
  EXPECT_TRUE(pomtest::MatricesNear(shot->ComputeViewMatrix(false, 10),
                                    CCamera::LookAtViewMatrix(atTen, d, false), 1e-3f));
  EXPECT_FALSE(pomtest::MatricesNear(atTen, wanted, 1e-1f));
  Finalize("Place");
  Undo(_scene);
  EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(layer, shot)->GetKeyMRS(0)->GetMRS(), key0));
  EXPECT_TRUE(pomtest::MatricesNear(shot->GetAnimTransformRender(take, 0).matrix, before, 1e-4f));

  // A zoom keys the moved eye and keeps the distance to the target point in step with it.
  const float distance = shot->GetTargetDistance();
  shot->OnZoom(-40, false);
  const Mat4f zoomed = shot->GetAnimTransformRender(take, 0).matrix;
  const float newDistance = shot->GetTargetDistance();
  EXPECT_NEAR(newDistance, distance * std::pow(0.995, 40.0), 1e-2f);
  ExpectNear(Vec3f(zoomed[3]), Vec3f(before[3]) - (distance - newDistance) * Axis(before, 2), 1e-2f);
  // A tilt rolls the keyed camera about its viewing axis.
  shot->OnTilt(100);
  const Mat4f rolled = zoomed * glm::rotate(Mat4f(1.f), 0.5f, Vec3f(0.f, 0.f, 1.f));
  EXPECT_TRUE(pomtest::MatricesNear(shot->GetAnimTransformRender(take, 0).matrix, rolled, 1e-3f));
  EXPECT_NEAR(shot->GetTargetDistance(), newDistance, 1e-4f);
}

}  // namespace
