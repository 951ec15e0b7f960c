// Reference frames of the gizmo and the Spinner computed from a source frame and a working view:
// axes by option, the side the camera sees each axis from, screen axes, the camera-facing frame and
// the world size of a fixed screen step.

#include "views/ManipulatorFrames.h"

#include "tests/support/MatrixCompare.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace {

using manipulatorframes::ComputeRefFrame;
using manipulatorframes::RefFrameOutputs;
using manipulatorframes::WorkingViewCamera;

constexpr float kQuarterTurn = 1.5707963f;

// A perspective camera at `eye` looking at `target`, Y up, in a view as wide as the client area.
WorkingViewCamera PerspectiveCamera(const Vec3f& eye, const Vec3f& target = Vec3f(0.f)) {
  WorkingViewCamera camera;
  camera.projection = glm::perspective(glm::radians(30.f), 16.f / 9.f, 1.f, 100000.f);
  camera.viewMatrix = glm::lookAt(eye, target, Vec3f(0.f, 1.f, 0.f));
  camera.cameraGTM = glm::inverse(camera.viewMatrix);
  camera.viewWidth = camera.clientWidth = 1920;
  return camera;
}

// An object frame: a quarter turn about Z, scaled by 3, at (5, 6, 7).
Mat4f ScaledTurnedFrame() {
  Mat4f frame = glm::rotate(Mat4f(1.f), kQuarterTurn, Vec3f(0.f, 0.f, 1.f));
  frame = glm::scale(frame, Vec3f(3.f));
  frame[3] = Vec4f(5.f, 6.f, 7.f, 1.f);
  return frame;
}

TEST(ManipulatorFramesTest, OptionsChooseWorldUnitOrGivenAxes) {
  const Mat4f source = ScaledTurnedFrame();
  Mat4f unitAxes = glm::rotate(Mat4f(1.f), kQuarterTurn, Vec3f(0.f, 0.f, 1.f));
  unitAxes[3] = source[3];
  Mat4f worldAxes(1.f);
  worldAxes[3] = source[3];
  struct Case {
    const char* name;
    unsigned options;
    Mat4f expected;
  };
  const Case cases[] = {
      {"object axes made unit", 0, unitAxes},
      {"world axes", manipulatorframes::OptionWorldAxes, worldAxes},
      {"world axes win over screen axes",
       manipulatorframes::OptionWorldAxes | manipulatorframes::OptionScreenAxes, worldAxes},
      {"screen axes keep the frame when no facing is asked", manipulatorframes::OptionScreenAxes, source},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat4f frame = source;
    float factor = 0.f;
    ComputeRefFrame(frame, c.options, PerspectiveCamera(Vec3f(0.f, 0.f, 100.f)), factor, RefFrameOutputs{}, 0,
                    0);
    EXPECT_TRUE(pomtest::MatricesNear(frame, c.expected));
  }
}

TEST(ManipulatorFramesTest, ScreenToWorldFactorGrowsWithDistanceAndViewNarrowness) {
  Mat4f frame(1.f);
  float nearFactor = 0.f;
  float farFactor = 0.f;
  ComputeRefFrame(frame, 0, PerspectiveCamera(Vec3f(0.f, 0.f, 200.f)), nearFactor, RefFrameOutputs{}, 0, 0);
  ComputeRefFrame(frame, 0, PerspectiveCamera(Vec3f(0.f, 0.f, 400.f)), farFactor, RefFrameOutputs{}, 0, 0);
  ASSERT_GT(nearFactor, 0.f);
  EXPECT_NEAR(farFactor / nearFactor, 2.f, 1e-4f);
  // One sixteenth of the width of a 30-degree view at distance 200.
  const float halfWidth = 200.f * std::tan(glm::radians(15.f)) * 16.f / 9.f;
  EXPECT_NEAR(nearFactor, halfWidth / 8.f, 1e-3f * halfWidth);

  // A view half as wide as the client area doubles the world size of the same screen step.
  WorkingViewCamera half = PerspectiveCamera(Vec3f(0.f, 0.f, 200.f));
  half.viewWidth = 960;
  float halfFactor = 0.f;
  ComputeRefFrame(frame, 0, half, halfFactor, RefFrameOutputs{}, 0, 0);
  EXPECT_NEAR(halfFactor / nearFactor, 2.f, 1e-4f);
}

