// The cameras: where a new perspective camera stands, where the six axis cameras look, the view
// and projection matrices they hand the render engine, the animated camera's ratios, the render
// flags and their upgrade from older documents, centring, the grid and gizmo queries and the
// answers the cameras give to axis snapping.
#include "objectmodel/AccessorBase.h"
#include "render/RenderManager.h"
#include "scene/Camera.h"
#include "scene/CameraAnimated.h"
#include "scene/CameraOrtho.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/FileVersion.h"
#include "tests/support/MatrixCompare.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using scenetest::SceneFixture;

void ExpectNear(const Vec3f& actual, const Vec3f& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The normalised device coordinates of `point` through `matrix`.
Vec3f Project(const Mat4f& matrix, const Vec3f& point) {
  const Vec4f clip = matrix * Vec4f(point, 1.f);
  return Vec3f(clip) / clip.w;
}

class CameraTest : public SceneFixture {};

TEST_F(CameraTest, ANewPerspectiveCameraLooksAtTheOriginFromThirtyDegreesUp) {
  CCamera* camera = Make<CCamera>("Camera", _scene);
  const Mat4f& ltm = camera->GetLTM();
  const Vec3f position(ltm[3]);
  EXPECT_NEAR(glm::length(position), 700.f, 1e-2f);
  EXPECT_NEAR(position.y, 350.f, 1e-2f);
  // Turned 0.2 radian about Y from the Z axis.
  EXPECT_NEAR(std::atan2(position.x, position.z), 0.2f, 1e-5f);
  // It looks along its -Z axis, at the origin.
  ExpectNear(-Vec3f(ltm[2]) * 700.f + position, Vec3f(0.f), 1e-2f);
  EXPECT_FLOAT_EQ(camera->ComputeNearClipPlane(false), 3.5f);
  EXPECT_FLOAT_EQ(camera->ComputeFarClipPlane(false), 35000.f);
  EXPECT_FLOAT_EQ(camera->ComputeNearClipPlane(true), 0.02f);
  EXPECT_FLOAT_EQ(camera->ComputeFarClipPlane(true), 200.f);
  EXPECT_EQ(camera->GetRenderFlags(), 0x1038u);
  EXPECT_FALSE(camera->KeepsRatio());
  EXPECT_FLOAT_EQ(camera->GetRatio(), 16.f / 9.f);
}

TEST(CameraMatrices, EachAxisCameraLooksAsItsNameSays) {
  // CameraId: Front, Back, Right, Left, Top, Bottom; a camera looks along its own -Z axis.
  const Vec3f directions[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (int id = 0; id < 6; ++id) {
    SCOPED_TRACE(id);
    const Mat4f& m = CCameraOrtho::CameraMatrix(id);
    ExpectNear(-Vec3f(m[2]), directions[id]);
    // Orthonormal and right-handed.
    EXPECT_NEAR(glm::determinant(Mat4f(m)), 1.f, 1e-5f);
  }
  // Top and Bottom keep a horizontal X axis.
  ExpectNear(Vec3f(CCameraOrtho::CameraMatrix(4)[0]), Vec3f(1, 0, 0));
}

TEST(CameraMatrices, PerspectiveAndOrthographicProjectionsMapTheirVolumeOntoTheCube) {
  const Mat4f perspective = CCamera::PerspectiveMatrix(30.f, 2.f, 3.5f, 35000.f);
  EXPECT_NEAR(Project(perspective, Vec3f(0, 0, -3.5f)).z, -1.f, 1e-4f);
  EXPECT_NEAR(Project(perspective, Vec3f(0, 0, -35000.f)).z, 1.f, 1e-3f);
  // The top edge of the 30-degree field at distance 10, and the side edge twice as far out.
  const float top = 10.f * std::tan(glm::radians(15.f));
  EXPECT_NEAR(Project(perspective, Vec3f(0, top, -10.f)).y, 1.f, 1e-5f);
  EXPECT_NEAR(Project(perspective, Vec3f(2.f * top, 0, -10.f)).x, 1.f, 1e-5f);

  const Mat4f ortho = CCameraOrtho::OrthographicMatrix(500.f, 1.5f);
  ExpectNear(Project(ortho, Vec3f(375.f, 250.f, 0.f)), Vec3f(1.f, 1.f, 0.f));
  EXPECT_NEAR(Project(ortho, Vec3f(0, 0, -1000.f)).z, 1.f, 1e-6f);
  EXPECT_NEAR(Project(ortho, Vec3f(0, 0, 1000.f)).z, -1.f, 1e-6f);
}

TEST(CameraMatrices, LookAtViewMatrixPutsTheCameraAtTheOrigin) {
  const Mat4f global =
      CCameraOrtho::CameraMatrix(2) * Mat4f{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
  const Mat4f view = CCamera::LookAtViewMatrix(global, 100.f, false);
  ExpectNear(Vec3f(view * global[3]), Vec3f(0.f));
  ExpectNear(Vec3f(view * Vec4f(Vec3f(global[3]) - 10.f * Vec3f(global[2]), 1.f)), Vec3f(0, 0, -10.f));
  // A camera scaled by 3 keeps its frame but sees the world a third as large about itself.
  Mat4f scaled = global;
  for (int i = 0; i < 3; ++i) scaled[i] *= 3.f;
  const Mat4f scaledView = CCamera::LookAtViewMatrix(scaled, 100.f, false);
  ExpectNear(Vec3f(scaledView * Vec4f(1, 2, 3, 1)), Vec3f(view * Vec4f(1, 2, 3, 1)) / 3.f, 1e-3f);
  // The reference matrix sees from 4 units along the camera's Z axis, wherever the camera is.
  const Mat4f reference = CCamera::LookAtViewMatrix(global, 100.f, true);
  ExpectNear(Vec3f(reference * Vec4f(0, 0, 0, 1)), Vec3f(0, 0, -4.f));
}

TEST(CameraMatrices, AnimatedCameraRatios) {
  struct Case {
    int32_t index;
    bool portrait;
    float ratio;
  };
  for (const Case& c :
       {Case{0, false, 32.f / 9.f}, Case{3, false, 16.f / 9.f}, Case{3, true, 9.f / 16.f},
        Case{5, false, 4.f / 3.f}, Case{6, true, 1.f}, Case{7, false, 1.f}, Case{-1, true, 1.f}})
    EXPECT_NEAR(CCameraAnimated::RatioValue(c.index, c.portrait), c.ratio, 1e-6f) << c.index << c.portrait;
}

TEST_F(CameraTest, AnimatedCameraKeepsItsRatioAndClipPlanes) {
  CCameraAnimated* camera = Make<CCameraAnimated>("Shot", _scene);
  EXPECT_TRUE(camera->KeepsRatio());
  EXPECT_FLOAT_EQ(camera->GetRatio(), 16.f / 9.f);
  SetMemberValue(camera, CCameraAnimated::__Mode, 1);
  EXPECT_FLOAT_EQ(camera->GetRatio(), 0.5625f);
  EXPECT_FLOAT_EQ(camera->ComputeNearClipPlane(true), 15.f);
  EXPECT_FLOAT_EQ(camera->ComputeFarClipPlane(false), 30000.f);
  EXPECT_FALSE(camera->CanZoomWithWheel());
}

TEST_F(CameraTest, RenderFlagsToggleAsAGroup) {
  CCamera* camera = Make<CCamera>("Camera", _scene);
  camera->ToggleRenderFlag(CCameraBase::RenderJoints | CCameraBase::RenderHiddenBones);
  EXPECT_EQ(camera->GetRenderFlags(), 0x103Bu);
  camera->SetRenderFlag(CCameraBase::RenderJoints, false);
  // One of the two still set: the toggle clears both.
  camera->ToggleRenderFlag(CCameraBase::RenderJoints | CCameraBase::RenderHiddenBones);
  EXPECT_EQ(camera->GetRenderFlags(), 0x1038u);
}

TEST_F(CameraTest, SetupComputesTheMatricesForANonEmptyViewportOnly) {
  _scene->CreateLayouts();
  CCameraBase* front = _scene->GetCameraList().GetAt(1);
  CRenderManager* manager = CRenderManager::Get();
  manager->SetViewport({0, 0, 0, 10});
  front->Setup(true);
  EXPECT_EQ(_scene->GetRenderCamera(), nullptr);

  manager->SetViewport({10, 20, 300, 200});
  SetMemberValue(front, CCameraOrtho::__CentimetersInHeight, 100.f);
  front->Setup(true);
  EXPECT_EQ(_scene->GetRenderCamera(), front);
  // 100 units high on a 1.5 aspect: a point 75 units right and 50 up is the corner.
  const Mat4f both = front->GetProjMatrix() * front->GetViewMatrix();
  ExpectNear(Project(both, Vec3f(75.f, 50.f, 0.f)), Vec3f(1.f, 1.f, 0.f));
  // The reference matrices see 2 units high whatever the zoom.
  ExpectNear(Project(front->GetRefProjMatrix(), Vec3f(1.5f, 1.f, 0.f)), Vec3f(1.f, 1.f, 0.f));

  // A deleted camera is no longer the scene's render camera.
  front->Erase();
  Finalize("Erase");
  EXPECT_EQ(_scene->GetRenderCamera(), nullptr);
  manager->SetViewport({});
}

TEST_F(CameraTest, DefaultCamerasKnowTheirPlaceInTheList) {
  _scene->CreateLayouts();
  const auto& cameras = _scene->GetCameraList();
  ASSERT_EQ(cameras.GetCount(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(cameras.GetAt(static_cast<size_t>(i))->GetCameraId(), i - 1);
  EXPECT_FALSE(static_cast<CCameraOrtho*>(cameras.GetAt(1))->DrawGridDirectionTriangle());
  EXPECT_TRUE(static_cast<CCameraOrtho*>(cameras.GetAt(3))->DrawGridDirectionTriangle());
  // A camera of the scene outside the list joins it when its identifier is read.
  CCamera* extra = Make<CCamera>("Extra", _scene);
  EXPECT_EQ(extra->GetCameraId(), 7);
  EXPECT_EQ(cameras.GetCount(), 9u);
}

// Every element of `actual` within `tolerance` of `expected`, relative to values above 1.
void ExpectMatrixNear(const Mat4f& actual, const Mat4f& expected, float tolerance) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], tolerance * std::max(1.f, std::fabs(expected[c][r])))
          << "column " << c << " row " << r;
}

TEST(CameraMatrices, MatricesEqualTheStandardProjectionsAndLookAt) {
  EXPECT_NO_FATAL_FAILURE(ExpectMatrixNear(CCamera::PerspectiveMatrix(30.f, 1.6f, 3.5f, 35000.f),
                                           glm::perspective(glm::radians(30.f), 1.6f, 3.5f, 35000.f), 1e-6f));
  EXPECT_NO_FATAL_FAILURE(ExpectMatrixNear(CCameraOrtho::OrthographicMatrix(500.f, 1.6f),
                                           glm::ortho(-400.f, 400.f, -250.f, 250.f, -1000.f, 1000.f), 1e-6f));
  // The view matrix of an unscaled camera is the look-at of its eye toward its target point.
  const Vec3f eye(150.f, 320.f, 610.f);
  const Mat4f global = glm::inverse(glm::lookAt(eye, Vec3f(10.f, 0.f, -20.f), Vec3f(0.f, 1.f, 0.f)));
  const Vec3f target = eye - 700.f * Vec3f(global[2]);
  EXPECT_NO_FATAL_FAILURE(ExpectMatrixNear(CCamera::LookAtViewMatrix(global, 700.f, false),
                                           glm::lookAt(eye, target, Vec3f(global[1])), 1e-6f));
}

// A camera read from a document of an older version gets its display options and placement
// brought up to date.
TEST_F(CameraTest, OlderDocumentsUpgradeTheCamerasRenderFlagsAndMatrix) {
  _scene->CreateLayouts();
  CCameraBase* perspective = _scene->GetCameraList().GetAt(0);
  const Mat4f stored = glm::translate(Mat4f(1.f), Vec3f(1.f, 2.f, 3.f));
  SetMemberValue(perspective, CCameraBase::__RenderFlags, 0x6u);
  SetMemberValue(perspective, CCameraBase::___matrix, stored);
  Finalize("Old display");
  const Mat4f ltm = perspective->GetLTM();
  struct Case {
    short year, package, minor, wip;
    uint8_t renderMode;
    uint32_t flags;
    bool matrixCopied;
  } cases[] = {
      // 0x4 moves to 0x20, 0x2 to 0x4, skinning and zones join, then the textured mode.
      {19, 3, 2, 0, 0, 0x103C, true},  {19, 3, 3, 0, 1, 0x201E, true},  {19, 3, 3, 8, 2, 0x4006, true},
      {20, 1, 3, 7, 3, 0x5006, false}, {20, 3, 5, 0, 4, 0x6006, false}, {20, 3, 5, 0, 7, 0x10006, false},
      {20, 3, 5, 0, 5, 0x6, false},    {20, 3, 5, 1, 0, 0x6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "." << c.package << "." << c.minor << "." << c.wip
                                    << " mode " << int(c.renderMode));
    SetMemberValue(perspective, CCameraBase::__RenderMode, c.renderMode);
    Finalize("Mode");
    CScene* loaded = LoadBytes(pomtest::WithFileVersion(SaveBytes(), c.year, c.package, c.minor, c.wip));
    ASSERT_NE(loaded, nullptr);
    CCameraBase* camera = loaded->GetCameraList().GetAt(0);
    EXPECT_EQ(camera->GetRenderFlags(), c.flags);
    EXPECT_EQ(camera->GetLTM(), c.matrixCopied ? stored : ltm);
  }
}

TEST_F(CameraTest, OnlyCamerasOfTheScenesHierarchyJoinItsList) {
  _scene->CreateLayouts();
  const size_t count = _scene->GetCameraList().GetCount();
  // A private camera outside any document, and one in the document beside the scene: neither is
  // one of the scene's view cameras.
  CCameraOrtho* loose = CCameraOrtho::Create_();
  EXPECT_EQ(loose->GetCameraId(), -1);
  CCamera* beside = Make<CCamera>("Beside", _scene->GetParent());
  beside->GetCameraId();
  EXPECT_EQ(_scene->GetCameraList().GetCount(), count);
  // One under a character of the scene joins.
  CCamera* crane = Make<CCamera>("Crane", NewCharacter("Crew"));
  EXPECT_EQ(crane->GetCameraId(), static_cast<int>(count) - 1);
  EXPECT_EQ(_scene->GetCameraList().GetCount(), count + 1);
  loose->Destroy();
}

TEST_F(CameraTest, ReorientQuaternionAndAxisIndexFollowTheCameraZAxis) {
  CCamera* camera = Make<CCamera>("Camera", _scene);
  // Z turned onto -Y, a generic turn away from the origin, no turn.
  for (const Mat4f& placement : {glm::rotate(Mat4f(1.f), glm::radians(90.f), Vec3f(1.f, 0.f, 0.f)),
                                 glm::rotate(glm::translate(Mat4f(1.f), Vec3f(5.f, 0.f, 1.f)), 2.1f,
                                             glm::normalize(Vec3f(1.f, 2.f, -0.5f))),
                                 Mat4f(1.f)}) {
    camera->SetLTM(placement);
    Quatf q;
    camera->GetReorientQuaternion(q);
    EXPECT_NEAR(glm::length(q), 1.f, 1e-5f);
    ExpectNear(q * Vec3f(0.f, 0.f, 1.f), glm::normalize(Vec3f(placement[2])));
  }
  // Looking back along -Z: no shortest arc, the identity.
  camera->SetLTM(glm::rotate(Mat4f(1.f), glm::pi<float>(), Vec3f(0.f, 1.f, 0.f)));
  Quatf q;
  camera->GetReorientQuaternion(q);
  EXPECT_NEAR(q.w, 1.f, 1e-6f);

  // The largest absolute dot product with the unit Z axis, lengths counting; the first of equals.
  camera->SetLTM(Mat4f(1.f));
  const Vec4f x(1.f, 0.f, 0.f, 0.f), y(0.f, 3.f, 0.f, 0.f), back(0.f, 0.f, -1.f, 0.f),
      front(0.f, 0.f, 1.f, 0.f), tilted(0.f, 1.f, 0.9f, 0.f);
  EXPECT_EQ(camera->GetAxisIndex({}), -1);
  EXPECT_EQ(camera->GetAxisIndex({&y, &x, &back}), 2);
  EXPECT_EQ(camera->GetAxisIndex({&y, &back, &front}), 1);
  EXPECT_EQ(camera->GetAxisIndex({&front, &back}), 0);
  EXPECT_EQ(camera->GetAxisIndex({&x, &tilted, &back}), 2);
}

TEST_F(CameraTest, CentringBringsThePointToTheMiddleOfTheView) {
  _scene->CreateLayouts();
  CPomeliaView* view = _scene->GetFocusedView();
  ASSERT_NE(view, nullptr);
  view->m_rect = QRectangle(0, 0, 799, 399);
  const Vec4f point(40.f, -25.f, 60.f, 1.f);

  CCamera* perspective = static_cast<CCamera*>(_scene->GetCameraList().GetAt(0));
  const Mat4f before = perspective->GetCurrentGTT().matrix;
  perspective->CenterOnPoint(point, view);
  const Mat4f after = perspective->GetCurrentGTT().matrix;
  for (int i = 0; i < 3; ++i) ExpectNear(Vec3f(after[i]), Vec3f(before[i]), 1e-5f);
  // The target point, "_targetDistance" ahead, is the centred point.
  ExpectNear(Vec3f(after[3]) - perspective->GetTargetDistance() * Vec3f(after[2]), Vec3f(point), 1e-2f);

  CCameraOrtho* front = static_cast<CCameraOrtho*>(_scene->GetCameraList().GetAt(1));
  view->m_camera = front;
  view->m_projMatrix = CCameraOrtho::OrthographicMatrix(front->GetCentimetersInHeight(), 2.f);
  front->CenterOnPoint(point, view);
  front->InvalidateMatrices();
  const Vec3f centred =
      Project(view->m_projMatrix * front->ComputeViewMatrix(false, CCameraBase::CurrentFrame), Vec3f(point));
  EXPECT_NEAR(centred.x, 0.f, 1e-5f);
  EXPECT_NEAR(centred.y, 0.f, 1e-5f);
  // Without a view the orthographic camera has no rectangle to centre in.
  const Mat4f placed = front->GetLTM();
  front->CenterOnPoint(Vec4f(0.f, 0.f, 0.f, 1.f), nullptr);
  EXPECT_EQ(front->GetLTM(), placed);
}

TEST_F(CameraTest, GizmoDirectionAndGridOfEachCamera) {
  _scene->CreateLayouts();
  CCamera* perspective = static_cast<CCamera*>(_scene->GetCameraList().GetAt(0));
  perspective->InvalidateMatrices();
  const Vec3f eye(perspective->GetCurrentGTT().matrix[3]);
  Vec4f v(7.f);
  ASSERT_TRUE(perspective->GetGizmoToCamVector(glm::translate(Mat4f(1.f), Vec3f(10.f, 0.f, 0.f)), v));
  ExpectNear(Vec3f(v), glm::normalize(eye - Vec3f(10.f, 0.f, 0.f)));
  EXPECT_EQ(v.w, 0.f);
  // A gizmo at the eye gives no direction and leaves the vector.
  perspective->SetLTM(glm::translate(Mat4f(1.f), Vec3f(3.f, 4.f, 5.f)));
  perspective->InvalidateMatrices();
  v = Vec4f(7.f);
  EXPECT_FALSE(perspective->GetGizmoToCamVector(glm::translate(Mat4f(1.f), Vec3f(3.f, 4.f, 5.f)), v));
  EXPECT_EQ(v, Vec4f(7.f));

  CCameraBase* top = _scene->GetCameraList().GetAt(5);
  ASSERT_TRUE(top->GetGizmoToCamVector(Mat4f(1.f), v));
  ExpectNear(Vec3f(v), Vec3f(0.f, 1.f, 0.f));

  struct Case {
    size_t index;
    bool gridOn;
    bool result;
    bool groundOnly;
    Mat4f matrix;
  } cases[] = {
      {0, true, true, false, Mat4f(1.f)},
      {0, false, false, false, Mat4f(1.f)},
      {1, true, true, false, glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(1.f, 0.f, 0.f))},
      {4, true, true, false, glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(0.f, 0.f, 1.f))},
      {5, true, true, false, Mat4f(1.f)},
      // Without the grid the side views keep the ground's central lines, the top and bottom none.
      {3, false, true, true, Mat4f(1.f)},
      {5, false, false, false, Mat4f(1.f)},
      {6, false, false, false, Mat4f(1.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.index << " grid " << c.gridOn);
    Mat4f m(3.f);
    bool groundOnly = false;
    EXPECT_EQ(_scene->GetCameraList().GetAt(c.index)->GetGridMatrix(c.gridOn, m, groundOnly), c.result);
    EXPECT_EQ(groundOnly, c.groundOnly);
    if (c.result) {
      EXPECT_TRUE(pomtest::MatricesNear(m, c.matrix));
    }
  }
}

TEST_F(CameraTest, SnappingAnswersOfEachCamera) {
  _scene->CreateLayouts();
  CCameraBase* const perspective = _scene->GetCameraList().GetAt(0);
  const Vec4f nearest(0.f, 30.f, 0.f, 1.f);
  const Vec4f point(2.f, 31.f, -40.f, 1.f);
  // Camera index; the axes parallel to the view (bits); ComputeSnapPosition's answer and result
  // for the Y axis; MustSnap of Y alone, of X alone and of all three.
  struct Case {
    size_t index;
    unsigned parallel;
    bool snaps;
    Vec4f snapped;
    bool mustY, mustX, mustAll;
  } cases[] = {
      {0, 0, true, {0.f, 30.f, -40.f, 1.f}, true, false, true},
      {1, 4, true, {0.f, 30.f, -40.f, 1.f}, true, false, true},
      {2, 4, true, {0.f, 30.f, -40.f, 1.f}, true, false, true},
      {3, 1, false, {}, false, false, true},
      {4, 1, false, {}, false, false, true},
      {5, 2, true, {0.f, 31.f, -40.f, 1.f}, true, false, true},
      {6, 2, true, {0.f, 31.f, -40.f, 1.f}, true, false, true},
  };
  for (const Case& c : cases) {
    CCameraBase* camera = _scene->GetCameraList().GetAt(c.index);
    SCOPED_TRACE(camera->GetName().GetName().toStdString());
    unsigned parallel = 0;
    for (unsigned axis = 0; axis < 3; ++axis)
      parallel |= camera->IsAxisParallelToCameraDirection(axis) ? 1u << axis : 0u;
    EXPECT_EQ(parallel, c.parallel);
    Vec4f out(9.f);
    EXPECT_EQ(camera->ComputeSnapPosition(2, nearest, point, out), c.snaps);
    if (c.snaps) {
      EXPECT_EQ(out, c.snapped);
    }
    EXPECT_FALSE(camera->ComputeSnapPosition(0, nearest, point, out));
    EXPECT_EQ(camera->MustSnap(2), c.mustY);
    EXPECT_EQ(camera->MustSnap(1), c.mustX);
    EXPECT_EQ(camera->MustSnap(7), c.mustAll);
    Vec4f untouched = point;
    unsigned state = 99;
    if (camera != perspective) {
      EXPECT_FALSE(camera->AvoidAnyNonOriginSnap(2, 0, untouched, state));
    }
  }

  // The perspective camera decides every snap itself, onto the origin only.
  struct Avoid {
    unsigned mask;
    int axis;
    Vec4f vector;
    unsigned state;
  } avoids[] = {
      {7, 0, {0.f, 0.f, 0.f, 1.f}, 7},    {2, 0, {2.f, 31.f, -40.f, 1.f}, 0},
      {0, 2, {2.f, 31.f, -40.f, 1.f}, 0}, {2, 2, {0.f, 31.f, -40.f, 1.f}, 2},
      {1, 1, {2.f, 0.f, -40.f, 1.f}, 1},
  };
  for (const Avoid& a : avoids) {
    SCOPED_TRACE(testing::Message() << "mask " << a.mask << " axis " << a.axis);
    Vec4f vector = point;
    unsigned state = 99;
    EXPECT_TRUE(perspective->AvoidAnyNonOriginSnap(a.mask, a.axis, vector, state));
    EXPECT_EQ(vector, a.vector);
    EXPECT_EQ(state, a.state);
  }
}

}  // namespace
