// The move-rotate-scale gizmo in the running program: a selected joint shows it; hovering its X
// arrow highlights the arrow; dragging the arrow moves the joint along X alone as one undo step and
// one "TransformAxis" log line, in the rig and on the current key of the animation; the XY plane
// moves it in that plane; a discrete rotation snaps to the Spinner's step; a middle drag turns it
// with the rotate ball, and a middle press held still shows the rotate-ball sphere; and
// while the walk plays the gizmo neither shows nor hovers.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "transformui/SpinnerDialog.h"
#include "views/MRSManipulator.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Whether a pixel of the Z ring's blue (lit, so darker than the colour itself) lies within `radius`
// pixels of `at`.
bool BlueNear(const QImage& frame, QPoint at, int radius) {
  for (int y = at.y() - radius; y <= at.y() + radius; ++y)
    for (int x = at.x() - radius; x <= at.x() + radius; ++x) {
      if (!frame.valid(x, y)) continue;
      const QRgb c = frame.pixel(x, y);
      if (qBlue(c) > 120 && qBlue(c) > qRed(c) + 80 && qBlue(c) > qGreen(c) + 20) return true;
    }
  return false;
}

class ManipulatorSession : public UserSession {
 protected:
  void TearDown() override {
    if (CSpinnerPreferences* spinner = CSpinnerPreferences::Find()) {
      SetMemberValue(spinner, CSpinnerPreferences::__RotateDiscrete, false);
      SetMemberValue(spinner, CSpinnerPreferences::__RotateStep, 45.f);
    }
    SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                   int32_t(CSpinnerDialog::ModeMove));
    UserSession::TearDown();
  }
  uint32_t UndoDepth() const {
    uint32_t n = 0;
    while (!CUndoRedoManager::Get()->GetUndoCmdName(Document(), n).GetName().isEmpty()) ++n;
    return n;
  }
  static size_t LogLines() { return CUserActionManager::Get()->GetLogLines().size(); }
  Vec3f Position(const QString& name) const { return Vec3f(Find(name)->GetCurrentGTT().matrix[3]); }
  CMRSManipulator* Gizmo() const { return CMRSManipulator::GetOrNot(Scene()); }
  // Opens the walker and selects `joint` with a click.
  void OpenAndSelect(const QString& joint, int context = 0) {
    ASSERT_NE(Open(WriteCharacterDocument("walker.pom", context)), nullptr);
    Frame();
    Click(ScreenOf(joint));
    ASSERT_EQ(Selected(), joint.toStdString());
    Frame();
    ASSERT_NE(Gizmo(), nullptr) << "made by the first frame";
  }
  // The first point along the ray from the joint's screen position in (dx, dy) steps that hovers
  // `handle`, or (-1, -1).
  // `_hovered` lists the handles met on the way.
  QPoint FindHandle(const QString& joint, unsigned handle, QPoint step) {
    const QPoint centre = ScreenOf(joint);
    _hovered.clear();
    for (int i = 3; i < 80; ++i) {
      const QPoint at = centre + step * i;
      Move(at, Qt::NoButton);
      const unsigned hovered = Gizmo()->GetHoveredHandle();
      if (_hovered.empty() || _hovered.back() != std::to_string(hovered))
        _hovered.push_back(std::to_string(hovered));
      if (hovered == handle) return at;
    }
    return QPoint(-1, -1);
  }
  // FindHandle along the four diagonals in turn (the rings are arcs turned toward the camera).
  QPoint FindHandleOnDiagonals(const QString& joint, unsigned handle) {
    std::vector<std::string> met;
    for (const QPoint step : {QPoint(2, -2), QPoint(-2, -2), QPoint(-2, 2), QPoint(2, 2)}) {
      const QPoint at = FindHandle(joint, handle, step);
      met.insert(met.end(), _hovered.begin(), _hovered.end());
      met.push_back("|");
      if (at != QPoint(-1, -1)) return at;
    }
    _hovered = met;
    return QPoint(-1, -1);
  }
  std::string Hovered() const {
    std::string text;
    for (const std::string& h : _hovered) text += h + " ";
    return text;
  }
  std::vector<std::string> _hovered;
  // A left drag in steps, released where it ends.
  void LeftDrag(QPoint from, QPoint to) {
    Press(Qt::LeftButton, from);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) Move(from + (to - from) * i / steps, _held);
    Release(Qt::LeftButton, to);
  }
  // The joint's rotation about Z, in degrees, from its X axis.
  float TurnAboutZ(const QString& name) const {
    const Vec3f x(Find(name)->GetCurrentGTT().matrix[0]);
    return glm::degrees(std::atan2(x.y, x.x));
  }
};

