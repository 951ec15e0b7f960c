// Reference frames read from a document: the last selected object's drawing transform, a given
// matrix, the scene's drawing camera, and the Spinner's frames.

#include "views/ManipulatorFrames.h"

#include "scene/Transform.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "objectmodel/AccessorBase.h"
#include "render/RenderManager.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/MatrixCompare.h"
#include "transformui/SpinnerDialog.h"
#include "scene/Camera.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace {

using manipulatorframes::GetRefMatrix;

// Pi / 2, in the radians glm::rotate takes.
constexpr float kQuarterTurn = 1.5707963f;

// The scene the tests share: a drawing camera and a box whose rotation, scale and position all
// differ from the identity, so a frame that drops or keeps the wrong part fails the comparison.
class ManipulatorFramesDocumentTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first, since the camera and the box are made in its _scene.
    SceneFixture::SetUp();
    CRenderManager::Get()->SetViewport({0, 0, 800, 450});
    _camera = Make<CCamera>("Eye", _scene);
    PlaceCamera(100.f);
    _scene->SetRenderCamera(_camera);

    // A box turned a quarter about Z and scaled by 3, at (5, 6, 7).
    _box = Make<CObject3D>("Box", _scene);
    // Each glm call multiplies on the right, giving translation * rotation * scale. A point is
    // scaled first and moved last, so the scale of 3 leaves the position at (5, 6, 7).
    Mat4f ltm = glm::translate(Mat4f(1.f), Vec3f(5.f, 6.f, 7.f));
    ltm = glm::rotate(ltm, kQuarterTurn, Vec3f(0.f, 0.f, 1.f));
    _box->SetLTM(glm::scale(ltm, Vec3f(3.f)));
    // No frame is drawn here, so the drawing transform that the tests read through GetRenderGTM is
    // computed by hand.
    _box->ComputeRenderGTT(Transform());
    Finalize("Build");
  }
  void TearDown() override {
    SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                   int32_t(CSpinnerDialog::ModeMove));
    CRenderManager::Release();
    SceneFixture::TearDown();
  }

  // The camera on the box's Z line at `distance` from it, looking down -Z.
  void PlaceCamera(float distance) {
    // With no rotation the camera looks down its own -Z, straight at the box. A distance of 100
    // puts it at (5, 6, 107).
    _camera->SetLTM(glm::translate(Mat4f(1.f), Vec3f(5.f, 6.f, 7.f + distance)));
    // Follows SetLTM so that matrices worked out for the previous place are not used again when a
    // test moves the camera between two calls.
    _camera->InvalidateMatrices();
  }

  CCamera* _camera = nullptr;
  CObject3D* _box = nullptr;
};

TEST_F(ManipulatorFramesDocumentTest, NothingSelectedGivesNoFrameUnlessOneIsGiven) {
  // Values no real result would have: after the refused call they must still be there, which shows
  // that a failure leaves the frame and the factor unwritten.
  Mat4f frame(9.f);
  Mat4f facing(9.f);
  float factor = -1.f;
  bool sides[3] = {true, true, true};
  EXPECT_FALSE(GetRefMatrix(_scene, frame, 0, factor, manipulatorframes::WorkingViewDrawn, facing, nullptr,
                            nullptr, nullptr, sides, 0));
  EXPECT_TRUE(pomtest::MatricesNear(frame, Mat4f(9.f)));
  EXPECT_EQ(factor, -1.f);
  EXPECT_TRUE(sides[0] && sides[1] && sides[2]);

  // The scale of 2 must vanish, as option 0 makes the axes unit: the expected frame is the
  // identity's axes at (1, 2, 3).
  Mat4f given = glm::scale(Mat4f(1.f), Vec3f(2.f));
  given[3] = Vec4f(1.f, 2.f, 3.f, 1.f);
  Mat4f expected(1.f);
  expected[3] = given[3];
  // Still nothing selected: the given matrix alone is enough for a frame.
  ASSERT_TRUE(GetRefMatrix(_scene, frame, 0, factor, manipulatorframes::WorkingViewDrawn, facing, nullptr,
                           nullptr, &given, sides, 0));
  EXPECT_TRUE(pomtest::MatricesNear(frame, expected));
  EXPECT_GT(factor, 0.f);
  // The camera at (5, 6, 107) is on the positive side of all three axes of a frame at (1, 2, 3).
  EXPECT_TRUE(sides[0] && sides[1] && sides[2]);
}

