// The Spinner window in the running program: it opens with the rigging context's windows; a click
// on its rotate button turns the selected joint's gizmo from arrows to rings, and the O, P and I
// keys press its rotate, scale and move buttons. Rotate mode with an IK controller selected in
// the animation shows the IK zones. The window is compared with its golden pictures in move, scale
// and rotate with IK zones.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ControllerIK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tests/support/ScreenshotCompare.h"
#include "transformui/SpinnerCircularSliders.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "ui/host/CustomControlGL.h"
#include "views/MRSManipulator.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <string>

namespace {

using W = CSpinnerDialog;

class SpinnerSession : public UserSession {
 protected:
  void TearDown() override {
    if (CSpinnerPreferences* spinner = CSpinnerPreferences::Find())
      SetMemberValue(spinner, CSpinnerPreferences::__Mode, int32_t(0));
    UserSession::TearDown();
  }
  static CSpinnerPreferences* Spinner() { return CSpinnerPreferences::Find(); }
  CMRSManipulator* Gizmo() const { return CMRSManipulator::GetOrNot(Scene()); }

  // Whether hovering along the diagonals from the joint meets the gizmo's Z handle: a ring that
  // faces the camera in the rotate modes, an arrow pointing at the camera (never met) in move.
  bool MeetsZHandle(const QString& joint) {
    const QPoint centre = ScreenOf(joint);
    for (const QPoint step : {QPoint(2, -2), QPoint(-2, -2), QPoint(-2, 2), QPoint(2, 2)})
      for (int i = 3; i < 80; ++i) {
        Move(centre + step * i, Qt::NoButton);
        if (Gizmo()->GetHoveredHandle() == 2) return true;
      }
    return false;
  }

  uint32_t UndoDepth() const {
    uint32_t n = 0;
    while (!CUndoRedoManager::Get()->GetUndoCmdName(Document(), n).GetName().isEmpty()) ++n;
    return n;
  }

  testing::AssertionResult WindowMatches(CSpinnerDialog* window, const char* golden) {
    const QImage shown = Frame();
    const QRectangle rect = window->GetWindowRect();
    // Inset by the window's soft edge: the pixels there blend with whatever the view draws behind
    // the window, which is not what this compares.
    const int inset = 3;
    return pomtest::MatchesGolden(
        shown.copy(rect.left + inset, rect.top + inset, rect.Width() - 2 * inset, rect.Height() - 2 * inset),
        QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/") + QLatin1String(golden));
  }
};

TEST_F(SpinnerSession, TheRotateButtonTurnsTheGizmoToRingsAndTheKeysPressTheModeButtons) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  Click(ScreenOf(QStringLiteral("Chest")));
  ASSERT_EQ(Selected(), "Chest");
  Frame();
  CSpinnerDialog* window = CSpinnerDialog::FindOpen();
  ASSERT_NE(window, nullptr) << "the Spinner opens with the rigging context's windows";
  ASSERT_TRUE(window->IsVisible());
  ASSERT_EQ(Spinner()->GetMode(), 0);
  EXPECT_TRUE(window->GetButton(W::ButtonMove)->IsPushed());
  EXPECT_TRUE(WindowMatches(window, "SpinnerMove.png"));
  ASSERT_NE(Gizmo(), nullptr);
  EXPECT_FALSE(MeetsZHandle(QStringLiteral("Chest"))) << "arrows";

  const QPoint rotate = PointOn(window, window->GetButton(W::ButtonRotate));
  ASSERT_NE(rotate, QPoint(-1, -1));
  Click(rotate);
  Frame();
  EXPECT_EQ(Spinner()->GetMode(), 1);
  EXPECT_EQ(CSpinnerDialog::GetMRSMode(), 1);
  EXPECT_TRUE(window->GetButton(W::ButtonRotate)->IsPushed());
  EXPECT_FALSE(window->GetButton(W::ButtonMove)->IsPushed());
  EXPECT_TRUE(MeetsZHandle(QStringLiteral("Chest"))) << "rings";

