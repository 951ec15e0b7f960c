// The gizmo's plane and rotate-ball drag commands: the matrices they build, the commands run by the
// action manager on a small rig as one undo step and one log line, the camera the ball must not
// turn, the replay of a logged ball drag, and the rotations checked against Eigen and Blender.

#include "views/ActionTransformPlane.h"
#include "views/ActionTransformRotateBall.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListString.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "views/tests/TransformRigFixture.h"
#include "tests/support/BlenderRun.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>
#include <Eigen/Geometry>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the gizmo maths first as plain functions and then through the action manager, where the
// same values arrive as command parameters. The free tests call the matrix, ray and ball functions
// directly and compare them with fixed values, numpy or Eigen. The fixture's tests select objects,
// run a command with RunPlane or RunBall, and read the global matrices back. kBallCases is shared
// by both groups, so changing a row affects several tests. Commands leave their result in the rig,
// so a test that runs several starts each from the untouched pose, by undoing or by checking that
// nothing moved.
TEST(ActionTransformPlaneMatrixTest, EachKindBuildsItsMatrixAndChannels) {
  const Vec4f c(1.5f, -2.f, 0.25f, 9.f);
  const struct {
    const char* name;
    int kind;
    Vec3f diagonal, translation;
    // Channel bits expected with the matrix: 0x7 is bits 0 to 2, for the move, and 0x1C0 is bits 6
    // to 8, for both scales. Zero goes with the kinds that build the identity.
    unsigned channels;
  } cases[] = {
      {"move", 0, {1.f, 1.f, 1.f}, {1.5f, -2.f, 0.25f}, 0x7},
      {"scale", 2, {1.5f, -2.f, 0.25f}, {}, 0x1C0},
      {"compensated scale", 4, {1.5f, -2.f, 0.25f}, {}, 0x1C0},
      {"rotate: identity, no channel", 1, {1.f, 1.f, 1.f}, {}, 0},
      {"rotate keeping the children", 3, {1.f, 1.f, 1.f}, {}, 0},
      {"free matrix", -1, {1.f, 1.f, 1.f}, {}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // 99 is no expected value, so a kind that left the channels unwritten would fail, even where 0
    // is expected.
    unsigned channels = 99;
    const Mat4f m = CActionTransformPlane::BuildMatrix(k.kind, c, channels);
    EXPECT_EQ(channels, k.channels);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m[i][i], k.diagonal[i]) << i;
    // The same three components end up in the last column for a move and on the diagonal for a
    // scale, never in both.
    EXPECT_EQ(Vec3f(m[3]), k.translation);
    EXPECT_EQ(m[3][3], 1.f) << "the fourth component never reaches the matrix";
  }
}