TEST_F(ManipulatorSession, DraggingTheXArrowMovesTheJointAlongXAsOneUndoStep) {
  OpenAndSelect("Chest");
  const QPoint arrow = FindHandle("Chest", 0, QPoint(2, 0));
  ASSERT_NE(arrow, QPoint(-1, -1)) << "the X arrow hovers as element 0";
  // Hovered, the arrow is drawn in the highlight colour; away from it, in its own red.
  EXPECT_TRUE(ColourNear(Frame(), arrow, qRgb(224, 224, 224), 3));
  Move(arrow + QPoint(0, 60), Qt::NoButton);
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), unsigned(CMRSManipulator::NoHandle));
  EXPECT_FALSE(ColourNear(Frame(), arrow, qRgb(224, 224, 224), 1));

  const Vec3f before = Position("Chest");
  const uint32_t depth = UndoDepth();
  const size_t lines = LogLines();
  Move(arrow, Qt::NoButton);
  LeftDrag(arrow, arrow + QPoint(60, 25));
  const Vec3f after = Position("Chest");
  EXPECT_GT(after.x - before.x, 1.f) << "moved right";
  EXPECT_NEAR(after.y, before.y, 1e-3f) << "along X only";
  EXPECT_NEAR(after.z, before.z, 1e-3f);
  EXPECT_EQ(UndoDepth(), depth + 1) << "the whole drag is one step";
  ASSERT_EQ(LogLines(), lines + 1);
  EXPECT_TRUE(CUserActionManager::Get()->GetLogLines().back().startsWith(QStringLiteral("TransformAxis")));
  EXPECT_EQ(Gizmo()->GetActiveHandle(), unsigned(CMRSManipulator::NoHandle));

  ASSERT_TRUE(Run("Undo"));
  EXPECT_LT(glm::distance(Position("Chest"), before), 1e-4f);
  // The release gave the views back: a drag in empty space orbits the camera again.
  const Mat4f view = ViewMatrix();
  Drag(Qt::LeftButton, InView(0, 0.1f, 0.9f), InView(0, 0.3f, 0.9f));
  Frame();
  EXPECT_NE(ViewMatrix(), view);
}

TEST_F(ManipulatorSession, DraggingTheXYPlaneMovesTheJointInThatPlane) {
  OpenAndSelect("Chest");
  // Seen down Z, the YZ and XZ planes are edge on and left out; the XY plane is handle 5.
  const QPoint plane = FindHandleOnDiagonals("Chest", 5);
  ASSERT_NE(plane, QPoint(-1, -1)) << Hovered();
  const Vec3f before = Position("Chest");
  const uint32_t depth = UndoDepth();
  const size_t lines = LogLines();
  LeftDrag(plane, plane + QPoint(40, -30));
  const Vec3f after = Position("Chest");
  EXPECT_GT(after.x - before.x, 1.f);
  EXPECT_GT(after.y - before.y, 1.f);
  EXPECT_NEAR(after.z, before.z, 1e-3f);
  EXPECT_EQ(UndoDepth(), depth + 1);
  ASSERT_EQ(LogLines(), lines + 1);
  EXPECT_TRUE(CUserActionManager::Get()->GetLogLines().back().startsWith(QStringLiteral("TransformPlane")));
}