TEST_F(ManipulatorFramesDocumentTest, SelectedObjectGivesUnitOrWorldAxesAtItsPosition) {
  CSelection::SelectObject(_box);
  // The box's axes without their scale of 3: X becomes (0, 1, 0) and Y becomes (-1, 0, 0).
  Mat4f unitAxes = glm::rotate(Mat4f(1.f), kQuarterTurn, Vec3f(0.f, 0.f, 1.f));
  unitAxes[3] = Vec4f(5.f, 6.f, 7.f, 1.f);
  Mat4f worldAxes(1.f);
  worldAxes[3] = unitAxes[3];
  Mat4f frame(0.f);
  Mat4f facing(0.f);
  float factor = 0.f;
  ASSERT_TRUE(GetRefMatrix(_scene, frame, 0, factor, manipulatorframes::WorkingViewDrawn, facing, nullptr,
                           nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(pomtest::MatricesNear(frame, unitAxes));
  // The same selection with world axes: the quarter turn goes too, and only the position is kept.
  ASSERT_TRUE(GetRefMatrix(_scene, frame, manipulatorframes::OptionWorldAxes, factor,
                           manipulatorframes::WorkingViewDrawn, facing, nullptr, nullptr, nullptr, nullptr,
                           0));
  EXPECT_TRUE(pomtest::MatricesNear(frame, worldAxes));
}

TEST_F(ManipulatorFramesDocumentTest, ScreenToWorldFactorDoublesWithTheCameraDistance) {
  CSelection::SelectObject(_box);
  Mat4f frame(0.f);
  Mat4f facing(0.f);
  float nearFactor = 0.f;
  float farFactor = 0.f;
  ASSERT_TRUE(GetRefMatrix(_scene, frame, 0, nearFactor, manipulatorframes::WorkingViewDrawn, facing, nullptr,
                           nullptr, nullptr, nullptr, 0));
  // The move runs along the line of sight, so the box's depth goes from 100 to 200 and nothing
  // else changes. In perspective the world size of a fixed screen step grows in proportion to
  // depth, hence the ratio of 2.
  PlaceCamera(200.f);
  ASSERT_TRUE(GetRefMatrix(_scene, frame, 0, farFactor, manipulatorframes::WorkingViewDrawn, facing, nullptr,
                           nullptr, nullptr, nullptr, 0));
  ASSERT_GT(nearFactor, 0.f);
  EXPECT_NEAR(farFactor / nearFactor, 2.f, 1e-3f);
}

TEST_F(ManipulatorFramesDocumentTest, SpinnerFramesByMode) {
  // The object and world frames are checked before anything is selected, so they have to come from
  // this transform and not from the selection.
  const Transform gtt(_box->GetRenderGTM(), Vec3f(3.f));
  Mat4f atPosition(1.f);
  atPosition[3] = Vec4f(5.f, 6.f, 7.f, 1.f);
  using manipulatorframes::ComputeSpinnerMatFrameCommon;
  EXPECT_TRUE(
      pomtest::MatricesNear(ComputeSpinnerMatFrameCommon(manipulatorframes::SpinnerObjectFrame, gtt, _scene),
                            _box->GetRenderGTM()));
  EXPECT_TRUE(pomtest::MatricesNear(
      ComputeSpinnerMatFrameCommon(manipulatorframes::SpinnerWorldAxes, gtt, _scene), atPosition));
  // For mode 7 even the position is dropped: the result is the plain identity, not world axes at
  // (5, 6, 7).
  EXPECT_TRUE(pomtest::MatricesNear(ComputeSpinnerMatFrameCommon(7, gtt, _scene), Mat4f(1.f)));
  // Camera axes need a selection to stand at; without one the identity.
  EXPECT_TRUE(pomtest::MatricesNear(
      ComputeSpinnerMatFrameCommon(manipulatorframes::SpinnerCameraAxes, gtt, _scene), Mat4f(1.f)));
  // Selected only now, because the check above needs an empty selection.
  CSelection::SelectObject(_box);
  const Mat4f cameraAxes = ComputeSpinnerMatFrameCommon(manipulatorframes::SpinnerCameraAxes, gtt, _scene);
  // Zeroing the three axis columns on both sides leaves the position as the only thing compared.
  EXPECT_TRUE(pomtest::MatricesNear(Mat4f(Vec4f(0.f), Vec4f(0.f), Vec4f(0.f), cameraAxes[3]),
                                    Mat4f(Vec4f(0.f), Vec4f(0.f), Vec4f(0.f), atPosition[3])));
  // Unit, right-handed axes have determinant 1. The box's scale left in would give 27, and a
  // mirrored axis -1.
  EXPECT_NEAR(glm::determinant(glm::mat3(cameraAxes)), 1.f, 1e-4f);
}

}  // namespace