// The expected points are origin + t · direction, with t = (plane point - origin) · normal /
// (direction · normal), so neither vector needs unit length. In the first call t = -10 / -6, about
// 1.667, and the height becomes 5 - 3 · 1.667 = 0. In the second t = -4, which is accepted
// although it is negative.
TEST(IntersectRayPlaneTest, MeetsThePlaneOrRefuses) {
  Vec3f hit(7.f);
  // Straight down onto the ground plane, with lengths that are not one.
  ASSERT_TRUE(IntersectRayPlane({1.f, 5.f, 2.f}, {0.f, -3.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, hit));
  EXPECT_LT(glm::distance(hit, Vec3f(1.f, 0.f, 2.f)), 1e-6f);
  // A plane behind the origin still gives its point.
  ASSERT_TRUE(IntersectRayPlane({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, -4.f}, {0.f, 0.f, 1.f}, hit));
  EXPECT_LT(glm::distance(hit, Vec3f(0.f, 0.f, -4.f)), 1e-6f);
  // In these cases direction · normal is zero, as small as 1e-8, or not a number, so no usable t
  // exists.
  const struct {
    const char* name;
    Vec3f direction, normal;
  } refused[] = {
      {"parallel", {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}},
      {"grazing", {1.f, 1e-8f, 0.f}, {0.f, 1.f, 0.f}},
      {"zero direction", {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}},
      {"zero normal", {0.f, 1.f, 0.f}, {0.f, 0.f, 0.f}},
      {"not a number", {std::nanf(""), 1.f, 0.f}, {0.f, 1.f, 0.f}},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    // Refilled for each case, so the check below sees what this call did and not what an earlier
    // one left.
    hit = Vec3f(7.f);
    EXPECT_FALSE(IntersectRayPlane({0.f, 1.f, 0.f}, r.direction, {0.f, 0.f, 0.f}, r.normal, hit));
    EXPECT_EQ(hit, Vec3f(7.f)) << "left unchanged";
  }
}

// The same rays and planes met by numpy in double precision (reference/ray_plane_reference.py):
// 60 seeded rays at least about six degrees off their planes, and three along them. Runs Debian's
// python3 and fails, naming the package, when it or numpy is missing.
TEST(IntersectRayPlaneTest, NumpyMeetsThePlanesAtTheSamePoints) {
  const QString python = QStringLiteral("/usr/bin/python3");
  ASSERT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  QProcess process;
  process.start(python, {QStringLiteral(POM_SOURCE_DIR "/views/tests/reference/ray_plane_reference.py")});
  // -1 waits without a time limit. The result is also false when the process could not be started.
  ASSERT_TRUE(process.waitForFinished(-1));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString()
                                   << "(numpy is Debian's python3-numpy)";
  std::istringstream lines(process.readAllStandardOutput().toStdString());
  std::string line;
  int cases = 0, parallel = 0;
  // A line holds the word "ray", twelve numbers (ray origin, direction, plane point, normal), 1 or
  // 0 for whether they meet, and the meeting point only when they do.
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    float v[12] = {};
    // -1 is neither answer. A line cut short before this number fails the stream check below.
    int meets = -1;
    in >> kind;
    for (float& value : v) in >> value;
    in >> meets;
    ASSERT_EQ(kind, "ray") << line;
    ASSERT_TRUE(in) << line;
    SCOPED_TRACE(line);
    ++cases;
    Vec3f hit(0.f);
    const bool met = IntersectRayPlane({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]},
                                       {v[9], v[10], v[11]}, hit);
    ASSERT_EQ(met, meets == 1);
    // A ray along its plane has no point on its line, so the loop must go on before trying to read
    // one.
    if (!met) {
      ++parallel;
      continue;
    }
    double expected[3] = {};
    in >> expected[0] >> expected[1] >> expected[2];
    ASSERT_TRUE(in);
    // Single-precision error grows with the size of the coordinates, so the tolerance does too: it
    // is 1e-4 · (1 + largest coordinate). A point whose largest coordinate is 9 may be off by
    // 1e-3.
    const double scale =
        1.0 + std::max({std::fabs(expected[0]), std::fabs(expected[1]), std::fabs(expected[2])});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hit[i], expected[i], 1e-5 * scale * 10) << i;
  }
  // Without these counts a script that printed nothing would pass, as the loop would compare
  // nothing.
  EXPECT_EQ(cases, 63);
  EXPECT_EQ(parallel, 3);
}

// One ball drag: the frame InitRotateBall leaves and the pointer's point.
struct BallCase {
  const char* name;
  // Size of the gizmo: a drag of this length along right turns by one radian, and a larger gizmo
  // turns less for the same drag.
  float scale;
  // right and up are unit vectors at right angles with w = 0. start and current have the same w
  // within a row, so it cancels in their difference.
  Vec4f right, up, start, current;
};

// These bring the oblique axes to length one: (1, 0, -1) has length √2 and (-1, 2, -1) has length
// √6. They must stay above the table, which is initialised after them in file order.
const float kRoot2 = std::sqrt(2.f), kRoot6 = std::sqrt(6.f);
const BallCase kBallCases[] = {
    {"along the right axis",
     1.f,
     {1.f, 0.f, 0.f, 0.f},
     {0.f, 1.f, 0.f, 0.f},
     {0.f, 0.f, 0.f, 1.f},
     {0.6f, 0.f, 0.f, 1.f}},
    {"along the up axis, a large gizmo",
     4.f,
     {1.f, 0.f, 0.f, 0.f},
     {0.f, 1.f, 0.f, 0.f},
     {1.f, 1.f, 0.f, 1.f},
     {1.f, 3.5f, 0.f, 1.f}},
    {"oblique camera, diagonal drag",
     2.5f,
     {1.f / kRoot2, 0.f, -1.f / kRoot2, 0.f},
     {-1.f / kRoot6, 2.f / kRoot6, -1.f / kRoot6, 0.f},
     {0.3f, -0.2f, 0.1f, 1.f},
     {1.9f, 1.4f, -2.2f, 1.f}},
    {"beyond half a turn",
     0.5f,
     {0.f, 0.f, 1.f, 0.f},
     {0.f, 1.f, 0.f, 0.f},
     {0.f, 0.f, 0.f, 0.f},
     {0.f, -1.2f, 2.1f, 0.f}},
};