TEST_F(ManipulatorSession, AMiddleDragTurnsTheSelectionWithTheRotateBall) {
  OpenAndSelect("Chest");
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                 int32_t(CSpinnerDialog::ModeRotate));
  Frame();
  const QPoint ring = FindHandleOnDiagonals("Chest", 2);
  ASSERT_NE(ring, QPoint(-1, -1)) << Hovered();
  const uint32_t depth = UndoDepth();
  const size_t lines = LogLines();
  Press(Qt::MiddleButton, ring);
  for (int i = 1; i <= 6; ++i) Move(ring + QPoint(8 * i, 0), _held);
  EXPECT_EQ(Gizmo()->GetLongClickState(), unsigned(CMRSManipulator::LongClickBallInUse));
  Release(Qt::MiddleButton, ring + QPoint(48, 0));
  // A drag to the right turns about the camera's up axis: the joint's X axis leaves the screen plane.
  const Vec3f x(Find("Chest")->GetCurrentGTT().matrix[0]);
  EXPECT_GT(std::fabs(x.z), 0.1f);
  EXPECT_NEAR(x.y, 0.f, 1e-3f);
  EXPECT_EQ(UndoDepth(), depth + 1);
  ASSERT_EQ(LogLines(), lines + 1);
  EXPECT_TRUE(CUserActionManager::Get()->GetLogLines().back().startsWith(
      QStringLiteral("TransformRotateBallBlenderStyle")));
  EXPECT_EQ(Gizmo()->GetLongClickState(), unsigned(CMRSManipulator::LongClickIdle));
}

TEST_F(ManipulatorSession, AUniformScaleDragFollowsTheScreenDiagonal) {
  // Joints scale in the animation, on their keys.
  OpenAndSelect("Hip", 1);
  Edit([&] {
    CAnimation* walk = CCharacter::FindCharacter(Find("Hip"))->GetCurrentAnim();
    walk->SetCurrentStack(dynamic_cast<CAnimStack*>(walk->GetChild(CAnimStack::ClassReg())));
  });
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                 int32_t(CSpinnerDialog::ModeScale));
  Frame();
  const QPoint uniform = FindHandleOnDiagonals("Hip", 3);
  ASSERT_NE(uniform, QPoint(-1, -1)) << Hovered();
  // Right by a fifth of the view's width: 1 + 20 x 0.2 x 0.70710677.
  const int width = Scene()->GetFocusedView()->m_rect.Width();
  LeftDrag(uniform, uniform + QPoint(width / 5, 0));
  const float expected = 1.f + 20.f * float(width / 5) / float(width) * 0.70710677f;
  EXPECT_NEAR(glm::length(Vec3f(Find("Hip")->GetCurrentGTT().matrix[0])), expected, 0.01f);
  EXPECT_NEAR(expected, 3.83f, 0.01f);
}

TEST_F(ManipulatorSession, InTheAnimationTheDragChangesTheCurrentKey) {
  OpenAndSelect("Hip", 1);
  Edit([&] {
    CAnimation* walk = CCharacter::FindCharacter(Find("Hip"))->GetCurrentAnim();
    walk->SetCurrentStack(dynamic_cast<CAnimStack*>(walk->GetChild(CAnimStack::ClassReg())));
    Scene()->SetCurrentTimeOnTimeLine(10);
  });
  Frame();
  const Vec3f atKey = Position("Hip");
  ASSERT_NEAR(atKey.x, Stride, 1e-3f);
  const QPoint arrow = FindHandle("Hip", 0, QPoint(2, 0));
  ASSERT_NE(arrow, QPoint(-1, -1));
  LeftDrag(arrow, arrow + QPoint(50, 0));
  Frame();
  EXPECT_GT(Position("Hip").x - atKey.x, 1.f) << "the key at frame 10 moved";
  Edit([&] { Scene()->SetCurrentTimeOnTimeLine(0); });
  Frame();
  EXPECT_NEAR(Position("Hip").x, 0.f, 1e-3f) << "the key at frame 0 did not";
}

