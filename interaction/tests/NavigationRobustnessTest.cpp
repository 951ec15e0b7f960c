// Seeded random navigation through the GL host's mouse: orbit, pan, zoom and tilt drags and wheel
// steps on perspective and orthographic views, from ordinary and degenerate placements (looking
// straight down, a tiny and a huge target distance), never leave a camera member that is not a
// number or infinite.
#include "interaction/tests/ViewFixture.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Camera.h"
#include "scene/CameraOrtho.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using interactiontest::ViewFixture;

// Adds nothing to the fixture; the own name gives these tests a suite of their own.
class NavigationRobustness : public ViewFixture {};

// std::isfinite rejects both NaN and the infinities, so one bad element of the sixteen is enough
// to return false.
bool IsFinite(const Mat4f& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// A perspective camera has no height, so it yields 0 both before and after a gesture and the
// height never counts as a change there.
float Height(CCameraBase* camera) {
  return camera->IsOrthographic() ? static_cast<CCameraOrtho*>(camera)->GetCentimetersInHeight() : 0.f;
}

// Every member of the camera a navigation may write, and the matrices it hands the renderer.
void ExpectFiniteCamera(CCameraBase* camera) {
  EXPECT_TRUE(IsFinite(camera->GetLTM()));
  EXPECT_TRUE(IsFinite(camera->GetCurrentGTT().matrix));
  EXPECT_TRUE(std::isfinite(camera->GetTargetDistance()));
  // Being finite is not enough: a distance that collapsed to zero or turned negative fails here
  // too.
  EXPECT_GT(camera->GetTargetDistance(), 0.f);
  if (camera->IsOrthographic()) {
    const float height = static_cast<CCameraOrtho*>(camera)->GetCentimetersInHeight();
    EXPECT_TRUE(std::isfinite(height));
    EXPECT_GT(height, 0.f);
  }
  EXPECT_TRUE(IsFinite(camera->GetViewMatrix()));
  EXPECT_TRUE(IsFinite(camera->GetProjMatrix()));
}

TEST_F(NavigationRobustness, RandomDragsAndWheelStepsKeepEveryCameraMemberFinite) {
  // Every gesture begins at this pixel. If an interface control lay there it would get the presses
  // instead of the view, so the test stops at once.
  const QPoint start(200, 420);
  ASSERT_TRUE(IsViewSpace(start));
  // The distance also serves as the height in centimeters when the camera index is not 0. An
  // orthographic camera's index is one above its CameraMatrix argument: camera 5 is placed by
  // CameraMatrix(4).
  struct Placement {
    const char* name;
    int camera;
    Mat4f ltm;
    float distance;
  } placements[] = {
      {"perspective", 0, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 70.f)), 70.f},
      {"looking straight down", 0,
       glm::rotate(glm::translate(Mat4f(1.f), Vec3f(0.f, 300.f, 0.f)), -glm::half_pi<float>(),
                   Vec3f(1.f, 0.f, 0.f)),
       300.f},
      {"tiny distance", 0, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 1e-5f)), 1e-5f},
      {"huge distance", 0, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 1e6f)), 1e6f},
      {"front", 1, CCameraOrtho::CameraMatrix(0), 700.f},
      {"top", 5, CCameraOrtho::CameraMatrix(4), 700.f},
  };
  // The fixed seed makes a failure repeatable. One generator serves all placements in turn, so
  // adding or moving a placement changes the gestures of those after it.
  std::mt19937 random(20261215u);
  std::uniform_int_distribution<int> gesture(0, 4);
  std::uniform_int_distribution<int> delta(-300, 300);
  std::uniform_int_distribution<int> steps(1, 4);
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.name);
    // The fixture's camera pointer must follow the change of camera, because the placement, the
    // gestures' checks and ScreenOf all work on it.
    _scene->GetFocusedView()->ChangeCamera(p.camera);
    _camera = _scene->GetFocusedCam();
    ASSERT_NE(_camera, nullptr);
    SetMemberValue(_camera, CObject3D::__LTM, p.ltm);
    SetMemberValue(_camera, CCameraBase::___targetDistance, p.distance);
    if (p.camera != 0) SetMemberValue(_camera, CCameraOrtho::__CentimetersInHeight, p.distance);
    AfterMessage();
    Frame();
    // Counts the gestures that changed something. Without it, a run whose events never reached the
    // camera would pass every finite check.
    int moves = 0;
    for (int i = 0; i < 40; ++i) {
      const Mat4f before = _camera->GetLTM();
      const float distance = _camera->GetTargetDistance();
      const float height = Height(_camera);
      const int kind = gesture(random);
      if (kind == 4) {
        Wheel(start, delta(random) < 0 ? -120 : 120);
      } else {
        // Orbit, pan, zoom, tilt: left, middle, right, left and right.
        const Qt::MouseButtons buttons = kind == 0   ? Qt::MouseButtons(Qt::LeftButton)
                                         : kind == 1 ? Qt::MouseButtons(Qt::MiddleButton)
                                         : kind == 2 ? Qt::MouseButtons(Qt::RightButton)
                                                     : Qt::MouseButtons(Qt::LeftButton | Qt::RightButton);
        // Each event carries a single button, so a tilt is a left press followed by a right press.
        // The releases below run in the opposite order.
        if (buttons & Qt::LeftButton) Press(Qt::LeftButton, start);
        if (buttons & Qt::MiddleButton) Press(Qt::MiddleButton, start);
        if (buttons & Qt::RightButton) Press(Qt::RightButton, start);
        QPoint at = start;
        for (int s = steps(random); s > 0; --s) {
          // The clamp keeps the pointer inside the 800 x 600 host: from x = 200 a step of -300
          // gives -100, which becomes 1.
          at = QPoint(std::clamp(at.x() + delta(random), 1, 798), std::clamp(at.y() + delta(random), 1, 598));
          Move(at, buttons);
        }
        if (buttons & Qt::RightButton) Release(Qt::RightButton, at);
        if (buttons & Qt::MiddleButton) Release(Qt::MiddleButton, at);
        if (buttons & Qt::LeftButton) Release(Qt::LeftButton, at);
      }
      AfterMessage();
      Frame();
      ExpectFiniteCamera(_camera);
      // The expectations do not stop the test, so it ends at the first bad gesture rather than
      // reporting the same broken camera again and again.
      if (HasFailure()) return;
      moves +=
          _camera->GetLTM() != before || _camera->GetTargetDistance() != distance || Height(_camera) != height
              ? 1
              : 0;
    }
    // The gestures reached the camera.
    EXPECT_GT(moves, 10);
  }
}

}  // namespace
