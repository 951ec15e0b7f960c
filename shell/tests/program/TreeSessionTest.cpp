// The Tree window in the running program: a document with the walker opens in the rigging
// context, where the Tree opens with the other rigging windows and lists the scene's objects. A
// click on a joint's row selects it; a click on the selected row opens its name edit, and typing a
// name and Return renames it with one "RenameObject" line; dragging the head's row onto the hip's
// moves the head under the hip where it stood; the Delete key deletes the selected joint and undo
// brings it back. The window is a golden.
#include "shell/tests/program/UserSession.h"

#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/HierarchyTree.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/controls/RenameEdit.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

namespace {

class TreeSession : public UserSession {
 protected:
  static CHierarchyDialog* Tree() { return CHierarchyDialog::FindOpen(); }
  // A host point on the text of the row of `item`, or (-1, -1) when it is not shown.
  static QPoint RowOf(const CHierarchyCtrl* tree, void* item) {
    const QRectangle rect = tree->GetWindowRect();
    const unsigned row = tree->RowOf(item);
    if (row >= tree->GetEntries().size()) return QPoint(-1, -1);
    const int x = rect.left + 30 + int(tree->GetEntries()[row].depth) * 16;
    for (int y = rect.top; y <= rect.bottom; ++y) {
      const QPoint at(x, y + tree->GetItemHeight() / 2);
      if (tree->GetDragDestElement(QPoint(x, y)) == item && tree->GetDragDestElement(at) == item) return at;
    }
    return QPoint(-1, -1);
  }
  QImage WindowShot(const CHierarchyDialog* dialog) {
    const QImage frame = Frame();
    const QRectangle rect = dialog->GetWindowRect();
    return frame.copy(rect.left, rect.top, rect.Width(), rect.Height());
  }
  QStringList RowNames(const CHierarchyCtrl* tree) const {
    QStringList names;
    for (const CRenderTreeCtrl::Entry& entry : tree->GetEntries()) {
      QString text;
      tree->GetString(entry.item, text);
      names << text;
    }
    return names;
  }
};

TEST_F(TreeSession, TheTreeSelectsRenamesReparentsAndDeletes) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  CHierarchyDialog* dialog = Tree();
  ASSERT_NE(dialog, nullptr) << "the Tree opens with the rigging windows";
  CHierarchyCtrl* tree = dialog->GetTree();
  CObject3D* head = Find(JointNames[3]);
  ASSERT_NE(head, nullptr);
  // Every row down to the head is opened.
  tree->Focus(head);
  Frame();
  const QStringList rows = RowNames(tree);
  for (const QString& name : JointNames) EXPECT_TRUE(rows.contains(name)) << rows.join(", ").toStdString();
  EXPECT_TRUE(rows.contains(QStringLiteral("Walker")));

  // A click on the chest's row selects the chest alone.
  CObject3D* chest = Find(JointNames[1]);
  const QPoint chestRow = RowOf(tree, chest);
  ASSERT_NE(chestRow, QPoint(-1, -1));
  Click(chestRow);
  Frame();
  EXPECT_EQ(Selected(), JointNames[1].toStdString());
  EXPECT_TRUE(pomtest::MatchesGolden(
      WindowShot(dialog), QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/TreeWindow.png")));

  // A second click on the only selected row opens its name edit; the typed name replaces it.
  CUserActionManager* actions = CUserActionManager::Get();
  Wait(600);
  Click(chestRow);
  Frame();
  ASSERT_NE(tree->GetRenameEdit(), nullptr);
  // The old name erased from its end, then the new one typed.
  Key(Qt::Key_End);
  for (int i = 0; i < JointNames[1].size(); ++i) Key(Qt::Key_Backspace);
  Type(QStringLiteral("Torso"));
  size_t lines = actions->GetLogLines().size();
  Key(Qt::Key_Return);
  Frame();
  EXPECT_EQ(chest->GetName().GetName(), QStringLiteral("Torso"));
  ASSERT_EQ(actions->GetLogLines().size(), lines + 1);
  EXPECT_TRUE(actions->GetLogLines()[lines].startsWith(QStringLiteral("RenameObject ")))
      << actions->GetLogLines()[lines].toStdString();

  // The head's row dragged onto the hip's: the head moves under the hip where it stood.
  CObject3D* hip = Find(JointNames[0]);
  const Mat4f before = head->GetRefPoseGTM();
  Click(RowOf(tree, head));
  Frame();
  lines = actions->GetLogLines().size();
  Drag(Qt::LeftButton, RowOf(tree, head), RowOf(tree, hip));
  Frame();
  ASSERT_EQ(head->GetParent(), hip);
  const Mat4f after = head->GetRefPoseGTM();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(after[c][r], before[c][r], 1e-5f) << c << "," << r;
  bool reparented = false;
  for (size_t i = lines; i < actions->GetLogLines().size(); ++i)
    reparented |= actions->GetLogLines()[i].startsWith(QStringLiteral("ReparentObjects "));
  EXPECT_TRUE(reparented);

  // Delete removes the selected head (still selected after its drag); undo brings it back.
  EXPECT_EQ(Selected(), JointNames[3].toStdString());
  Key(Qt::Key_Delete);
  Frame();
  EXPECT_EQ(Find(JointNames[3]), nullptr);
  EXPECT_FALSE(RowNames(tree).contains(JointNames[3]));
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_NE(Find(JointNames[3]), nullptr);
  EXPECT_TRUE(RowNames(tree).contains(JointNames[3]));
}

}  // namespace