// The turn the ball's drag describes, written independently with Eigen: 2 (d · right) about up,
// then -2 (d · up) about right, with d = (current - start) / (2 scale).
Eigen::Matrix3f EigenBall(const BallCase& c) {
  // The difference, right and up all have w = 0, so the four-component dot products below equal
  // the three-component ones.
  const Vec4f d = (c.current - c.start) / (2.f * c.scale);
  const Eigen::Vector3f right(c.right.x, c.right.y, c.right.z), up(c.up.x, c.up.y, c.up.z);
  const Eigen::AngleAxisf aboutUp(2.f * glm::dot(d, c.right), up);
  const Eigen::AngleAxisf aboutRight(-2.f * glm::dot(d, c.up), right);
  // The right-hand factor acts first, so the turn about up comes before the turn about right. Both
  // axes stay fixed during the drag. The order matters when both angles are non-zero, as in the
  // last two rows of the table.
  return (aboutRight * aboutUp).toRotationMatrix();
}

TEST(ActionTransformRotateBallMathTest, TheBallTurnsAsEigenDoes) {
  for (const BallCase& c : kBallCases) {
    SCOPED_TRACE(c.name);
    const Mat4f m = glm::mat4_cast(
        CActionTransformRotateBallBlenderStyle::BallRotation(c.scale, c.right, c.up, c.start, c.current));
    const Eigen::Matrix3f expected = EigenBall(c);
    // glm indexes the column first and Eigen the row first, hence the swapped indices.
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(m[col][row], expected(row, col), 1e-5f) << row << "," << col;
  }
  // One gizmo unit along the right axis turns by one radian about up.
  const Quatf one = CActionTransformRotateBallBlenderStyle::BallRotation(
      3.f, {1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f}, {3.f, 0.f, 0.f, 1.f});
  // Here d = 3 / (2 · 3) = 0.5, and twice that is the one radian expected.
  EXPECT_NEAR(glm::angle(one), 1.f, 1e-6f);
  EXPECT_NEAR(glm::axis(one).y, 1.f, 1e-6f);
  // Without a usable frame, no turn at all rather than a non-finite one.
  for (float scale : {0.f, -1.f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    const Quatf q = CActionTransformRotateBallBlenderStyle::BallRotation(
        scale, {1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f}, {1.f, 0.f, 0.f, 1.f});
    // Compared exactly: the result must be the identity itself, written with w first.
    EXPECT_EQ(q, Quatf(1.f, 0.f, 0.f, 0.f)) << scale;
  }
}

// The transform rig (TransformRigFixture.h) in a scene with its cameras and view layouts.
class ActionTransformDragTest : public TransformRigFixture {
 protected:
  // The plane test changes the camera of the focused view and the camera test needs a second
  // camera beside the focused one, so the scene must have both views and cameras.
  void PrepareScene() override {
    _scene->CreateDefaultCameras();
    _scene->CreateLayouts();
  }
  // Runs the plane command with its parameters in the order the action takes them. The leading 5
  // is the number of parameters that follow and must change with them. AfterMessage runs before
  // the helper returns, so callers read the pose, the log and the undo state after it.
  void RunPlane(int kind, const Vec4f& components, unsigned orientation = 1) {
    CUserActionManager::Get()->ExecuteAction(
        CActionTransformPlane::ActionInfo,
        CParamList(5, new CParameterDirect<CScene*>(_scene), new CParameterDirect<int>(kind),
                   new CParameterDirect<unsigned>(orientation), new CParameterDirect<Vec4f>(components),
                   new CParameterDirect<unsigned char>(0)),
        nullptr);
    CUserActionManager::Get()->AfterMessage();
  }
  // The action takes the current point before the start and the scale last, while BallRotation
  // takes the scale first and the start before the current point. All four vectors have one type,
  // so a swap would still compile; exchanging the two points would reverse the drag.
  void RunBall(const BallCase& c, int kind = 1, unsigned orientation = 1) {
    CUserActionManager::Get()->ExecuteAction(
        CActionTransformRotateBallBlenderStyle::ActionInfo,
        CParamList(10, new CParameterDirect<CScene*>(_scene), new CParameterDirect<int>(kind),
                   new CParameterDirect<unsigned>(orientation), new CParameterDirect<unsigned char>(0),
                   new CParameterDirect<bool>(false), new CParameterDirect<Vec4f>(c.current),
                   new CParameterDirect<Vec4f>(c.start), new CParameterDirect<Vec4f>(c.right),
                   new CParameterDirect<Vec4f>(c.up), new CParameterDirect<float>(c.scale)),
        nullptr);
    CUserActionManager::Get()->AfterMessage();
  }
  // Replays a logged line's tokens as the log player does.
  static void Replay(const QString& line) {
    // The first token is the command's name and is removed, so that only the parameters go into
    // the list. A failed ASSERT leaves this helper only, and the calling test goes on.
    std::vector<QString> tokens = CParamListString::SplitLine(line);
    ASSERT_FALSE(tokens.empty());
    const CAtom name(tokens.front());
    tokens.erase(tokens.begin());
    // True does not mean that the drag was accepted: the refused ball lines below pass this check
    // too and show their refusal through the progress log.
    ASSERT_TRUE(CUserActionManager::Get()->ExecuteAction(name, CParamListString(tokens), nullptr));
    CUserActionManager::Get()->AfterMessage();
  }
  // Compares all sixteen elements, so the position is covered as well as the axes. A tolerance of
  // 0 asks for equal values.
  static void ExpectNear(const Mat4f& actual, const Mat4f& expected, float tolerance, const char* what) {
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row)
        EXPECT_NEAR(actual[col][row], expected[col][row], tolerance)
            << what << " [" << col << "][" << row << "]";
  }

};

