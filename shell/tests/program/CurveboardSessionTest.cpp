// The curve editor in the running program: a character document opened in the animation context
// with its hip selected; F3 switches to the two views and the curve editor, which draws the hip's
// curves and keys in the third view (the walk along x rising from 0 to a stride at frame 10). A
// Shift rectangle drawn around the key of x at frame 10 selects that key alone, which is then
// drawn in the highlight colour, as one logged command.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackSelection.h"
#include "animation/Animation.h"
#include "animeditors/Curveboard.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

// Whether a pixel within `radius` of `at` passes `test`.
template <class Test>
bool PixelNear(const QImage& frame, QPoint at, int radius, Test test) {
  for (int y = at.y() - radius; y <= at.y() + radius; ++y)
    for (int x = at.x() - radius; x <= at.x() + radius; ++x)
      if (frame.rect().contains(x, y) && test(QColor(frame.pixel(x, y)))) return true;
  return false;
}

// The X channels' red, also as the unselected curves draw it: at alpha 100 over the background.
bool Reddish(const QColor& c) {
  return c.red() > c.green() + 40 && c.red() > c.blue() + 40;
}

bool LightGrey(const QColor& c) {
  return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

TEST_F(UserSession, F3ShowsTheCurveEditorWhichDrawsTheSelectedHipAndSelectsAKeyByRectangle) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  CObject3D* hip = Find(JointNames[0]);
  ASSERT_NE(hip, nullptr);
  Edit([&] {
    CSelectionManager::Get(Scene())->DeselectAllControllers();
    CSelection::SelectObject(hip);
  });
  Frame();
  CCurveboard* curves = CCurveboard::GetInstance();
  ASSERT_NE(curves, nullptr);
  EXPECT_FALSE(curves->IsVisible()) << "single view, the curve editor not asked for";

  // F3 docks the curve editor; the user closes the Picker that stands over its keys.
  ASSERT_TRUE(DockCurveEditor());
  QImage frame = Frame();
  ASSERT_TRUE(curves->IsVisible());
  ASSERT_EQ(curves->GetTracks().GetCount(), 1u);
  CAnimTrackBase* track = curves->GetTracks()[0];
  ASSERT_EQ(track->GetTarget(), hip);
  QRectangle area;
  ASSERT_TRUE(Scene()->RetrieveCurveboardViewRectOrNot(area, false));

  // Translation X: key 1 at frame 10 holds the stride; the curve is drawn in the channel's red.
  QPointF key;
  ASSERT_TRUE(curves->GetKeyPoint(0, 0, 1, key));
  const QPoint at(int(key.x()), int(key.y()));
  ASSERT_TRUE(at.x() > area.left && at.x() < area.right && at.y() > area.top && at.y() < area.bottom)
      << "the key lies in the curve editor's view " << testing::PrintToString(at);
  EXPECT_TRUE(PixelNear(frame, at, 3, Reddish)) << "the key of x, unselected";
  QPointF middle;
  ASSERT_TRUE(curves->GetKeyPoint(0, 0, 0, middle));
  const QPoint halfway((at.x() + int(middle.x())) / 2,
                       int(curves->GetMapping().ValueToY(curves->GetCache()[0].values[5 * 9])));
  EXPECT_TRUE(PixelNear(frame, halfway, 2, Reddish)) << "the curve of x at frame 5";

  // Shift and a rectangle around the key: that key alone, one command.
  CUserActionManager* actions = CUserActionManager::Get();
  const size_t lines = actions->GetLogLines().size();
  Press(Qt::LeftButton, at + QPoint(-6, -6), Qt::ShiftModifier);
  Move(at + QPoint(0, 0), Qt::LeftButton, Qt::ShiftModifier);
  Move(at + QPoint(6, 6), Qt::LeftButton, Qt::ShiftModifier);
  Release(Qt::LeftButton, at + QPoint(6, 6), Qt::ShiftModifier);
  auto* selection = static_cast<CAnimTrackSelection*>(track->GetChild(CAnimTrackSelection::ClassReg()));
  ASSERT_NE(selection, nullptr);
  ASSERT_GE(selection->GetSelectionArray().size(), 2u);
  for (size_t k = 0; k < selection->GetSelectionArray().size(); ++k) {
    SCOPED_TRACE(k);
    const CAnimTrackSelection::Masks& masks = selection->GetSelectionArray()[k];
    EXPECT_EQ(masks[0], 0u);
    EXPECT_EQ(masks[1], k == 1 ? 1u : 0u);
    EXPECT_EQ(masks[2], 0u);
  }
  ASSERT_EQ(actions->GetLogLines().size(), lines + 1);
  EXPECT_TRUE(actions->GetLogLines().back().startsWith(QStringLiteral("SelectKeysTangents ")))
      << actions->GetLogLines().back().toStdString();
  frame = Frame();
  EXPECT_TRUE(PixelNear(frame, at, 2, LightGrey)) << "the selected key in the highlight colour";
  // As the user sees it: the hip's curves with their keys, the key of x selected.
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(area.left, area.top, area.Width(), area.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/CurveEditor.png")));
}

}  // namespace