TEST_F(ManipulatorSession, ADiscreteRotationSnapsToTheStep) {
  OpenAndSelect("Chest");
  Edit([] {
    CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
    SetMemberValue(spinner, CSpinnerPreferences::__RotateDiscrete, true);
    SetMemberValue(spinner, CSpinnerPreferences::__RotateStep, 45.f);
  });
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                 int32_t(CSpinnerDialog::ModeRotate));
  Frame();
  // The Z ring faces the camera: found on a diagonal, where the edge-on X and Y rings are not.
  const QPoint ring = FindHandleOnDiagonals("Chest", 2);
  ASSERT_NE(ring, QPoint(-1, -1)) << "the Z ring hovers as element 2; met " << Hovered();
  const QPoint centre = ScreenOf("Chest");
  const float radius = std::hypot(float(ring.x() - centre.x()), float(ring.y() - centre.y()));
  const float start = std::atan2(float(centre.y() - ring.y()), float(ring.x() - centre.x()));
  const struct { float dragDegrees, expectedDegrees; } cases[] = {{30.f, 45.f}, {20.f, 0.f}, {-30.f, -45.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dragDegrees);
    const float before = TurnAboutZ("Chest");
    const uint32_t depth = UndoDepth();
    Move(ring, Qt::NoButton);
    Press(Qt::LeftButton, ring);
    constexpr int steps = 6;
    QPoint at = ring;
    for (int i = 1; i <= steps; ++i) {
      // Counterclockwise on screen is a positive turn about Z, which points at the camera.
      const float a = start + glm::radians(c.dragDegrees) * float(i) / steps;
      at = centre + QPoint(int(std::lround(radius * std::cos(a))), -int(std::lround(radius * std::sin(a))));
      Move(at, _held);
    }
    Release(Qt::LeftButton, at);
    EXPECT_NEAR(TurnAboutZ("Chest") - before, c.expectedDegrees, 0.01f);
    // A drag that snapped back to no turn changed nothing and left no step.
    if (UndoDepth() > depth) {
      ASSERT_TRUE(Run("Undo"));
    }
    Frame();
  }
}

TEST_F(ManipulatorSession, AMiddlePressHeldStillShowsTheRotateBallSphere) {
  OpenAndSelect("Chest");
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                 int32_t(CSpinnerDialog::ModeRotate));
  Frame();
  const QPoint ring = FindHandleOnDiagonals("Chest", 2);
  ASSERT_NE(ring, QPoint(-1, -1)) << Hovered();
  const uint32_t depth = UndoDepth();
  // A left press on the ball's region is not the gizmo's in a rotation mode.
  EXPECT_FALSE(Gizmo()->OnLButtonDown(1, ring, 4));
  Press(Qt::MiddleButton, ring);
  EXPECT_EQ(Gizmo()->GetLongClickState(), unsigned(CMRSManipulator::LongClickWaiting));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Gizmo()->GetLongClickState() == CMRSManipulator::LongClickReached; }, 2000));
  // Only the dark sphere shows: the rings are gone.
  const QImage held = Frame();
  EXPECT_FALSE(BlueNear(held, ring, 2)) << "no blue Z ring";
  Release(Qt::MiddleButton, ring);
  EXPECT_EQ(Gizmo()->GetLongClickState(), unsigned(CMRSManipulator::LongClickIdle));
  EXPECT_EQ(UndoDepth(), depth) << "released unmoved: nothing done";
  Move(ring + QPoint(150, 150), Qt::NoButton);
  EXPECT_TRUE(BlueNear(Frame(), ring, 4)) << "the rings are back";
}

TEST_F(ManipulatorSession, DuringPlaybackTheGizmoNeitherShowsNorHovers) {
  OpenAndSelect("Hip", 1);
  const QPoint arrow = FindHandle("Hip", 0, QPoint(2, 0));
  ASSERT_NE(arrow, QPoint(-1, -1));
  Move(arrow + QPoint(0, 60), Qt::NoButton);
  static int64_t s_now = 0;
  s_now = 0;
  CViewInteraction::Get().GetPlaybackClock().SetTimeSource([] { return s_now; });
  Key(Qt::Key_Return);
  ASSERT_NE(CViewInteraction::Get().GetPlaybackClock().GetPlayMode(), CPlaybackClock::PlayStopped);
  EXPECT_FALSE(Gizmo()->ManipIsAllowed());
  Move(arrow, Qt::NoButton);
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), unsigned(CMRSManipulator::NoHandle));
  Key(Qt::Key_Return);
  CViewInteraction::Get().GetPlaybackClock().SetTimeSource(nullptr);
  EXPECT_TRUE(Gizmo()->ManipIsAllowed());
}

}  // namespace