TEST(ManipulatorFramesTest, CameraSideTellsWhereTheCameraLiesAlongEachAxis) {
  struct Case {
    const char* name;
    Vec3f eye;
    bool sides[3];
  };
  const Case cases[] = {
      {"behind along X", Vec3f(-100.f, 20.f, 30.f), {false, true, true}},
      {"in front along X", Vec3f(100.f, -20.f, 30.f), {true, false, true}},
      {"below along Z", Vec3f(10.f, 20.f, -30.f), {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat4f frame(1.f);
    float factor = 0.f;
    bool sides[3] = {!c.sides[0], !c.sides[1], !c.sides[2]};
    RefFrameOutputs outputs;
    outputs.cameraSide = sides;
    ComputeRefFrame(frame, 0, PerspectiveCamera(c.eye, Vec3f(0.f)), factor, outputs, 0, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sides[i], c.sides[i]) << "axis " << i;
  }
  // The side is read in the frame's axes: for a frame turned a quarter about Z (its X axis is world
  // +Y, its Y axis world -X) a camera at world (100, -30, 50) lies on the negative X and Y sides.
  Mat4f turned = glm::rotate(Mat4f(1.f), kQuarterTurn, Vec3f(0.f, 0.f, 1.f));
  float factor = 0.f;
  bool sides[3] = {false, false, false};
  RefFrameOutputs outputs;
  outputs.cameraSide = sides;
  ComputeRefFrame(turned, 0, PerspectiveCamera(Vec3f(100.f, -30.f, 50.f)), factor, outputs, 0, 0);
  EXPECT_FALSE(sides[0]);
  EXPECT_FALSE(sides[1]);
  EXPECT_TRUE(sides[2]);
}

TEST(ManipulatorFramesTest, ScreenAxesAreTheProjectedUnitSteps) {
  const WorkingViewCamera camera = PerspectiveCamera(Vec3f(0.f, 0.f, 100.f));
  Mat4f frame = ScaledTurnedFrame();
  frame[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  Mat4f axes(0.f);
  float factor = 0.f;
  RefFrameOutputs outputs;
  outputs.screenAxes = &axes;
  ComputeRefFrame(frame, manipulatorframes::OptionScreenAxes, camera, factor, outputs, 0, 0);
  // The origin is at the centre of the screen; the frame's X axis (world +Y) goes up and its Y
  // axis (world -X) goes left, one unit each whatever the frame's scale; Z points at the camera.
  EXPECT_NEAR(axes[3].x, 0.f, 1e-6f);
  EXPECT_NEAR(axes[3].y, 0.f, 1e-6f);
  EXPECT_FLOAT_EQ(axes[3].w, 1.f);
  const Vec4f up = camera.projection * camera.viewMatrix * Vec4f(0.f, 1.f, 0.f, 1.f);
  EXPECT_NEAR(axes[0].y, up.y / up.w, 1e-5f);
  EXPECT_NEAR(axes[0].x, 0.f, 1e-5f);
  EXPECT_NEAR(axes[1].x, -up.y / up.w * 9.f / 16.f, 1e-5f);
  EXPECT_NEAR(axes[2].x, 0.f, 1e-5f);
  EXPECT_NEAR(axes[2].y, 0.f, 1e-5f);
}

// An orthographic camera on the +X side looking at the origin: its right vector is world -Z.
WorkingViewCamera SideCamera() {
  WorkingViewCamera camera;
  camera.projection = glm::ortho(-50.f, 50.f, -30.f, 30.f, 1.f, 1000.f);
  camera.viewMatrix = glm::lookAt(Vec3f(100.f, 0.f, 0.f), Vec3f(0.f), Vec3f(0.f, 1.f, 0.f));
  camera.cameraGTM = glm::inverse(camera.viewMatrix);
  camera.viewWidth = camera.clientWidth = 800;
  return camera;
}

TEST(ManipulatorFramesTest, FacingFrameTurnsWithTheCamera) {
  Mat4f cameraAxes = SideCamera().cameraGTM;
  cameraAxes[3] = Vec4f(1.f, 2.f, 3.f, 1.f);
  Mat4f source(1.f);
  source[3] = cameraAxes[3];

  // Asked for separately, the facing frame has the camera's axes at the frame's position, and the
  // frame keeps its own axes.
  Mat4f frame = source;
  Mat4f facing(0.f);
  Mat4f inverse(0.f);
  float factor = 0.f;
  RefFrameOutputs outputs;
  outputs.facing = &facing;
  outputs.inverseViewProjection = &inverse;
  const WorkingViewCamera camera = SideCamera();
  ComputeRefFrame(frame, 0, camera, factor, outputs, 0, 0);
  EXPECT_TRUE(pomtest::MatricesNear(facing, cameraAxes));
  EXPECT_TRUE(pomtest::MatricesNear(frame, source));
  EXPECT_TRUE(pomtest::MatricesNear(inverse * camera.projection * camera.viewMatrix, Mat4f(1.f)));

  // Screen orientation, and the Spinner's rotate modes of the rotate gizmo (mode 3), turn the frame
  // itself to the camera and leave the facing output alone.
  struct Case {
    const char* name;
    unsigned options;
    unsigned mode;
    int spinnerMode;
    bool frameFaces;
  };
  const Case cases[] = {
      {"screen axes", manipulatorframes::OptionScreenAxes, 0, 0, true},
      {"rotate gizmo, Spinner rotate", 0, 3, 1, true},
      {"rotate gizmo, Spinner rotate keeping children", 0, 3, 3, true},
      {"rotate gizmo, Spinner move", 0, 3, 0, false},
      {"sight, Spinner move", 0, 6, 0, true},
      {"sight, Spinner rotate", 0, 6, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat4f turned = source;
    Mat4f untouched(7.f);
    RefFrameOutputs facingOnly;
    facingOnly.facing = &untouched;
    facingOnly.inverseViewProjection = &inverse;
    ComputeRefFrame(turned, c.options, camera, factor, facingOnly, c.mode, c.spinnerMode);
    EXPECT_TRUE(pomtest::MatricesNear(turned, c.frameFaces ? cameraAxes : source));
    EXPECT_TRUE(pomtest::MatricesNear(untouched, c.frameFaces ? Mat4f(7.f) : cameraAxes));
  }
}

TEST(ManipulatorFramesTest, ScreenSpaceFrameTakesRotationAndPositionApart) {
  const Mat4f rotationSource = ScaledTurnedFrame();
  Mat4f positionSource(2.f);
  positionSource[3] = Vec4f(-1.f, -2.f, -3.f, 1.f);
  Mat4f expected = glm::rotate(Mat4f(1.f), kQuarterTurn, Vec3f(0.f, 0.f, 1.f));
  expected[3] = positionSource[3];
  EXPECT_TRUE(pomtest::MatricesNear(
      manipulatorframes::ComputeScreenSpaceFrame(positionSource, rotationSource), expected));
}

}  // namespace
