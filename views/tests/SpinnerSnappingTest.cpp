// The Spinner's snapping of a moved point onto the world axes and the plane x = 0, in views of a
// real scene: which axes each kind of view lets a point snap to, the camera facing rule of the plane
// x = 0, and the transform core snapping a move of the last selected object in the rig.
#include "app/selection/Selection.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Camera.h"
#include "scene/CameraOrtho.h"
#include "scene/Object3D.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "views/ActionTransformAxis.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 400;

// The global matrix of a camera at `eye` looking at the origin, the world Y axis up.
Mat4f LookAtOrigin(const Vec3f& eye) {
  return glm::inverse(glm::lookAt(eye, Vec3f(0.f), Vec3f(0.f, 1.f, 0.f)));
}

// A camera `distance` from the vertical axis, turned `degrees` from the Z axis about it, 200 up.
Vec3f EyeAt(float degrees, float distance = 300.f) {
  const float a = glm::radians(degrees);
  return Vec3f(distance * std::sin(a), 200.f, distance * std::cos(a));
}

void ExpectNear(const Vec4f& actual, const Vec4f& expected, float tolerance) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

class SpinnerSnappingTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _scene->CreateLayouts();
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    _view = _scene->GetFocusedView();
    ASSERT_NE(_view, nullptr);
    _view->m_rect = QRectangle(0, 0, kWidth - 1, kHeight - 1);
    Show(0);
    Finalize("Build");
    CSpinnerDialog::_snappingToAxis = 0;
  }
  void TearDown() override {
    CSpinnerDialog::_snappingToAxis = 0;
    CDialogManager::Release();
    SceneFixture::TearDown();
  }

  // The focused view shows camera `index` of the scene's list, last drawn with that camera's
  // projection on the view's rectangle.
  CCameraBase* Show(size_t index) {
    CCameraBase* camera = _scene->GetCameraList().GetAt(index);
    _view->m_camera = camera;
    _view->m_projMatrix =
        camera->IsOrthographic()
            ? CCameraOrtho::OrthographicMatrix(500.f, float(kWidth) / float(kHeight))
            : glm::perspective(glm::radians(30.f), float(kWidth) / float(kHeight), 1.f, 1e4f);
    camera->InvalidateMatrices();
    return camera;
  }
  void PlacePerspective(const Vec3f& eye) {
    CCameraBase* camera = _scene->GetCameraList().GetAt(0);
    camera->SetLTM(LookAtOrigin(eye));
    camera->InvalidateMatrices();
  }

  CPomeliaView* _view = nullptr;
};

TEST_F(SpinnerSnappingTest, OriginSnappingFollowsTheViewsCamera) {
  // Orthographic views are 500 units high on 400 pixels: the 10 pixels of the threshold are 12.5
  // units. The perspective view looks at the origin from 360 units.
  struct Case {
    const char* name;
    size_t camera;
    Vec4f point;
    Vec4f snapped;
    unsigned state;
    int alongAxis = -1;
  } cases[] = {
      // The front view looks along Z: Y alone snaps onto the Y axis (depth kept), X alone does not
      // snap, both together snap onto the origin.
      {"front, near Y", 1, {3.f, 100.f, 7.f, 1.f}, {0.f, 100.f, 7.f, 1.f}, 6, 1},
      {"front, near X", 1, {100.f, 3.f, 7.f, 1.f}, {100.f, 3.f, 7.f, 1.f}, 0},
      {"front, near the origin", 1, {3.f, 4.f, 7.f, 1.f}, {0.f, 0.f, 0.f, 1.f}, 7},
      {"front, far from the axes", 1, {100.f, 100.f, 7.f, 1.f}, {100.f, 100.f, 7.f, 1.f}, 0},
      // The top view looks along Y: Z snaps, keeping the height and the depth along Z.
      {"top, near Z", 5, {3.f, 7.f, 100.f, 1.f}, {0.f, 7.f, 100.f, 1.f}, 6},
      // The side views never snap.
      {"right, near Y", 3, {7.f, 100.f, 3.f, 1.f}, {7.f, 100.f, 3.f, 1.f}, 0},
      // A perspective view snaps onto the origin only.
      {"perspective, near the origin", 0, {0.5f, 0.3f, 0.2f, 1.f}, {0.f, 0.f, 0.f, 1.f}, 7},
      {"perspective, near X", 0, {60.f, 0.5f, 0.2f, 1.f}, {60.f, 0.5f, 0.2f, 1.f}, 0},
  };
  PlacePerspective(EyeAt(10.f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.camera);
    CSpinnerDialog::_snappingToAxis = 99;
    Vec4f point = c.point;
    CSpinnerDialog::SnapPlaneOriginInView(_view, point, CSpinnerDialog::SnapAxisX);
    // A coordinate along the snapped axis comes from the pixel the point covers (1.25 units a
    // pixel); the others are exact.
    ExpectNear(point, c.snapped, 1.3f);
    for (int i = 0; i < 3; ++i)
      if (i != c.alongAxis) {
        EXPECT_EQ(point[i], c.snapped[i]) << i;
      }
    EXPECT_EQ(CSpinnerDialog::_snappingToAxis, c.state);
  }
}