  struct Case {
    int key;
    int32_t mode;
  };
  const Case keys[] = {{Qt::Key_P, 2}, {Qt::Key_I, 0}, {Qt::Key_O, 1}, {Qt::Key_I, 0}};
  for (const Case& c : keys) {
    SCOPED_TRACE(c.key);
    Move(ScreenOf(QStringLiteral("Chest")) + QPoint(150, 150), Qt::NoButton);
    Key(c.key);
    Wait(50);
    Frame();
    EXPECT_EQ(Spinner()->GetMode(), c.mode);
    EXPECT_TRUE(window->GetButton(c.mode)->IsPushed());
    if (c.mode == 2) {
      // The scale zones and the local frame button alone.
      for (const CRenderSpinnerZone* zone : window->GetZones(W::ZonesScale)) EXPECT_TRUE(zone->IsVisible());
      EXPECT_FALSE(window->GetZones(W::ZonesStandard)[0]->IsVisible());
      EXPECT_TRUE(window->GetButton(W::ButtonLocal)->IsVisible());
      EXPECT_TRUE(WindowMatches(window, "SpinnerScale.png"));
    }
  }
}

TEST_F(SpinnerSession, RotatingAnIKControllerInTheAnimationShowsTheIKZones) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  const WalkLayer found = MakeWalkLayerCurrent();
  ASSERT_NE(found.layer, nullptr);
  CCharacter* walker = CCharacter::FindCharacter(found.hip);
  CAnimStack* layer = found.layer;
  CControllerIK* ik = nullptr;
  Edit([&] {
    ik = CControllerIK::Create_();
    ik->SetParent(walker);
    ik->Init(Find(JointNames[0]), Find(JointNames[2]));
    // Keyed in the walk layer, so that its zones are enabled.
    ik->CreateTrack(layer);
    layer->CleanTrackList();
  });
  ASSERT_NE(ik, nullptr);
  Edit([&] {
    CSelectionManager::Get(Scene())->DeselectAllControllers();
    CSelection::SelectObject(ik);
  });
  Edit([&] { SetMemberValue(Spinner(), CSpinnerPreferences::__Mode, int32_t(1)); });
  Frame();
  CSpinnerDialog* window = CSpinnerDialog::FindOpen();
  ASSERT_NE(window, nullptr) << "the Spinner opens in the animation context too";
  for (const CRenderSpinnerZone* zone : window->GetZones(W::ZonesIK)) EXPECT_TRUE(zone->IsVisible());
  for (const CRenderSpinnerZone* zone : window->GetZones(W::ZonesStandard)) EXPECT_FALSE(zone->IsVisible());
  EXPECT_TRUE(window->GetTweenSlider()->IsVisible()) << "the animation context's current layer";
  EXPECT_TRUE(WindowMatches(window, "SpinnerRotateIK.png"));
}

