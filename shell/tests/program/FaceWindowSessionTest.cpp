// The Face window in the running program: a character with a face mesh carrying two shapes opens in
// the rigging context, where the Face window opens with the other rigging windows. The user adds a
// face controller with the window's button and names it, opens its row, adds a channel with a
// row's plus button, drags a shape from the Tree window onto a placement, picks "RMB directions"
// from the controller's context menu (which clears its shapes) and undoes that. The window as it
// stands at the end is the golden.
#include "shell/tests/program/UserSession.h"

#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "faces/FaceDialog.h"
#include "faces/FaceListCtrl.h"
#include "mesh/Mesh.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/HierarchyTree.h"
#include "scene/Character.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

namespace {

// The face: a square behind the joints, facing the camera.
const std::vector<Vec4f> kCorners = {Vec4f(-30, -30, -2, 1), Vec4f(30, -30, -2, 1), Vec4f(30, 30, -2, 1),
                                     Vec4f(-30, 30, -2, 1)};

class FaceWindowSession : public UserSession {
 protected:
  static CFaceDialog* FaceWindow() {
    return dynamic_cast<CFaceDialog*>(CDialogManager::Get()->FindDialog(&CFaceDialog::DialogReg));
  }
  static CHierarchyDialog* TreeWindow() {
    return dynamic_cast<CHierarchyDialog*>(CDialogManager::Get()->FindDialog(&CHierarchyDialog::DialogReg));
  }
  static QPoint Centre(const QRectangle& rect) {
    return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  }
  // A host point on the text of `item`'s row in a tree, or (-1, -1) when it is not shown.
  static QPoint RowOf(const CRenderTreeCtrl* tree, void* item, int x = -1) {
    const QRectangle rect = tree->GetWindowRect();
    const int at = x >= 0 ? rect.left + x : (rect.left + rect.right) / 2;
    for (int y = rect.top; y <= rect.bottom; ++y) {
      const QPoint middle(at, y + tree->GetItemHeight() / 2);
      if (tree->GetDragDestElement(QPoint(at, y)) == item && tree->GetDragDestElement(middle) == item)
        return middle;
    }
    return QPoint(-1, -1);
  }
  std::vector<CContextMenu*> OpenMenus() const {
    std::vector<CContextMenu*> menus;
    for (CRenderControl* control : _host->GetControlHost()->GetPopups(CControlHost::PopupContextMenus))
      if (auto* menu = dynamic_cast<CContextMenu*>(control)) menus.push_back(menu);
    return menus;
  }
  // The middle of the row of entry `id` of an open menu, or (-1, -1).
  static QPoint MenuEntry(const CContextMenu& menu, unsigned id) {
    const QRectangle client = menu.GetAbsClientRect();
    const int line = int(menu.GetLineHeight());
    for (unsigned row = 0; row < menu.GetEntryCount(); ++row)
      if ((menu.GetEntryId(row) & CContextMenu::IdMask) == id)
        return QPoint((client.left + client.right) / 2,
                      client.top + int(menu.GetTopMargin()) + line / 2 + int(row) * line + line / 2);
    return QPoint(-1, -1);
  }
  // A left drag in steps from `from` to `to`.
  void DragTo(QPoint from, QPoint to) {
    Move(from, Qt::NoButton);
    Press(Qt::LeftButton, from);
    for (int i = 1; i <= 12; ++i) {
      Move(from + (to - from) * i / 12, _held);
      Wait(1);
    }
    Release(Qt::LeftButton, to);
  }
  std::vector<std::string> Rows(const CFaceListCtrl* list) const {
    std::vector<std::string> rows;
    for (const CRenderTreeCtrl::Entry& entry : list->GetEntries()) {
      QString text;
      list->GetString(entry.item, text);
      rows.push_back(text.toStdString());
    }
    return rows;
  }
};

TEST_F(FaceWindowSession, BuildingAFaceControllerFromTheWindowWithButtonsADropAndTheMenu) {
  ASSERT_NE(Open(WriteCharacterDocument("face.pom", 0)), nullptr);
  CCharacter* walker = CCharacter::FindCharacter(Find(JointNames.at(0)));
  ASSERT_NE(walker, nullptr);
  CMesh* face = nullptr;
  CBlendshape* raise = nullptr;
  Edit([&] {
    face = AddMesh(walker, QStringLiteral("Face"), kCorners, {{0, 1, 2}, {0, 2, 3}});
    raise = AddShape(face, QStringLiteral("Raise"), Vec4f(0, 6, 0, 0), 6.f);
    AddShape(face, QStringLiteral("Side"), Vec4f(6, 0, 0, 0), 6.f);
  });
  Frame();
  CFaceDialog* window = FaceWindow();
  ASSERT_NE(window, nullptr) << "the Face window opens with the rigging windows";
  ASSERT_TRUE(window->IsVisible());
  CFaceListCtrl* list = window->GetList();
  ASSERT_TRUE(list->GetEntries().empty());
  QString comboText;
  window->GetCombo()->GetString(0, comboText);
  EXPECT_EQ(comboText, QStringLiteral("Face"));

  // The face controller button: a controller of the face, its name open for editing; typed over.
  CRenderButtonStampBox* add = window->GetButton(CFaceDialog::AddFaceControllerButton);
  ASSERT_FALSE(add->IsDisabled());
  Click(PointOn(window, add));
  Frame();
  ASSERT_EQ(list->GetEntries().size(), 1u);
  auto* brow =
      dynamic_cast<CBlendshapeFaceController*>(static_cast<CDataObject*>(list->GetEntries()[0].item));
  ASSERT_NE(brow, nullptr);
  EXPECT_EQ(brow->GetMesh().Get(), face);
  EXPECT_EQ(list->GetRenameItem(), brow);
  ASSERT_NE(list->GetRenameEdit(), nullptr);
  // Return keeps the proposed name.
  Key(Qt::Key_Return);
  Frame();
  EXPECT_EQ(list->GetRenameEdit(), nullptr);
  EXPECT_EQ(brow->GetName().GetName(), QStringLiteral("Face Bs Ctrller"));

  // Its pick area, as the zone brush paints it, unlocks its placements for shapes.
  Edit([&] {
    brow->AddInteractiveFace(0);
    brow->AddInteractiveFace(1);
  });
  Frame();

  // The fold triangle opens the row: the four directions, without shapes yet.
  const QRectangle listRect = list->GetWindowRect();
  Click(QPoint(listRect.left + 6, listRect.top + list->GetItemHeight() / 2));
  Frame();
  ASSERT_TRUE(brow->IsOpened());
  ASSERT_EQ(Rows(list), (std::vector<std::string>{"Face Bs Ctrller", "", "", "", ""}));

  // The plus button of the up row adds a second up channel right after the first.
  CBlendshapeInfoBlendshape* up = brow->GetBlendshapeChannelArray()[0]->GetBlendshapeInfoArray()[0];
  CFaceListButton* plus = nullptr;
  for (CFaceListButton* button : list->GetRowButtons())
    if (dynamic_cast<CFaceListPlusButton*>(button) && button->GetObject() == up) plus = button;
  ASSERT_NE(plus, nullptr);
  const QPoint onPlus = PointOn(list, plus);
  ASSERT_GE(onPlus.x(), 0);
  Click(onPlus);
  Frame();
  ASSERT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 5u);
  EXPECT_EQ(brow->GetBlendshapeChannelArray()[1]->GetDirection(), 0u);
  EXPECT_EQ(Rows(list).size(), 6u);

