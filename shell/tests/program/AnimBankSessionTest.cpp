// The animation bank in the running program: in the animation context its window is open; its
// create button makes "New animation" (current, selected, its row open for renaming in place); the
// row's context menu opens the rename tool, whose prefix field and rename button rename the new
// animation as one undo step.
#include "shell/tests/program/UserSession.h"

#include "animation/Animation.h"
#include "animeditors/AnimBankDialog.h"
#include "animeditors/AnimBankListCtrl.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenameDialog.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class AnimBankSession : public UserSession {
 protected:
  // A host point on the row of `item` in the bank list, or (-1, -1) when it is not shown.
  static QPoint RowOf(const CAnimListCtrl* list, void* item) {
    const QRectangle rect = list->GetWindowRect();
    for (int y = rect.top; y <= rect.bottom; ++y) {
      const QPoint at((rect.left + rect.right) / 2, y + list->GetItemHeight() / 2);
      if (list->GetDragDestElement(QPoint(at.x(), y)) == item && list->GetDragDestElement(at) == item)
        return at;
    }
    return QPoint(-1, -1);
  }
  std::vector<CContextMenu*> OpenMenus() const {
    std::vector<CContextMenu*> menus;
    for (CRenderControl* control : _host->GetControlHost()->GetPopups(CControlHost::PopupContextMenus))
      if (auto* menu = dynamic_cast<CContextMenu*>(control)) menus.push_back(menu);
    return menus;
  }
  // The middle of row `row` of an open menu of plain texts, in host pixels.
  static QPoint MenuRow(const CContextMenu& menu, unsigned row) {
    const QRectangle client = menu.GetAbsClientRect();
    const int line = int(menu.GetLineHeight());
    return QPoint((client.left + client.right) / 2,
                  client.top + int(menu.GetTopMargin()) + line / 2 + int(row) * line + line / 2);
  }
};

TEST_F(AnimBankSession, TheBankMakesAnAnimationAndTheRenameToolRenamesIt) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  Frame();
  auto* bank = dynamic_cast<CAnimBankDialog*>(CDialogManager::Get()->FindDialog(&CAnimBankDialog::DialogReg));
  ASSERT_NE(bank, nullptr) << "the bank window opens with the animation context";
  auto* character = dynamic_cast<CCharacter*>(CDialogManager::Get()->GetCurrentCharacter());
  ASSERT_NE(character, nullptr);
  CAnimation* walk = character->GetCurrentAnim();
  ASSERT_NE(walk, nullptr);
  CAnimListCtrl* list = bank->GetList();
  ASSERT_EQ(list->GetEntries().size(), 1u);
  CUserActionManager* actions = CUserActionManager::Get();

  // The create button: "New animation", current and selected, its row open for renaming.
  size_t lines = actions->GetLogLines().size();
  Click(Centre(bank->GetCreateButton()->GetWindowRect()));
  Frame();
  CAnimation* made = character->GetCurrentAnim();
  ASSERT_NE(made, walk);
  EXPECT_EQ(made->GetName().GetName(), QStringLiteral("New animation"));
  ASSERT_GT(actions->GetLogLines().size(), lines);
  EXPECT_TRUE(actions->GetLogLines()[lines].startsWith(QStringLiteral("AnimBankCreateAnim ")))
      << actions->GetLogLines()[lines].toStdString();
  EXPECT_EQ(list->GetRenameItem(), made);
  ASSERT_NE(list->GetRenameEdit(), nullptr);
  // Return keeps the proposed name.
  Key(Qt::Key_Return);
  Frame();
  EXPECT_EQ(list->GetRenameEdit(), nullptr);
  EXPECT_EQ(made->GetName().GetName(), QStringLiteral("New animation"));
  ASSERT_EQ(list->GetEntries().size(), 2u);

  // The row's context menu: "Rename Tool" opens the rename window.
  const QPoint row = RowOf(list, made);
  ASSERT_NE(row, QPoint(-1, -1));
  Press(Qt::RightButton, row);
  Release(Qt::RightButton, row);
  Frame();
  std::vector<CContextMenu*> menus = OpenMenus();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0]->GetEntryId(1), 1057u);
  Click(MenuRow(*menus[0], 1));
  Frame();
  CRenameDialog* rename = CRenameDialog::FindOpen();
  ASSERT_NE(rename, nullptr);
  EXPECT_EQ(rename->GetLastClicked(), CRenameDialog::LastClickedAnimations);

  // The prefix field, typed, and the rename button.
  Click(Centre(rename->GetPrefixField()->GetWindowRect()));
  Type(QStringLiteral("run_"));
  Frame();
  EXPECT_EQ(rename->GetPrefixField()->GetString(), QStringLiteral("run_"));
  lines = actions->GetLogLines().size();
  Click(Centre(rename->GetRenameButton()->GetWindowRect()));
  Frame();
  EXPECT_EQ(made->GetName().GetName(), QStringLiteral("run_New animation"));
  EXPECT_EQ(walk->GetName().GetName(), QStringLiteral("Walk"));
  ASSERT_EQ(actions->GetLogLines().size(), lines + 1);
  EXPECT_TRUE(actions->GetLogLines()[lines].startsWith(QStringLiteral("MultiRename {")))
      << actions->GetLogLines()[lines].toStdString();

  // The rename is one undo step.
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_EQ(made->GetName().GetName(), QStringLiteral("New animation"));
  EXPECT_EQ(list->GetEntries().size(), 2u);
}

}  // namespace
