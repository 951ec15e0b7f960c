// The cameras: where a new perspective camera stands, where the six axis cameras look, the view
// and projection matrices they hand the render engine, the animated camera's ratios and the
// render flags.
#include "objectmodel/AccessorBase.h"
#include "render/RenderManager.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "scene/Camera.h"
#include "scene/CameraAnimated.h"
#include "scene/CameraOrtho.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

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

}  // namespace
