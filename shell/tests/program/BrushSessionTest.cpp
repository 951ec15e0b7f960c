// The weight brush in the running program: the user opens a skinned character, picks a joint of the
// skin workshop's list, switches the brush on with its key, strokes over the body with the mouse
// and sees the joint's weight where the brush passed; one Undo takes the whole stroke back. The
// brush's size follows a resize drag while the resize keys are held, and the pointer comes back.
#include "shell/tests/program/SkinnedBodySession.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/HostInput.h"
#include "ui/host/CustomControlGL.h"
#include "views/ActionPaint.h"
#include "views/PainterDialog.h"

#include <QCursor>

#include <gtest/gtest.h>

namespace {

class BrushSession : public SkinnedBodySession {
 protected:
  // Moves the pointer itself too: the brush reads it where the event does not say.
  void PointerTo(QPoint at, Qt::MouseButtons held) {
    QCursor::setPos(_host->mapToGlobal(at));
    Move(at, held);
    Frame();
  }
  const CInteractiveUserAction* ActiveTool() const { return CUserActionManager::Get()->GetActiveTool(); }
  QImage WindowShot(const CRenderControl* window) {
    const QImage frame = Frame();
    const QRectangle rect = window->GetWindowRect();
    return frame.copy(rect.left, rect.top, rect.Width(), rect.Height());
  }
  static QString Golden(const char* name) {
    return QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/") + QString::fromLatin1(name);
  }
};

TEST_F(BrushSession, AStrokeWithTheBrushKeyPaintsTheSelectedJointAndOneUndoTakesItBack) {
  BuildSkinnedBody();
  const QPoint left = OnScreen(Vec3f(-30.f, -10.f, 0.f));
  const QPoint start = left + QPoint(6, -3);
  PointerTo(start, Qt::NoButton);
  Key(Qt::Key_A);
  ASSERT_NE(ActiveTool(), nullptr);
  EXPECT_EQ(&ActiveTool()->GetActionInfo(), &CActionPaint::ActionInfo);
  EXPECT_EQ(CSkinWorkshopPreferences::Find()->GetPaintTool(), CSkinWorkshopPreferences::PaintToolWeights);
  // The painter window shows the add mode pushed and its sliders enabled.
  CPainterDialog* painter = CPainterDialog::FindOpen();
  ASSERT_NE(painter, nullptr) << "the painter window opens with the rigging windows";
  EXPECT_TRUE(painter->GetModeButton(0)->IsPushed());
  EXPECT_TRUE(pomtest::MatchesGolden(WindowShot(painter), Golden("PainterWindow.png")));

  Press(Qt::LeftButton, start);
  for (int step = 1; step <= 3; ++step) PointerTo(start + QPoint(step * 2, 0), Qt::LeftButton);
  Release(Qt::LeftButton, start + QPoint(6, 0));
  Frame();
  EXPECT_NEAR(SecondWeight(0), 0.5f, 1e-5f);
  EXPECT_NEAR(Weight(0, _hipIndex), 0.5f, 1e-5f);
  for (size_t far : {size_t(1), size_t(2)}) EXPECT_FLOAT_EQ(SecondWeight(far), 0.f) << far;

  ASSERT_TRUE(Run("Undo"));
  Frame();
  EXPECT_FLOAT_EQ(SecondWeight(0), 0.f);
  EXPECT_FLOAT_EQ(Weight(0, _hipIndex), 1.f);
  EXPECT_EQ(Selected(), JointNames.at(1).toStdString()) << "one undo took the stroke only";

  // The same key switches the brush off.
  Key(Qt::Key_A);
  EXPECT_EQ(ActiveTool(), nullptr);
  EXPECT_EQ(CSkinWorkshopPreferences::Find()->GetPaintTool(), CSkinWorkshopPreferences::PaintToolNone);
}

// A double click on a painter slider opens an edit over its thumb; the value typed there, clamped
// to the slider's range, is the brush's once Return closes the edit.
TEST_F(BrushSession, ADoubleClickOnAPainterSliderTakesATypedValue) {
  BuildSkinnedBody();
  PointerTo(InView(0, 0.5f, 0.5f), Qt::NoButton);
  Key(Qt::Key_A);
  CPainterDialog* painter = CPainterDialog::FindOpen();
  ASSERT_NE(painter, nullptr);
  Frame();
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetMemberValue(preferences, CSkinWorkshopPreferences::__ValueModeAim, 0.8f);
  const struct {
    CRenderSlideDataSkinPaint* slider;
    const char* typed;
    float (CSkinWorkshopPreferences::*read)() const;
    float expected;
  } cases[] = {
      {painter->GetWeightSlider(), ".3", &CSkinWorkshopPreferences::GetValue, 0.3f},
      {painter->GetStrengthSlider(), "0", &CSkinWorkshopPreferences::GetStrength, 0.01f},
      {painter->GetRadiusSlider(), ".05", &CSkinWorkshopPreferences::GetRadiusFactor, 0.1f},
      {painter->GetRadiusSlider(), ".45", &CSkinWorkshopPreferences::GetRadiusFactor, 0.45f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const QRectangle window = c.slider->GetWindowRect();
    const QRectangle draw = c.slider->GetDrawRect();
    const QRectangle thumb = c.slider->GetThumbRect();
    DoubleClick(QPoint(window.left + thumb.left - draw.left + thumb.Width() / 2,
                       window.top + thumb.top - draw.top + thumb.Height() / 2));
    Frame();
    ASSERT_EQ(c.slider->GetChildren().size(), 1u) << "the double click opens an edit";
    EXPECT_TRUE(c.slider->GetChildren().front()->HasFocus());
    Type(QString::fromLatin1(c.typed));
    Key(Qt::Key_Return);
    Frame();
    EXPECT_NEAR((preferences->*c.read)(), c.expected, 1e-6f);
    EXPECT_TRUE(c.slider->GetChildren().empty()) << "Return closes the edit";
  }
  EXPECT_NEAR(preferences->GetValueModeAim(), 0.8f, 1e-6f) << "the typed weight is the current mode's alone";
  Key(Qt::Key_A);
}

// With the brush on, a middle click that does not move picks the object under the pointer, so the
// user changes the painted joint without leaving the brush; a middle drag over the body neither
// paints nor picks.
TEST_F(BrushSession, AMiddleClickPicksTheJointUnderThePointerAndAMiddleDragPaintsNothing) {
  BuildSkinnedBody();
  const QPoint onBody = OnScreen(Vec3f(-30.f, -10.f, 0.f)) + QPoint(6, -3);
  PointerTo(onBody, Qt::NoButton);
  Key(Qt::Key_A);
  ASSERT_NE(ActiveTool(), nullptr);

  const QPoint third = ScreenOf(JointNames.at(2));
  PointerTo(third, Qt::NoButton);
  Press(Qt::MiddleButton, third);
  Release(Qt::MiddleButton, third);
  Frame();
  EXPECT_EQ(Selected(), JointNames.at(2).toStdString()) << "the middle click picked the joint";
  EXPECT_NE(ActiveTool(), nullptr) << "the brush stays on";

  PointerTo(onBody, Qt::NoButton);
  Press(Qt::MiddleButton, onBody);
  // Moves as the window system reports them with the middle button held (a pointer warp would
  // report none held).
  for (int step = 1; step <= 4; ++step) {
    Move(onBody + QPoint(step * 5, 0), Qt::MiddleButton);
    Frame();
  }
  Release(Qt::MiddleButton, onBody + QPoint(20, 0));
  Frame();
  EXPECT_EQ(Selected(), JointNames.at(2).toStdString()) << "a drag picks nothing";
  for (size_t vertex : {size_t(0), size_t(1), size_t(2)}) {
    EXPECT_FLOAT_EQ(Weight(vertex, _hipIndex), 1.f) << vertex;
    EXPECT_FLOAT_EQ(SecondWeight(vertex), 0.f) << vertex;
  }
  Key(Qt::Key_A);
}

TEST_F(BrushSession, AResizeDragGrowsTheBrushAndPutsThePointerBack) {
  BuildSkinnedBody();
  const QPoint centre = InView(0, 0.5f, 0.5f);
  PointerTo(centre, Qt::NoButton);
  Key(Qt::Key_A);
  ASSERT_NE(ActiveTool(), nullptr);
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetMemberValue(preferences, CSkinWorkshopPreferences::__RadiusFactor, 0.4f);
  // The resize keys held, as their shortcut records them.
  _host->ShortcuttedResizeBrushWhilePaint(1u);
  Frame();
  Press(Qt::LeftButton, centre);
  // 100 pixels to the right in steps longer than the step distance (sqrt(225 x factor)).
  for (int x = 20; x <= 100; x += 20) Move(centre + QPoint(x, 0), Qt::LeftButton);
  Release(Qt::LeftButton, centre + QPoint(100, 0));
  _host->ShortcuttedResizeBrushWhilePaint(0u);
  Frame();
  EXPECT_NEAR(preferences->GetRadiusFactor(), std::min(0.4f * std::pow(0.995f, -100.f), 1.f), 1e-4f);
  EXPECT_NEAR(preferences->GetRadiusFactor(), 0.66f, 0.01f) << "x 1.65";
  EXPECT_EQ(_host->mapFromGlobal(QCursor::pos()), centre) << "the pointer went back where resizing began";
  // Never above 1.
  _host->ShortcuttedResizeBrushWhilePaint(1u);
  Press(Qt::LeftButton, centre);
  for (int x = 20; x <= 200; x += 20) Move(centre + QPoint(x, 0), Qt::LeftButton);
  Release(Qt::LeftButton, centre + QPoint(200, 0));
  _host->ShortcuttedResizeBrushWhilePaint(0u);
  EXPECT_FLOAT_EQ(preferences->GetRadiusFactor(), 1.f);
  Key(Qt::Key_A);
}

}  // namespace