TEST_F(ActionTransformDragTest, APlaneMoveIsOneUndoStepAndZeroComponentsMoveNothing) {
  Select({_b});
  const Mat4f before = Global(_b);
  RunPlane(0, Vec4f(0.f));
  ExpectNear(Global(_b), before, 1e-6f, "zero components");
  // Seen from the right, the rig's move does not snap onto the plane x = 0 (the views have no
  // size here, so every point would lie within the snapping distance of it).
  ASSERT_NE(_scene->GetFocusedView(), nullptr);
  _scene->GetFocusedView()->ChangeCamera(3);
  // Kept as a reference, so that it shows the line added by the next command. The count is taken
  // after the zero move, which therefore cannot affect it.
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  const size_t lines = log.size();
  // The joint starts at (0, 5, 4), so adding (6, 2, -3) gives (6, 7, 1).
  RunPlane(0, Vec4f(6.f, 2.f, -3.f, 0.f));
  EXPECT_LT(glm::distance(Position(_b), Vec3f(6.f, 7.f, 1.f)), 1e-4f)
      << Position(_b).x << " " << Position(_b).y << " " << Position(_b).z;
  ASSERT_EQ(log.size(), lines + 1);
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("TransformPlane "))) << log.back().toStdString();
  // One single undo has to bring the whole move back.
  Undo(_scene);
  ExpectNear(Global(_b), before, 1e-5f, "undone");
  // A rotate kind on a plane changes nothing.
  RunPlane(1, Vec4f(1.f, 2.f, 3.f, 0.f));
  ExpectNear(Global(_b), before, 1e-6f, "rotate kind");
}

TEST_F(ActionTransformDragTest, APlaneScaleScalesAlongTheTwoAxesOfThePlane) {
  SetMemberValue(_preferences, CSpinnerPreferences::__TransformMode, int32_t(7));
  Finalize("Free transforms");
  Select({_b});
  RunPlane(2, Vec4f(2.f, 3.f, 1.f, 0.f));
  const Mat4f after = Global(_b);
  // The columns of the global matrix are the joint's axes, so their lengths give the scale on
  // each, whatever the rotation. The third factor is 1 and must leave its axis alone.
  EXPECT_NEAR(glm::length(Vec3f(after[0])), 2.f, 1e-4f);
  EXPECT_NEAR(glm::length(Vec3f(after[1])), 3.f, 1e-4f);
  EXPECT_NEAR(glm::length(Vec3f(after[2])), 1.f, 1e-4f);
  EXPECT_LT(glm::distance(Position(_b), Vec3f(0.f, 5.f, 4.f)), 1e-4f) << "a scale does not move";
}