// The snapping state over a grid of points in the front view (looking along Z) and the top view
// (along Y), against an independent numpy transcription of the projection and the axis rule
// (reference/axis_snap_reference.py): X alone leaves 0, Y or Z give their bit with the parallel
// axis's, both give the origin.
TEST_F(SpinnerSnappingTest, StatesAgreeWithANumpyProjection) {
  const QString python = QStringLiteral("/usr/bin/python3");
  ASSERT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  // Units from an axis: 12.5 is the threshold (1.25 units a pixel); values around it on both sides.
  const float offsets[] = {-40.f, -13.4f, -11.6f, -6.f, -0.7f, 0.6f, 4.f, 11.3f, 13.6f, 30.f};
  struct View {
    size_t camera;
    int parallel;
  };
  std::ostringstream input;
  input.precision(9);
  std::vector<std::pair<size_t, Vec4f>> points;
  for (const View& v : {View{1, 2}, View{5, 1}}) {
    Show(v.camera);
    _view->m_camera->UpdateViewMatrix();
    const Mat4f m = _view->m_projMatrix * _view->m_camera->GetViewMatrix();
    input << "view";
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) input << " " << m[c][r];
    input << " 0 0 " << kWidth << " " << kHeight << " 10 " << v.parallel << "\n";
    for (float a : offsets)
      for (float b : offsets) {
        // In the view's plane: x and y in the front view, x and z in the top view; 7 along the depth.
        const Vec4f point = v.parallel == 2 ? Vec4f(a, b, 7.f, 1.f) : Vec4f(a, 7.f, b, 1.f);
        points.emplace_back(v.camera, point);
        input << "point " << point.x << " " << point.y << " " << point.z << "\n";
      }
  }
  QProcess process;
  process.start(python, {QStringLiteral(POM_SOURCE_DIR "/views/tests/reference/axis_snap_reference.py")});
  ASSERT_TRUE(process.waitForStarted());
  process.write(input.str().c_str());
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(-1));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString()
                                   << "(numpy is Debian's python3-numpy)";
  std::istringstream lines(process.readAllStandardOutput().toStdString());
  std::vector<unsigned> expected;
  std::string word;
  for (unsigned state = 0; lines >> word >> state;) expected.push_back(state);
  ASSERT_EQ(expected.size(), points.size());
  std::map<unsigned, int> seen;
  for (size_t i = 0; i < points.size(); ++i) {
    Show(points[i].first);
    Vec4f point = points[i].second;
    CSpinnerDialog::_snappingToAxis = 99;
    CSpinnerDialog::SnapPlaneOriginInView(_view, point, CSpinnerDialog::SnapAxisX);
    EXPECT_EQ(CSpinnerDialog::_snappingToAxis, expected[i])
        << "camera " << points[i].first << " at " << points[i].second.x << ", " << points[i].second.y << ", "
        << points[i].second.z;
    ++seen[expected[i]];
  }
  // The grid meets every outcome: nothing, X alone (0 too), Y or Z with the parallel axis, the origin.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[6], 0);
  EXPECT_GT(seen[7], 0);
}

TEST_F(SpinnerSnappingTest, NoViewNoGridNothingSnaps) {
  Show(1);
  Vec4f point(3.f, 100.f, 7.f, 1.f);
  CSpinnerDialog::_snappingToAxis = 6;
  CSpinnerDialog::SnapPlaneOriginInView(nullptr, point, CSpinnerDialog::SnapAxisX);
  EXPECT_EQ(CSpinnerDialog::_snappingToAxis, 0u);

  _scene->GetCameraList().GetAt(1)->SetRenderFlag(CCameraBase::RenderGrid, false);
  CSpinnerDialog::_snappingToAxis = 6;
  CSpinnerDialog::SnapPlaneOriginInView(_view, point, CSpinnerDialog::SnapAxisX);
  EXPECT_EQ(CSpinnerDialog::_snappingToAxis, 0u);
  EXPECT_EQ(point, Vec4f(3.f, 100.f, 7.f, 1.f));

  // Without a host there is no cursor, so no view under it.
  CSpinnerDialog::_snappingToAxis = 6;
  EXPECT_EQ(CSpinnerDialog::Snap(point, CSpinnerDialog::SnapPlaneOriginMode, CSpinnerDialog::SnapAxisX), 0u);
  EXPECT_EQ(point, Vec4f(3.f, 100.f, 7.f, 1.f));
}

