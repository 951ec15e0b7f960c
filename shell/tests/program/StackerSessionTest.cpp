// The Stacker's commands in the running program: in the animation context N and B switch the
// walk layer's next and previous ghosts (display switches, no undo step), the second half of the
// keys is quick-selected and its gap widened by the preference's step with the "+" key (one undo
// step, undone back to the former times), then narrowed with "-"; and the preferences window
// shows the Stacker page (compared with its golden picture).
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "app/preferences/StackerPreferences.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"
#include "ui/pages/PreferencesDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST_F(UserSession, StackerKeysSwitchGhostsAndTheGapStepIsOneUndoStep) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  Frame();
  auto* layer = dynamic_cast<CAnimStack*>(CDialogManager::Get()->GetCurrentStack());
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->GetFlagsNoModify(), 0u);
  CUndoRedoManager* undo = CUndoRedoManager::Get();
  const bool couldUndo = undo->CanUndo(Document());

  Key(Qt::Key_N);
  EXPECT_EQ(layer->GetFlagsNoModify(), CAnimStack::ShowNextGhosts);
  Key(Qt::Key_B);
  EXPECT_EQ(layer->GetFlagsNoModify(), CAnimStack::ShowNextGhosts | CAnimStack::ShowPreviousGhosts);
  Key(Qt::Key_N);
  EXPECT_EQ(layer->GetFlagsNoModify(), CAnimStack::ShowPreviousGhosts);
  Frame();
  // Ghost switches change the display only.
  EXPECT_EQ(undo->CanUndo(Document()), couldUndo);

  // Keys 0 and 10, closed at 20: the second half is key 1, whose gap grows by 4 frames.
  const std::vector<int32_t> before = KeyTimes(layer);
  ASSERT_EQ(before, (std::vector<int32_t>{0, 10, 20}));
  ASSERT_TRUE(Run("QuickSelectSecondHalfKeys"));
  const auto* selection =
      dynamic_cast<const CAnimStackSelection*>(layer->GetChild(CAnimStackSelection::ClassReg()));
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->GetSelectionArray(), (std::vector<uint8_t>{0, 1, 0}));
  // "+" widens the gap in the animation context.
  Key(Qt::Key_Plus);
  EXPECT_EQ(KeyTimes(layer), (std::vector<int32_t>{0, 14, 24}));
  EXPECT_EQ(undo->GetUndoCmdName(Document(), 0), CAtom("IncreaseKeyGap"));
  undo->Undo(Document());
  Frame();
  EXPECT_EQ(KeyTimes(layer), before);
  // The selection is no modification of the document: nothing is left to undo.
  EXPECT_EQ(undo->CanUndo(Document()), couldUndo) << "the widening was one undo step";
  // "-" narrows it again, as its own step.
  Key(Qt::Key_Minus);
  EXPECT_EQ(KeyTimes(layer), (std::vector<int32_t>{0, 6, 16}));
  EXPECT_EQ(undo->GetUndoCmdName(Document(), 0), CAtom("DecreaseKeyGap"));

  // Control+Shift+A selects every key; a plain A does not.
  Key(Qt::Key_A);
  EXPECT_EQ(selection->GetSelectionArray(), (std::vector<uint8_t>{0, 1, 0}));
  Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(selection->GetSelectionArray(), (std::vector<uint8_t>{1, 1, 0}));
}

TEST_F(UserSession, ThePreferencesWindowShowsTheStackerPage) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  Frame();
  CPreferencesDialog* window = OpenPreferencesDialog(_host->GetRoot());
  ASSERT_NE(window, nullptr);
  CStackerPreferences* node = CStackerPreferences::Find();
  ASSERT_NE(node, nullptr);
  window->SetActivePreferences(node);
  ASSERT_EQ(window->GetActivePreferences(), node);
  // The pointer rests outside the window, so that nothing is lit in the picture.
  Move(QPoint(2, 2), Qt::NoButton);
  const QImage shown = Frame();
  const QRectangle rect = window->GetPanel()->GetWindowRect();
  EXPECT_TRUE(pomtest::MatchesGolden(
      shown.copy(rect.left, rect.top, rect.Width(), rect.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/StackerPreferences.png")));
  window->DestroyWindow();
  Frame();
}

}  // namespace