TEST_F(ActionTransformDragTest, TheBallTurnsTheSelectionAndAPointAtTheStartTurnsNothing) {
  Select({_b});
  const Mat4f before = Global(_b);
  const BallCase& oblique = kBallCases[2];
  // With the current point equal to the start, d is zero and so are both angles.
  RunBall({"no drag yet", oblique.scale, oblique.right, oblique.up, oblique.start, oblique.start});
  ExpectNear(Global(_b), before, 1e-6f, "current point at the start");
  RunBall(oblique);
  const Eigen::Matrix3f expected = EigenBall(oblique);
  const Mat4f after = Global(_b);
  // The result is compared with the bare turn, not with the turn times the old pose. This holds
  // because the joint starts with unrotated axes.
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(after[col][row], expected(row, col), 1e-5f);
  EXPECT_LT(glm::distance(Vec3f(after[3]), Vec3f(before[3])), 1e-5f) << "the ball turns in place";
  Undo(_scene);
  ExpectNear(Global(_b), before, 1e-5f, "undone");
}

TEST_F(ActionTransformDragTest, TheBallNeverTurnsTheCameraOfTheFocusedView) {
  CCameraBase* focused = _scene->GetFocusedCam();
  ASSERT_NE(focused, nullptr);
  CCameraBase* other = nullptr;
  // Takes the first camera that is not the focused one; the loop ends as soon as it is found.
  for (uint32_t i = 0; i < _scene->GetCameraList().GetCount() && !other; ++i)
    if (_scene->GetCameraList()[i] != focused) other = _scene->GetCameraList()[i];
  ASSERT_NE(other, nullptr);
  // The focused camera is selected on purpose: if it were not, its standing still would prove
  // nothing.
  Select({focused, other, _b});
  const Mat4f camera = Global(focused), otherCamera = Global(other), joint = Global(_b);
  RunBall(kBallCases[0]);
  ExpectNear(Global(focused), camera, 1e-6f, "the focused view's camera");
  // The first ball case turns by 0.6 radian about the y axis, which moves the tip of a unit axis
  // at right angles to it by 2 · sin(0.3), about 0.59. That is well above the 0.1 asked for.
  EXPECT_GT(glm::distance(Vec3f(Global(_b)[0]), Vec3f(joint[0])), 0.1f) << "the joint turns";
  EXPECT_GT(glm::distance(Vec3f(Global(other)[0]), Vec3f(otherCamera[0])), 0.1f) << "another camera turns";
}

TEST_F(ActionTransformDragTest, AReplayedBallLineTurnsAsTheDragDidWhateverTheStatics) {
  Select({_b});
  const Mat4f before = Global(_b);
  RunBall(kBallCases[2]);
  const Mat4f dragged = Global(_b);
  // Copied, because the undo and the replay run before or while the text is needed and may change
  // the log.
  const QString line = CUserActionManager::Get()->GetLogLines().back();
  ASSERT_TRUE(line.startsWith(QStringLiteral("TransformRotateBallBlenderStyle "))) << line.toStdString();
  // The replay must start from the pose the drag started from, or the two turns would add up.
  Undo(_scene);
  ExpectNear(Global(_b), before, 1e-5f, "undone");
  // A later drag left other statics behind; the line carries its own frame.
  CActionTransformRotateBallBlenderStyle::Right = Vec4f(0.f, 0.f, 1.f, 0.f);
  CActionTransformRotateBallBlenderStyle::StartingPoint = Vec4f(9.f);
  // A zero scale gives no turn, so a replay that read the statics would leave the joint where it
  // was and fail the comparison.
  CActionTransformRotateBallBlenderStyle::ScaleFactor = 0.f;
  Replay(line);
  ExpectNear(Global(_b), dragged, 1e-5f, "replayed");
  // Statics outlive the fixture, so these two are cleared for the tests that run later in the same
  // process.
  CActionTransformRotateBallBlenderStyle::Right = CActionTransformRotateBallBlenderStyle::StartingPoint =
      Vec4f(0.f);
}