TEST_F(SpinnerSnappingTest, PlaneXSnapsWhenTheCameraFacesTheZAxis) {
  struct Case {
    const char* name;
    size_t camera;
    float degrees;
    bool grid;
    float x;
    bool snaps;
  } cases[] = {
      {"20 degrees off Z", 0, 20.f, true, 1.f, true},  {"20 degrees behind", 0, 160.f, true, -1.f, true},
      {"25 degrees off Z", 0, 25.f, true, 1.f, false}, {"beyond the threshold", 0, 20.f, true, 60.f, false},
      {"grid hidden", 0, 0.f, false, 1.f, false},      {"front view", 1, 0.f, true, 1.f, true},
      {"right view", 3, 0.f, true, 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacePerspective(EyeAt(c.degrees));
    CCameraBase* camera = Show(c.camera);
    camera->SetRenderFlag(CCameraBase::RenderGrid, c.grid);
    // The front camera stands on the Z axis.
    if (c.camera == 1) camera->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 300.f)));
    camera->InvalidateMatrices();
    CSpinnerDialog::_snappingToAxis = 1;
    Vec4f point(c.x, 20.f, 10.f, 1.f);
    const unsigned state = CSpinnerDialog::Snap(point, CSpinnerDialog::SnapPlaneXFacingCamera, 0);
    EXPECT_EQ(point, Vec4f(c.snaps ? 0.f : c.x, 20.f, 10.f, 1.f));
    // Unsnapped, the state is left as it was.
    EXPECT_EQ(state, c.snaps ? 8u : 1u);
  }
  // A camera straight above the origin faces no axis.
  _scene->GetCameraList().GetAt(0)->SetLTM(glm::rotate(glm::translate(Mat4f(1.f), Vec3f(0.f, 300.f, 0.f)),
                                                       -glm::half_pi<float>(), Vec3f(1.f, 0.f, 0.f)));
  Show(0);
  Vec4f point(1.f, 0.f, 0.f, 1.f);
  CSpinnerDialog::SnapPlaneXWithCameraFacingCriteria(point);
  EXPECT_EQ(point.x, 1.f);
  EXPECT_EQ(CSpinnerDialog::Snap(point, CSpinnerDialog::SnapNone, 0), 0u);
}

TEST_F(SpinnerSnappingTest, TheCoreSnapsAMoveOfTheLastSelectedObjectInTheRig) {
  CObject3D* box = Make<CObject3D>("Box", _scene);
  box->SetLTM(glm::translate(Mat4f(1.f), Vec3f(5.f, 20.f, 10.f)));
  CSelection::SelectObject(box);
  PlacePerspective(EyeAt(10.f));
  Show(0);
  Finalize("Select");
  struct Case {
    const char* name;
    int kind;
    uint8_t context;
    bool snaps;
  } cases[] = {
      {"move in the rig", CActionTransformBase::KindMove, 0, true},
      {"move in the animation", CActionTransformBase::KindMove, 1, false},
      {"scale in the rig", CActionTransformBase::KindScale, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, c.context);
    const Mat4f before = box->GetLTM();
    // A move of -4.2 along X leaves the box 0.8 from the plane x = 0; a scale changes nothing.
    const Mat4f matrix = c.kind == CActionTransformBase::KindMove
                             ? glm::translate(Mat4f(1.f), Vec3f(-4.2f, 0.f, 0.f))
                             : glm::scale(Mat4f(1.f), Vec3f(1.f));
    CActionTransformAxis transient;
    transient.TransformFromTransMat(_scene, c.kind, CActionTransformBase::OrientationWorld, 0, matrix,
                                    CActionTransformBase::AllMRSChannels);
    const Vec4f position = box->GetLTM()[3];
    EXPECT_NEAR(position.x, c.snaps ? 0.f : before[3].x + (c.kind == 0 ? -4.2f : 0.f), 1e-4f);
    EXPECT_NEAR(position.y, 20.f, 1e-4f);
    EXPECT_EQ(CSpinnerDialog::_snappingToAxis, c.snaps ? 8u : 0u);
    Finalize("Move");
    Undo(_scene);
    CSpinnerDialog::_snappingToAxis = 0;
  }
}

}  // namespace