// The switches in the running program: the discrete button turns discrete moves on (and shows it),
// the pivot button turns the pivot switch of the character's pose, the sticky-aim switch works in
// move mode only, and with the character out of every pose (transform mode 5) a right click on
// Rotate chooses the inherit-rotate variant and its mode.
TEST_F(SpinnerSession, TheSwitchButtonsAndTheRightClickOnRotate) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  Click(ScreenOf(QStringLiteral("Chest")));
  ASSERT_EQ(Selected(), "Chest");
  Frame();
  CSpinnerDialog* window = CSpinnerDialog::FindOpen();
  ASSERT_NE(window, nullptr);
  CCharacter* walker = CCharacter::FindCharacter(Find(QStringLiteral("Chest")));
  ASSERT_NE(walker, nullptr);
  const int transformMode = walker->GetCurrentTransformMode(false);
  ASSERT_TRUE(transformMode == 2 || transformMode == 4) << transformMode;

  // Discrete moves: the button lights up.
  ASSERT_FALSE(Spinner()->GetMoveDiscrete());
  const QPoint discrete = PointOn(window, window->GetButton(W::ButtonDiscrete));
  ASSERT_NE(discrete, QPoint(-1, -1));
  Click(discrete);
  Move(discrete + QPoint(0, 400), Qt::NoButton);
  EXPECT_TRUE(Spinner()->GetMoveDiscrete());
  EXPECT_FALSE(Spinner()->GetRotateDiscrete());
  EXPECT_TRUE(window->GetButton(W::ButtonDiscrete)->IsPushed());
  Frame();
  EXPECT_TRUE(WindowMatches(window, "SpinnerDiscreteOn.png"));
  Click(discrete);
  EXPECT_FALSE(Spinner()->GetMoveDiscrete());

  // The pivot switch of the character's transform mode: on by default, off after a click.
  CRenderSpinnerButtonCorolla* pivotButton = window->GetButton(W::ButtonPivot);
  ASSERT_TRUE(pivotButton->IsVisible());
  ASSERT_FALSE(pivotButton->IsDisabled());
  const uint32_t bit = 1u << (transformMode - 1);
  ASSERT_EQ(Spinner()->GetPivotMask(), 10u);
  const QPoint pivot = PointOn(window, pivotButton);
  ASSERT_NE(pivot, QPoint(-1, -1));
  Click(pivot);
  EXPECT_EQ(Spinner()->GetPivotMask(), 10u & ~bit);
  Click(pivot);
  EXPECT_EQ(Spinner()->GetPivotMask(), 10u);

  // Sticky aim: a click in move mode turns it on; in rotate mode the switch is disabled.
  CRenderSpinnerButtonCorolla* stickyButton = window->GetButton(W::ButtonStickyAim);
  ASSERT_TRUE(stickyButton->IsVisible()) << "a joint selected in the pose";
  const QPoint sticky = PointOn(window, stickyButton);
  ASSERT_NE(sticky, QPoint(-1, -1));
  Click(sticky);
  EXPECT_TRUE(Spinner()->GetStickyAim());
  Move(ScreenOf(QStringLiteral("Chest")) + QPoint(150, 150), Qt::NoButton);
  Key(Qt::Key_O);
  Wait(50);
  Frame();
  ASSERT_EQ(Spinner()->GetMode(), 1);
  EXPECT_TRUE(stickyButton->IsDisabled());
  Click(sticky);
  EXPECT_TRUE(Spinner()->GetStickyAim()) << "not in rotate mode";
  Edit([&] { SetMemberValue(Spinner(), CSpinnerPreferences::__StickyAim, false); });

  // Out of every pose the variants may be chosen: a right click on Rotate in rotate mode.
  Edit([&] { SetMemberValue(walker, CCharacter::__CurrentPose, nullptr); });
  Edit([&] { SetMemberValue(Spinner(), CSpinnerPreferences::__Mode, int32_t(1)); });
  Click(ScreenOf(QStringLiteral("Chest")));
  Frame();
  ASSERT_EQ(Spinner()->GetTransformMode(), 5);
  const QPoint rotate = PointOn(window, window->GetButton(W::ButtonRotate));
  ASSERT_NE(rotate, QPoint(-1, -1));
  Press(Qt::RightButton, rotate);
  Release(Qt::RightButton, rotate);
  Wait(50);
  Frame();
  EXPECT_EQ(Spinner()->GetFlags() & CSpinnerPreferences::FlagRotateVariant, 4u);
  EXPECT_EQ(Spinner()->GetMode(), 3);
  EXPECT_TRUE(window->GetButton(W::ButtonRotateInherentChildren)->IsVisible());
  EXPECT_FALSE(window->GetButton(W::ButtonRotate)->IsVisible());
  EXPECT_TRUE(window->GetButton(W::ButtonRotateInherentChildren)->IsPushed());
  // The O key now presses the variant; a right click on it goes back.
  const QPoint variant = PointOn(window, window->GetButton(W::ButtonRotateInherentChildren));
  ASSERT_NE(variant, QPoint(-1, -1));
  Press(Qt::RightButton, variant);
  Release(Qt::RightButton, variant);
  Wait(50);
  Frame();
  EXPECT_EQ(Spinner()->GetFlags() & CSpinnerPreferences::FlagRotateVariant, 0u);
  EXPECT_EQ(Spinner()->GetMode(), 1);
  EXPECT_TRUE(window->GetButton(W::ButtonRotate)->IsVisible());
}