TEST_F(ActionTransformDragTest, ABallLineWithoutItsFrameIsRefused) {
  Select({_b});
  const Mat4f before = Global(_b);
  const struct {
    const char* name;
    // After the scene come the kind, the orientation, two zeros, the current point, the start,
    // right, up and the scale. The first row stops after the current point, which makes six with
    // the scene. The leading blank keeps the kind apart from the scene's text.
    const char* parameters;
  } lines[] = {
      {"the six parameters of older lines", " 1 1 0 0 (1, 0, 0, 1)"},
      {"a zero scale", " 1 1 0 0 (1, 0, 0, 1) (0, 0, 0, 1) (1, 0, 0, 0) (0, 1, 0, 0) 0"},
      {"a negative scale", " 1 1 0 0 (1, 0, 0, 1) (0, 0, 0, 1) (1, 0, 0, 0) (0, 1, 0, 0) -2"},
      {"a scale that is not a number", " 1 1 0 0 (1, 0, 0, 1) (0, 0, 0, 1) (1, 0, 0, 0) (0, 1, 0, 0) nan"},
  };
  const QString scene = CParamText<CScene*>::ToString(_scene);
  for (const auto& l : lines) {
    SCOPED_TRACE(l.name);
    // Counted again for each line, so every refusal must add a message of its own.
    const size_t messages = CLogProgressManager::Get()->GetMessages().size();
    Replay(QStringLiteral("TransformRotateBallBlenderStyle ") + scene + QString::fromLatin1(l.parameters));
    // The rest of the frame is valid, so a scale of -2 used as it stands would turn by 2 · 1 / (2
    // · -2) = -0.5 radian, far more than this tolerance.
    ExpectNear(Global(_b), before, 1e-6f, "refused");
    CLogProgressManager::Get()->Flush();
    ASSERT_GT(CLogProgressManager::Get()->GetMessages().size(), messages);
    EXPECT_EQ(CLogProgressManager::Get()->GetModes().back(), CLogProgressManager::LogError);
  }
}

TEST_F(ActionTransformDragTest, TheUnusedTrackballChangesNothing) {
  Select({_b});
  const Mat4f before = Global(_b);
  CUserActionManager::Get()->ExecuteAction(
      CActionTransformRotateBallMayaStyle_UNUSED::ActionInfo,
      CParamList(6, new CParameterDirect<CScene*>(_scene), new CParameterDirect<int>(1),
                 new CParameterDirect<unsigned>(1), new CParameterDirect<bool>(false),
                 new CParameterDirect<bool>(false), new CParameterDirect<Vec4f>(Vec4f(3.f, 1.f, 0.f, 1.f))),
      nullptr);
  CUserActionManager::Get()->AfterMessage();
  // The tolerance of 0 demands an unchanged matrix, although the command is given a point away
  // from the origin.
  ExpectNear(Global(_b), before, 0.f, "unused trackball");
}

// Blender's mathutils builds the same turns from the same axes and angles: rotation about up by
// 2 (d · right), then about right by -2 (d · up).
TEST_F(ActionTransformDragTest, BlenderTurnsAsTheBallDoes) {
  // The folder is deleted with this object, so it has to live until Blender has read the script.
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("ball.py"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QTextStream out(&file);
  // Nine significant digits are enough to bring a float back unchanged from its text.
  out.setRealNumberPrecision(9);
  out << "from mathutils import Quaternion, Vector\ncases = [\n";
  for (const BallCase& c : kBallCases) {
    const Vec4f d = (c.current - c.start) / (2.f * c.scale);
    out << "  ((" << c.right.x << "," << c.right.y << "," << c.right.z << "), (" << c.up.x << "," << c.up.y
        << "," << c.up.z << "), " << 2.f * glm::dot(d, c.right) << ", " << -2.f * glm::dot(d, c.up) << "),\n";
  }
  // In the quaternion product the right-hand factor acts first, as in EigenBall: about up, then
  // about right. The matrix is printed row by row, so element (r, col) is number r · 3 + col.
  out << "]\nfor right, up, a, b in cases:\n"
         "    m = (Quaternion(Vector(right), b) @ Quaternion(Vector(up), a)).to_matrix()\n"
         "    print('BALL', ' '.join('%.9f' % m[r][c] for r in range(3) for c in range(3)))\n";
  // Closing the file writes out the text still held by the stream, which must happen before
  // Blender opens it.
  file.close();
  std::vector<std::vector<double>> rows;
  ASSERT_TRUE(pomtest::RunBlenderNumbers(script, QStringLiteral("BALL"), rows));
  // One row per case is needed, as the loop uses the same index for both lists.
  ASSERT_EQ(rows.size(), std::size(kBallCases));
  Select({_b});
  for (size_t i = 0; i < rows.size(); ++i) {
    const BallCase& c = kBallCases[i];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(rows[i].size(), 9u);
    RunBall(c);
    const Mat4f after = Global(_b);
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col)
        EXPECT_NEAR(after[col][r], float(rows[i][size_t(r * 3 + col)]), 1e-5f);
    // Each case is compared with a bare turn, so the next one must start from the unturned joint.
    Undo(_scene);
  }
}

}  // namespace