  // "Raise" dragged from the Tree window onto the up placement.
  CHierarchyDialog* tree = TreeWindow();
  ASSERT_NE(tree, nullptr);
  tree->GetTree()->Focus(raise);
  Frame();
  const QPoint from = RowOf(tree->GetTree(), raise, 40);
  ASSERT_GE(from.x(), 0) << "Raise is shown in the Tree window";
  const QPoint onto = RowOf(list, up, 60);
  ASSERT_GE(onto.x(), 0);
  DragTo(from, onto);
  Frame();
  EXPECT_EQ(up->GetBlendshape().Get(), raise);
  EXPECT_TRUE(up->IsSelected());
  EXPECT_EQ(Rows(list)[1], "Raise");
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(Document(), 0).GetName(), QStringLiteral("AssignShape"));

  // The controller's menu: the right button's entry clears its zones and shapes.
  const QPoint row = RowOf(list, brow, 60);
  ASSERT_GE(row.x(), 0);
  Press(Qt::RightButton, row);
  Release(Qt::RightButton, row);
  Frame();
  std::vector<CContextMenu*> menus = OpenMenus();
  ASSERT_EQ(menus.size(), 1u);
  const QPoint rmb = MenuEntry(*menus[0], 1465);
  ASSERT_GE(rmb.x(), 0) << "the menu offers \"RMB directions\"";
  EXPECT_GE(MenuEntry(*menus[0], 852).x(), 0) << "the current button's entry";
  Click(rmb);
  Frame();
  EXPECT_EQ(brow->GetClick(), 2u);
  EXPECT_TRUE(brow->GetInteractiveFaces().empty());
  // The placement went with the second up channel's; the remaining up placement lost its shape.
  EXPECT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 4u);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Face Bs Ctrller", "", "", "", ""}));

  // Undo brings the left button, the zones and the shape back, and the list shows them.
  Key(Qt::Key_Z, Qt::ControlModifier);
  const QImage frame = Frame();
  EXPECT_EQ(brow->GetClick(), 0u);
  EXPECT_EQ(brow->GetInteractiveFaces().size(), 2u);
  ASSERT_EQ(Rows(list).size(), 6u);
  EXPECT_EQ(Rows(list)[1], "Raise");
  const QRectangle rect = window->GetWindowRect();
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(rect.left, rect.top, rect.Width(), rect.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/FaceWindow.png")));
}

}  // namespace
