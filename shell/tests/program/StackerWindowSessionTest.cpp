// The Stacker window in the running program: a document with the walker is opened in the animation
// context, where the window opens with the other animation windows and lists the walk layer's keys.
// The first key is dragged below the second in the list: the hip's poses swap places, the times stay,
// and one undo brings the order back.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animeditors/RenderKeyList.h"
#include "animeditors/StackerDialog.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Times = std::vector<int32_t>;

}  // namespace

TEST_F(UserSession, AKeyDraggedInTheStackerMovesBelowTheNextOneInOneUndoStep) {
  ASSERT_NE(Open(WriteCharacterDocument("walk.pom", 1)), nullptr);
  const WalkLayer found = MakeWalkLayerCurrent();
  ASSERT_NE(found.track, nullptr);
  CAnimStack* layer = found.layer;
  CAnimTrackMRS* track = found.track;
  auto hipX = [&](uint32_t key) { return track->GetKeyMRS(key)->GetMRS().translationX; };
  Frame();

  auto* window = dynamic_cast<CStackerDialog*>(CDialogManager::Get()->FindDialog(&CStackerDialog::DialogReg));
  ASSERT_NE(window, nullptr) << "the Stacker opens in the animation context";
  CRenderKeyList* list = window->GetKeyList();
  ASSERT_TRUE(list->IsVisible());
  ASSERT_EQ(list->GetStack(), layer);
  ASSERT_EQ(list->GetRowCount(), 2);  // keys at frames 0 and 10; frame 20 closes the walk
  ASSERT_EQ(list->GetTimeEdits().size(), 2u);

  const QRectangle rows = list->GetWindowRect();
  const int h = list->GetRowHeight();
  const int x = (rows.left + rows.right) / 2;
  const QPoint first(x, rows.top + h / 2);
  const QPoint belowSecond(x, rows.top + 2 * h);
  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  Drag(Qt::LeftButton, first, belowSecond);
  Frame();

  EXPECT_EQ(KeyTimes(layer), (Times{0, 10, 20}));
  EXPECT_FLOAT_EQ(hipX(0), Stride);
  EXPECT_FLOAT_EQ(hipX(1), 0.f);
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  ASSERT_GT(log.size(), lines);
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("StackerMoveKeys "))) << log.back().toStdString();

  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_FLOAT_EQ(hipX(0), 0.f);
  EXPECT_FLOAT_EQ(hipX(1), Stride);
}

TEST_F(UserSession, TheStackerShowsALoopingLayerASelectionAndADragPicture) {
  ASSERT_NE(Open(WriteCharacterDocument("loop.pom", 1)), nullptr);
  const WalkLayer found = MakeWalkLayerCurrent();
  ASSERT_NE(found.layer, nullptr);
  CAnimStack* layer = found.layer;
  Frame();
  auto* window = dynamic_cast<CStackerDialog*>(CDialogManager::Get()->FindDialog(&CStackerDialog::DialogReg));
  ASSERT_NE(window, nullptr);
  CRenderKeyList* list = window->GetKeyList();
  ASSERT_EQ(list->GetRowCount(), 2);

  // The loop button makes the closing entry a key of its own, listed as "Loop".
  const QRectangle loop = window->GetLoopButton()->GetWindowRect();
  Click(QPoint((loop.left + loop.right) / 2, (loop.top + loop.bottom) / 2));
  Frame();
  ASSERT_EQ(layer->GetFlags() & CAnimStack::FlagLoop, CAnimStack::FlagLoop);
  ASSERT_EQ(list->GetRowCount(), 3);

  const QRectangle rows = list->GetWindowRect();
  const int h = list->GetRowHeight();
  const int x = (rows.left + rows.right) / 2;
  auto row = [&](int k) { return QPoint(x, rows.top + k * h + h / 2); };
  // The loop row does not drag.
  Drag(Qt::LeftButton, row(2), row(0));
  Frame();
  EXPECT_EQ(KeyTimes(layer), (Times{0, 10, 20}));
  EXPECT_FALSE(list->IsDragging());
  Click(row(0));
  Click(row(1), Qt::ControlModifier);

  // A drag of both keys held over the boundary before the loop row.
  Move(row(0), Qt::NoButton);
  Press(Qt::LeftButton, row(0));
  for (int i = 1; i <= 8; ++i) {
    Move(row(0) + QPoint(0, (2 * h - h / 2) * i / 8), Qt::LeftButton);
    Wait(1);
  }
  ASSERT_TRUE(list->IsDragging());
  EXPECT_EQ(list->GetDraggedKeys(), (std::vector<unsigned>{0, 1}));
  EXPECT_EQ(list->GetDropIndex(), 2u);
  const QImage shown = Frame();
  const QRectangle rect = window->GetWindowRect();
  EXPECT_TRUE(
      pomtest::MatchesGolden(shown.copy(rect.left, rect.top, rect.Width(), rect.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/StackerWindow.png")));
  Release(Qt::LeftButton, row(0) + QPoint(0, 2 * h - h / 2));
  Frame();
  EXPECT_FALSE(list->IsDragging());
}
