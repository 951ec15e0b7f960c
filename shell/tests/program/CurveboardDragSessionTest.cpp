// Editing a key in the curve editor of the running program: a document with the walker opens in the
// animation context, the hip is clicked in the view and F3 docks the curve editor. The hip's X key
// at frame 10 is dragged up: its value grows by the value the pointer rose, the press's selection
// and the drag are one log line each, and one undo brings the value back. A right drag on the curve
// then scales the selected key around the value under the pointer.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "animeditors/Curveboard.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>

TEST_F(UserSession, AKeyDraggedUpInTheCurveEditorGainsValueInOneUndoStep) {
  ASSERT_NE(Open(WriteCharacterDocument("curves.pom", 1)), nullptr);
  const WalkLayer found = MakeWalkLayerCurrent();
  ASSERT_NE(found.track, nullptr);
  CObject3D* hip = found.hip;
  CAnimTrackMRS* track = found.track;
  auto hipX = [&](uint32_t key) { return track->GetKeyMRS(key)->GetMRS().translationX; };
  ASSERT_FLOAT_EQ(hipX(1), Stride);

  Frame();
  Click(ScreenOf(JointNames[0]));
  ASSERT_TRUE(hip->IsSelected());
  // F3 docks the curve editor; the user closes the Picker that stands over its keys.
  ASSERT_TRUE(DockCurveEditor());
  Frame();

  CCurveboard* board = CCurveboard::GetInstance();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->IsVisible());
  ASSERT_EQ(board->GetTracks().GetCount(), 1u);
  QPointF key;
  ASSERT_TRUE(board->GetKeyPoint(0, 0, 1, key));
  const QPoint from(static_cast<int>(std::lround(key.x())), static_cast<int>(std::lround(key.y())));
  const float valueAbove = board->GetValueAt(from.y() - 40) - board->GetValueAt(from.y());
  ASSERT_GT(valueAbove, 0.f);

  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  Move(from, Qt::NoButton);
  Press(Qt::LeftButton, from);
  for (int i = 1; i <= 8; ++i) {
    Move(from - QPoint(0, 5 * i), Qt::LeftButton);
    Wait(1);
  }
  Release(Qt::LeftButton, from - QPoint(0, 40));
  Frame();

  EXPECT_NEAR(hipX(1), Stride + valueAbove, std::fabs(valueAbove) * 0.05f);
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  ASSERT_EQ(log.size(), lines + 2);  // the key's selection, then the drag
  EXPECT_TRUE(log[lines].startsWith(QStringLiteral("SelectKey "))) << log[lines].toStdString();
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("CurveboardMoveKey "))) << log.back().toStdString();

  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_FLOAT_EQ(hipX(1), Stride);

  // The key stays selected; a right drag on the curve at frame 5 scales it around the value under
  // the pointer, 0.995 per pixel down from where the drag started.
  const QPoint onCurve(
      static_cast<int>(std::lround(board->GetMapping().TimeToX(5.f))),
      static_cast<int>(std::lround(board->GetMapping().ValueToY(board->GetCache()[0].values[5 * 9]))));
  const float pivot = board->GetValueAt(onCurve.y());
  const int start = QApplication::startDragDistance() + 2;
  Move(onCurve, Qt::NoButton);
  Press(Qt::RightButton, onCurve);
  Move(onCurve + QPoint(0, start), Qt::RightButton);
  Wait(1);
  Move(onCurve + QPoint(0, start + 40), Qt::RightButton);
  Wait(1);
  Release(Qt::RightButton, onCurve + QPoint(0, start + 40));
  Frame();
  EXPECT_NEAR(hipX(1), (Stride - pivot) * std::pow(0.995f, 40.f) + pivot, 1e-3f);
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("CurveboardScaleKey "))) << log.back().toStdString();
  CUndoRedoManager::Get()->Undo(Document());
  EXPECT_FLOAT_EQ(hipX(1), Stride);
}