TEST_F(SpinnerSession, HoveringAZoneLightsItsGizmoAxisAndDraggingItMovesTheJoint) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  Click(ScreenOf(QStringLiteral("Chest")));
  ASSERT_EQ(Selected(), "Chest");
  Frame();
  CSpinnerDialog* window = CSpinnerDialog::FindOpen();
  ASSERT_NE(window, nullptr);
  CRenderSpinnerZone* x = window->GetZones(W::ZonesStandard)[0];
  CRenderSpinnerZone* y = window->GetZones(W::ZonesStandard)[2];
  ASSERT_EQ(x->GetAxis(), 0);
  ASSERT_EQ(y->GetAxis(), 1);
  const QPoint onX = PointOn(window, x);
  const QPoint onY = PointOn(window, y);
  ASSERT_NE(onX, QPoint(-1, -1));
  ASSERT_NE(onY, QPoint(-1, -1));
  ASSERT_NE(Gizmo(), nullptr);

  // Hovering X lights the gizmo's X axis and the zone's own focus picture; straight on to Y hands
  // the highlight over; moving on to the pad's background puts it out.
  Move(onX, Qt::NoButton);
  Frame();
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), 0u);
  EXPECT_TRUE(WindowMatches(window, "SpinnerHoveredZone.png"));
  Move(onY, Qt::NoButton);
  Frame();
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), 1u);
  const QPoint background = PointOn(window, window);
  ASSERT_NE(background, QPoint(-1, -1));
  Move(background, Qt::NoButton);
  Frame();
  EXPECT_EQ(Gizmo()->GetHoveredHandle(), unsigned(CMRSManipulator::NoHandle));

  // 100 pixels up on X after the first move: the chest moves along its X axis by 100 times the move
  // factor, 0.05 of the width an eighth of the view covers at the chest.
  CObject3D* chest = Find(QStringLiteral("Chest"));
  const Vec3f before(chest->GetCurrentGTT().matrix[3]);
  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  const uint32_t depth = UndoDepth();
  Move(onX, Qt::NoButton);
  Press(Qt::LeftButton, onX);
  EXPECT_EQ(Gizmo()->GetDragKind(), CMRSManipulator::DragSpinner);
  Move(onX + QPoint(0, -1), Qt::LeftButton);
  Move(onX + QPoint(0, -51), Qt::LeftButton);
  Move(onX + QPoint(0, -101), Qt::LeftButton);
  Release(Qt::LeftButton, onX + QPoint(0, -101));
  Frame();
  EXPECT_EQ(Gizmo()->GetDragKind(), CMRSManipulator::DragNone);
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  ASSERT_EQ(log.size(), lines + 1) << "one line for the whole drag";
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("TransformAxis "))) << log.back().toStdString();
  EXPECT_EQ(UndoDepth(), depth + 1);
  const Vec3f after(chest->GetCurrentGTT().matrix[3]);
  EXPECT_NEAR(glm::distance(after, before), 100.f * x->GetMoveFactor(), 1e-3f);
  // The factor measured on screen: ten units along the camera's horizontal axis cover `across`
  // pixels of a view `width` pixels wide.
  const Vec3f right = glm::normalize(Vec3f(glm::inverse(ViewMatrix())[0]));
  const float across = float(OnScreen(before + 10.f * right).x() - OnScreen(before).x()) / 10.f;
  const int view = FocusedView();
  const float width = float(InView(view, 1.f, 0.5f).x() - InView(view, 0.f, 0.5f).x());
  ASSERT_GT(across, 0.f);
  const float measured = 0.05f * 0.125f / (2.f * across / width);
  EXPECT_NEAR(x->GetMoveFactor(), measured, 0.02f * measured);
  CUndoRedoManager::Get()->Undo(Document());
  EXPECT_NEAR(chest->GetCurrentGTT().matrix[3].x, before.x, 1e-4f);
}

}  // namespace
