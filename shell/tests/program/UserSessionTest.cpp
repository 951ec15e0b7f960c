// The program end to end, as a user works with it: a character document opened as a dropped file,
// joints selected with clicks, the camera turned with drags and the wheel, the interface context
// and the open document switched, the animation played, the background colours changed and the
// document saved, closed and opened again. Each test reads what the user sees: the picture, the
// selection, the properties window, the dialogs, the focused camera.
#include "shell/tests/program/UserSession.h"

#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/workspace/WorkspaceManager.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <cstdint>

namespace {

CGeneralPreferences* General() {
  return CPreferences::Get()->GetPrefNode<CGeneralPreferences>();
}

int Distance(QPoint a, QPoint b) {
  return int(std::lround(std::hypot(double(a.x() - b.x()), double(a.y() - b.y()))));
}

bool SameMatrix(const Mat4f& a, const Mat4f& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::abs(a[c][r] - b[c][r]) > 1e-4f) return false;
  return true;
}

// A point of the view where nothing is drawn: well to the right of the character.
QPoint EmptySpace(QPoint hip) {
  return hip + QPoint(350, 0);
}

TEST_F(UserSession, AClickSelectsAJointControlClickAddsOneAShiftDragOutlinesARectangleAndAnEmptyClickClears) {
  ASSERT_NE(Open(WriteCharacterDocument("select.pom", 0)), nullptr);
  QImage frame = Frame();
  const QPoint chest = ScreenOf("Chest");
  const QPoint head = ScreenOf("Head");
  ASSERT_TRUE(ColourNear(frame, chest, JointColour))
      << "the chest is drawn at " << chest.x() << "," << chest.y();
  ASSERT_TRUE(ColourNear(frame, head, JointColour)) << "the head is drawn at " << head.x() << "," << head.y();

  Click(chest);
  EXPECT_EQ(Selected(), "Chest");
  frame = Frame();
  EXPECT_TRUE(ColourNear(frame, chest, LastSelectedColour)) << "the selected chest is drawn white";
  EXPECT_FALSE(ColourNear(frame, head, LastSelectedColour)) << "the head is not selected";

  Click(head, Qt::ControlModifier);
  EXPECT_EQ(Selected(), "Chest, Head");
  frame = Frame();
  EXPECT_TRUE(ColourNear(frame, head, LastSelectedColour));
  EXPECT_FALSE(ColourNear(frame, chest, JointColour)) << "the chest stays selected";

  // A Shift drag over empty space draws the selection rectangle while it lasts and leaves the
  // joints selected (it picks vertices, and there are none).
  const QPoint corner = EmptySpace(ScreenOf("Hip"));
  const QPoint across = corner + QPoint(120, -90);
  const QPoint topEdge((corner.x() + across.x()) / 2, across.y());
  // A light pixel on the rectangle's top edge (the outline is white at half opacity).
  const auto outlined = [&](const QImage& frame) {
    for (int y = topEdge.y() - 2; y <= topEdge.y() + 2; ++y) {
      const QRgb p = frame.pixel(topEdge.x(), y);
      if (qRed(p) > 120 && qGreen(p) > 120 && qBlue(p) > 120) return true;
    }
    return false;
  };
  EXPECT_FALSE(outlined(Frame()));
  Move(corner, Qt::NoButton, Qt::ShiftModifier);
  Press(Qt::LeftButton, corner, Qt::ShiftModifier);
  for (int i = 1; i <= 10; ++i) Move(corner + (across - corner) * i / 10, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_TRUE(outlined(Frame())) << "the rectangle's outline";
  Release(Qt::LeftButton, across, Qt::ShiftModifier);
  EXPECT_FALSE(outlined(Frame())) << "gone after the release";
  EXPECT_EQ(Selected(), "Chest, Head");

  Click(EmptySpace(ScreenOf("Hip")));
  EXPECT_EQ(Selected(), "");
  frame = Frame();
  EXPECT_TRUE(ColourNear(frame, chest, JointColour));
  EXPECT_TRUE(ColourNear(frame, head, JointColour));
}

TEST_F(UserSession, ThePropertiesWindowShowsTheLastClickedJointAndUndoBringsBackTheSelectionBefore) {
  ASSERT_NE(Open(WriteCharacterDocument("properties.pom", 0)), nullptr);
  Frame();
  Click(ScreenOf("Chest"));
  Click(ScreenOf("Head"), Qt::ControlModifier);
  ASSERT_EQ(Selected(), "Chest, Head");
  Frame();
  EXPECT_EQ(PropertiesShownName(), "Head") << "the properties follow the last selected joint";

  // Selecting changes nothing the document stores: an undo takes the selection back together with
  // the stored change next to it, here the frame rate set after the two clicks.
  CScene* scene = Scene();
  ASSERT_NE(scene, nullptr);
  Edit([&] { SetMemberValue(scene, CScene::__FrameRate, FrameRate + 5); });
  Click(EmptySpace(ScreenOf("Hip")));
  ASSERT_EQ(Selected(), "");
  Frame();
  EXPECT_EQ(PropertiesShownName(), "");

  EXPECT_TRUE(Run("Undo")) << "the program has an \"Undo\" command";
  EXPECT_EQ(scene->GetFrameRate(), FrameRate);
  EXPECT_EQ(Selected(), "Chest, Head");
  const QImage frame = Frame();
  EXPECT_TRUE(ColourNear(frame, ScreenOf("Head"), LastSelectedColour));
  EXPECT_EQ(PropertiesShownName(), "Head");

  // Redo gives the stored change back; the click after it was undone with it and is forgotten.
  EXPECT_TRUE(Run("Redo"));
  EXPECT_EQ(scene->GetFrameRate(), FrameRate + 5);
  EXPECT_EQ(Selected(), "Chest, Head");
}

TEST_F(UserSession, DragsAndTheWheelTurnMoveAndZoomTheCameraOfTheViewUnderTheMouse) {
  SetMemberValue(General(), CGeneralPreferences::__RotateAroundSelection, false);
  ASSERT_NE(Open(WriteCharacterDocument("navigate.pom", 0, true)), nullptr);
  QImage frame = Frame();
  const int perspective = ViewShowing("Perspective");
  ASSERT_GE(perspective, 0);
  ASSERT_NE(FocusedView(), perspective) << "the document opens with another view focused";
  const int other = FocusedView();
  EXPECT_TRUE(Outlined(frame, other)) << "the focused view is outlined";
  const std::string selected = Selected();
  const QPoint start = InView(perspective, 0.85f, 0.25f);
  const Mat4f otherCamera = ViewMatrix(other);

  // Each gesture in the perspective view focuses it (the first, the wheel, moves the focus there)
  // and changes its camera, and the joints move in the picture: the zooms change their spacing,
  // the orbit turns them, the pan shifts them.
  struct Case {
    const char* gesture;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"zoom (wheel)", [&] { Wheel(start, 120); }},
      {"orbit (left drag)", [&] { Drag(Qt::LeftButton, start, start + QPoint(120, 0)); }},
      {"pan (middle drag)", [&] { Drag(Qt::MiddleButton, start, start + QPoint(60, 40)); }},
      {"zoom (right drag)", [&] { Drag(Qt::RightButton, start, start + QPoint(0, 80)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gesture);
    const Mat4f camera = ViewMatrix(perspective);
    const QPoint hip = ScreenOf("Hip", perspective);
    const QPoint head = ScreenOf("Head", perspective);
    c.act();
    frame = Frame();
    EXPECT_EQ(FocusedView(), perspective) << "the view under the mouse has the focus";
    EXPECT_TRUE(Outlined(frame, perspective));
    EXPECT_FALSE(Outlined(frame, other));
    EXPECT_FALSE(SameMatrix(ViewMatrix(perspective), camera)) << "its camera moved";
    const QPoint hipNow = ScreenOf("Hip", perspective);
    const QPoint headNow = ScreenOf("Head", perspective);
    EXPECT_GE(Distance(hip, hipNow) + Distance(head, headNow), 6) << "the joints moved on the screen";
    EXPECT_TRUE(ColourNear(frame, headNow, JointColour)) << "the head is drawn where it now projects";
  }
  EXPECT_TRUE(SameMatrix(ViewMatrix(other), otherCamera)) << "the other views keep their cameras";
  EXPECT_EQ(Selected(), selected) << "drags select nothing";
}

TEST_F(UserSession, WithRotateAroundSelectionTheOrbitPivotsOnTheSelectedJoint) {
  SetMemberValue(General(), CGeneralPreferences::__RotateAroundSelection, true);
  ASSERT_NE(Open(WriteCharacterDocument("pivot.pom", 0)), nullptr);
  Frame();
  const QPoint neck = ScreenOf("Neck");
  Click(neck);
  ASSERT_EQ(Selected(), "Neck");
  Frame();
  const QPoint hip = ScreenOf("Hip");
  const QPoint start = EmptySpace(hip);
  Drag(Qt::LeftButton, start, start + QPoint(150, 60));
  const QImage frame = Frame();
  EXPECT_LE(Distance(ScreenOf("Neck"), neck), 2) << "the selected neck stays where it was";
  EXPECT_GE(Distance(ScreenOf("Hip"), hip), 10) << "the rest of the character turns around it";
  EXPECT_TRUE(ColourNear(frame, neck, LastSelectedColour));
}

TEST_F(UserSession, TheAnimationContextChangesTheDialogLayoutAndAnotherDocumentShowsItsScene) {
  CFileObject* first = Open(WriteCharacterDocument("rigging.pom", 0));
  ASSERT_NE(first, nullptr);
  CScene* firstScene = Scene();
  const QRectangle rigging = PropertiesRect();
  ASSERT_FALSE(rigging.IsEmpty()) << "the properties window is open in the rigging layout";

  Edit([&] { SetMemberValue(firstScene, CScene::__InterfaceContextIndex, uint8_t(1)); });
  Frame();
  EXPECT_EQ(CDialogManager::Get()->GetInterfaceContext(), 1);
  const QRectangle animation = PropertiesRect();
  EXPECT_NE(animation.top, rigging.top) << "the animation layout places the properties window lower";
  EXPECT_LT(animation.Height(), rigging.Height()) << "and folds it";

  Edit([&] { SetMemberValue(firstScene, CScene::__InterfaceContextIndex, uint8_t(0)); });
  Frame();
  EXPECT_EQ(PropertiesRect().top, rigging.top) << "back in rigging, the rigging layout again";

  // A second document, then the first again: the dialogs show the scene of the current one.
  CFileObject* second = Open(WriteCharacterDocument("second.pom", 1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(CDialogManager::Get()->GetCurrentScene(), Scene());
  EXPECT_EQ(CDialogManager::Get()->GetInterfaceContext(), 1);
  EXPECT_LT(PropertiesRect().Height(), rigging.Height());
  const QPoint firstTab = TabOf(0);
  ASSERT_GE(firstTab.x(), 0) << "the first document's tab is on the tab bar";
  Click(firstTab);
  Frame();
  EXPECT_EQ(Document(), first);
  EXPECT_EQ(CDialogManager::Get()->GetCurrentScene(), firstScene);
  EXPECT_EQ(CDialogManager::Get()->GetInterfaceContext(), 0);
  EXPECT_EQ(PropertiesRect().top, rigging.top);
}

TEST_F(UserSession, PlayAdvancesTheFrameAtTheSceneRateAndMovesTheJointsPlayAgainKeepsTheFrame) {
  // With the unified timeline, stopping leaves the timeline on the frame shown last.
  CTimelinePreferences* timeline = CTimelinePreferences::Find();
  ASSERT_NE(timeline, nullptr);
  SetMemberValue(timeline, CTimelinePreferences::__UnifiedTimeline, true);
  ASSERT_NE(Open(WriteCharacterDocument("play.pom", 1)), nullptr);
  static int64_t s_now = 0;
  s_now = 0;
  CViewInteraction::Get().GetPlaybackClock().SetTimeSource([] { return s_now; });
  // The head is not selected: it shows the joints' colour wherever the walking hip carries it.
  QImage frame = Frame();
  const QPoint head = ScreenOf("Head");
  ASSERT_TRUE(ColourNear(frame, head, JointColour)) << head.x() << "," << head.y();

  // Return, the shortcut of "Play", starts playback.
  Key(Qt::Key_Return);
  // 200 ms at 25 frames a second: frame 5, the hip half-way to its second key.
  s_now = 200;
  // The render timer's next tick reads the clock.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Document()->GetCurrentFrame() == 5; }, 10000))
      << "frame " << Document()->GetCurrentFrame();
  frame = Frame();
  const QPoint moved = ScreenOf("Head");
  EXPECT_GE(moved.x() - head.x(), 10) << "the character walks to the right";
  EXPECT_TRUE(ColourNear(frame, moved, JointColour)) << "and is drawn there";
  EXPECT_FALSE(ColourNear(frame, head, JointColour, 2)) << "and no longer where it stood";

  // "Play" again stops on frame 5: the clock runs on, the frame and the picture stay.
  ASSERT_TRUE(Run("Play")) << "the program has a \"Play\" command";
  s_now = 320;
  Wait(60);
  frame = Frame();
  EXPECT_EQ(Scene()->GetCurrentTimeOnTimeLine(), 5);
  EXPECT_EQ(Document()->GetCurrentFrame(), 5);
  EXPECT_EQ(ScreenOf("Head"), moved);
  EXPECT_TRUE(ColourNear(frame, moved, JointColour));

  CViewInteraction::Get().GetPlaybackClock().SetTimeSource(nullptr);
  SetMemberValue(timeline, CTimelinePreferences::__UnifiedTimeline, false);
}

TEST_F(UserSession, MovingTheTimelineShowsThePoseOfItsFrame) {
  ASSERT_NE(Open(WriteCharacterDocument("timeline.pom", 1)), nullptr);
  QImage frame = Frame();
  const QPoint head = ScreenOf("Head");
  ASSERT_TRUE(ColourNear(frame, head, JointColour));
  CScene* scene = Scene();
  // Frame 10 holds the hip's second key: the whole stride to the right.
  Edit([&] { scene->SetCurrentTimeOnTimeLine(10); });
  frame = Frame();
  EXPECT_EQ(Document()->GetCurrentFrame(), 10) << "the views draw the timeline's frame";
  const QPoint strode = ScreenOf("Head");
  EXPECT_GE(strode.x() - head.x(), 20);
  EXPECT_TRUE(ColourNear(frame, strode, JointColour));
  EXPECT_FALSE(ColourNear(frame, head, JointColour, 2));

  Edit([&] { scene->SetCurrentTimeOnTimeLine(0); });
  frame = Frame();
  EXPECT_EQ(ScreenOf("Head"), head);
  EXPECT_TRUE(ColourNear(frame, head, JointColour));
}

TEST_F(UserSession, TheBackgroundColoursOfThePreferencesShowAtOnce) {
  ASSERT_NE(Open(WriteCharacterDocument("colours.pom", 0)), nullptr);
  QImage frame = Frame();
  // Probes right of the character, clear of it and of the windows on both sides.
  const QPoint top(frame.width() * 3 / 4, frame.height() / 5);
  const QPoint bottom(frame.width() * 3 / 4, frame.height() * 4 / 5);
  EXPECT_GT(qBlue(frame.pixel(top)), qRed(frame.pixel(top))) << "the default background is blue-grey";

  auto* colours = CPreferences::Get()->GetPrefNode<CColorsPreferences>();
  ASSERT_NE(colours, nullptr);
  SetMemberValue(colours, CColorsPreferences::__FirstColorGradient, RGBAi{220, 40, 30, 255});
  SetMemberValue(colours, CColorsPreferences::__SecondColorGradient, RGBAi{20, 40, 210, 255});
  frame = Frame();
  // The gradient runs from the first colour at the top to the second at the bottom.
  EXPECT_GT(qRed(frame.pixel(top)), qBlue(frame.pixel(top)) + 60);
  EXPECT_GT(qBlue(frame.pixel(bottom)), qRed(frame.pixel(bottom)) + 60);

  SetMemberValue(colours, CColorsPreferences::__FirstColorGradient,
                 CColorsPreferences::DefaultFirstColorGradient);
  SetMemberValue(colours, CColorsPreferences::__SecondColorGradient,
                 CColorsPreferences::DefaultSecondColorGradient);
  frame = Frame();
  EXPECT_GT(qBlue(frame.pixel(top)), qRed(frame.pixel(top)));
}

TEST_F(UserSession, SaveCloseAndOpenBringBackTheContextStartAtFrameZeroAndSelectTheFirstJoint) {
  const QString path = WriteCharacterDocument("round trip.pom", 0);
  ASSERT_NE(Open(path), nullptr);
  Click(ScreenOf("Neck"));
  ASSERT_EQ(Selected(), "Neck");
  CScene* scene = Scene();
  Edit([&] { SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1)); });
  Frame();
  const QRectangle animationLayout = PropertiesRect();
  const QPoint hipAt0 = ScreenOf("Hip");
  Edit([&] { scene->SetCurrentTimeOnTimeLine(7); });
  Frame();

  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  ASSERT_TRUE(workspace->SaveFile(Document()));
  workspace->CloseFile(unsigned(workspace->IndexOf(Document())));
  Frame();
  ASSERT_NE(Document()->GetName(), CAtom(path)) << "closed";

  ASSERT_NE(Open(path), nullptr);
  const QImage frame = Frame();
  EXPECT_EQ(Scene()->GetInterfaceContextIndex(), 1);
  EXPECT_EQ(CDialogManager::Get()->GetInterfaceContext(), 1);
  EXPECT_EQ(PropertiesRect().top, animationLayout.top) << "the animation layout";
  // Loading a character puts the time back to 0.
  EXPECT_EQ(Scene()->GetCurrentTimeOnTimeLine(), 0);
  EXPECT_EQ(ScreenOf("Hip"), hipAt0) << "the hip stands where frame 0 puts it";
  // The selection is not written to the file: an opened document selects its character's first
  // joint.
  EXPECT_EQ(Selected(), "Hip");
  EXPECT_TRUE(ColourNear(frame, hipAt0, LastSelectedColour)) << "drawn as the last selected joint";
  EXPECT_EQ(PropertiesShownName(), "Hip");
}

}  // namespace
