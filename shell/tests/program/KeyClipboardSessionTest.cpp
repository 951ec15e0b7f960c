// Key copy and paste and the cycle maker in the running program: the walker's hip is clicked in the
// view, its first key is picked in the Stacker and copied with Control+C, the second key picked
// and pasted over with Control+V; then the walk loops and the cycle maker's Cycle Step button
// appends a second step after the first.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "animeditors/CycleDialog.h"
#include "animeditors/RenderKeyList.h"
#include "animeditors/StackerDialog.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Clipboard.h"
#include "objectmodel/UndoRedoManager.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/dialogs/DialogManager.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/dialogs/RenderDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Times = std::vector<int32_t>;

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

}  // namespace

TEST_F(UserSession, KeysCopiedAndPastedByShortcutsAndACycleStepFromTheCycleMaker) {
  ASSERT_NE(Open(WriteCharacterDocument("clip.pom", 1)), nullptr);
  const WalkLayer found = MakeWalkLayerCurrent();
  ASSERT_NE(found.track, nullptr);
  CAnimStack* layer = found.layer;
  CAnimTrackMRS* track = found.track;
  auto hipX = [&](uint32_t key) { return track->GetKeyMRS(key)->GetMRS().translationX; };
  Frame();

  Click(ScreenOf(QStringLiteral("Hip")));
  ASSERT_EQ(Selected(), "Hip");
  auto* stacker =
      dynamic_cast<CStackerDialog*>(CDialogManager::Get()->FindDialog(&CStackerDialog::DialogReg));
  ASSERT_NE(stacker, nullptr);
  CRenderKeyList* list = stacker->GetKeyList();
  const QRectangle rows = list->GetWindowRect();
  const int h = list->GetRowHeight();
  auto row = [&](int k) { return QPoint((rows.left + rows.right) / 2, rows.top + k * h + h / 2); };

  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  Click(row(0));
  Key(Qt::Key_C, Qt::ControlModifier);
  Frame();
  // A copy changes nothing in the document, so it leaves no line in the command log.
  ASSERT_TRUE(CClipboard::Get()->HasObjectKeyData()) << "Control+C copies the picked key";
  Click(row(1));
  Key(Qt::Key_V, Qt::ControlModifier);
  Frame();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().trimmed(), QStringLiteral("PasteKeys"));
  EXPECT_FLOAT_EQ(hipX(0), 0.f);
  EXPECT_FLOAT_EQ(hipX(1), 0.f) << "the first key's pose is pasted over the second";
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_FLOAT_EQ(hipX(1), Stride);

  // The walk loops; the cycle maker opens with the animation windows.
  Click(Centre(stacker->GetLoopButton()->GetWindowRect()));
  Frame();
  ASSERT_EQ(layer->GetFlags() & CAnimStack::FlagLoop, CAnimStack::FlagLoop);
  auto* cycle = dynamic_cast<CCycleDialog*>(CDialogManager::Get()->FindDialog(&CCycleDialog::DialogReg));
  ASSERT_NE(cycle, nullptr) << "the cycle maker opens in the animation context";
  Frame();
  ASSERT_FALSE(cycle->GetStepButton()->IsDisabled()) << "a current layer enables Cycle Step";
  // Its two buttons side by side below the title, inside the window.
  const QRectangle window = cycle->GetWindowRect();
  for (CRenderButtonStampBox* button : {cycle->GetStepButton(), cycle->GetSideButton()}) {
    const QRectangle r = button->GetWindowRect();
    EXPECT_GT(r.Width(), 16);
    EXPECT_TRUE(r.left >= window.left && r.right <= window.right && r.bottom <= window.bottom);
  }
  EXPECT_LT(cycle->GetStepButton()->GetWindowRect().right, cycle->GetSideButton()->GetWindowRect().left);
  {
    const QImage frame = Frame();
    EXPECT_TRUE(pomtest::MatchesGolden(
        frame.copy(window.left + 3, window.top + 3, window.Width() - 6, window.Height() - 6),
        QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/CycleMaker.png")));
  }
  Click(Centre(cycle->GetStepButton()->GetWindowRect()));
  Frame();
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("CycleStep "))) << log.back().toStdString();
  // Keys 0 and 10 with the loop closing at 20: a second step at 20 and 30, closing at 40, whose
  // first key carries the hip's first pose (the hip is a centre joint: mirrored onto itself).
  EXPECT_EQ(KeyTimes(layer), (Times{0, 10, 20, 30, 40}));
  EXPECT_NEAR(hipX(2), -hipX(0), 1e-4f);
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_EQ(KeyTimes(layer), (Times{0, 10, 20}));
}
