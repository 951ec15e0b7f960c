// Combos and their drop list: the list's rows and scrolling, choosing by press and by release,
// image combos, bound combos (written as one command, or not at all without their object), the
// on-scene combo following the current document, and a combo or list destroyed while open.
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/SelectionActions.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Scene.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/controls/RenderComboBitmap.h"
#include "ui/controls/RenderComboText.h"
#include "ui/controls/RenderDropList.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/tests/ByteTestNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr unsigned kOff = 0xFFFFFFFFu;

// A string combo that counts its writes.
class CountingCombo : public CRenderComboTextString {
 public:
  using CRenderComboTextString::CRenderComboTextString;
  void WriteValue() override { ++writes; }
  int writes = 0;
};

std::vector<QString> Items(int count) {
  std::vector<QString> texts;
  for (int k = 0; k < count; ++k) texts.push_back(QStringLiteral("item %1").arg(k));
  return texts;
}

class ComboTest : public ActionTest {
 protected:
  void TearDown() override {
    host.reset();
    CDialogManager::Release();
    ActionTest::TearDown();
  }
  // A combo of `count` texts, 120 x 20 at (10, 30) under the root.
  CountingCombo* MakeCombo(int count) {
    auto* combo = new CountingCombo(host->GetRoot(), 700, Items(count));
    combo->SetLocalRect(QRectangle(10, 30, 129, 49));
    return combo;
  }
  void Select(std::vector<CDataObject*> objects) {
    Run(CActionSelectObjectArray::ActionInfo,
        CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)));
  }
  std::unique_ptr<CControlHost> host = std::make_unique<CControlHost>();
};

TEST_F(ComboTest, TwentyItemsOpenFifteenRowsScrolledToTheSelection) {
  CountingCombo* combo = MakeCombo(20);
  combo->SetSel(18);
  combo->writes = 0;
  combo->OnLButtonDown(0, QPoint(12, 32), 0);
  CRenderDropList* list = combo->GetDropList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(combo->IsOpen());
  EXPECT_TRUE(list->IsVisible());
  EXPECT_TRUE(host->GetPopups(CControlHost::PopupDropLists).count(list));
  // Below the combo, without the drop button's width, 15 rows of the combo's height.
  EXPECT_EQ(list->GetLocalRect(), QRectangle(10, 50, 10 + 100 - 1, 50 + 15 * 20 - 1));
  EXPECT_EQ(list->VisibleRows(), 15);
  EXPECT_EQ(list->ItemOfRow(0), 5);
  EXPECT_EQ(list->ItemOfRow(14), 19);
  EXPECT_EQ(list->ItemOfRow(15), -1);
  EXPECT_EQ(list->GetHotItem(), 18);
  // Moving over row 2 makes item 7 hot; the tooltip of a row is its text.
  list->OnMouseMove(0, QPoint(20, 95), 7);
  EXPECT_EQ(list->GetHotItem(), 7);
  EXPECT_EQ(list->GetToolTipText(7), "item 7");
  EXPECT_EQ(combo->GetToolTipText(0), "item 18");
  // Opened from a modal dialog, the list counts as part of it.
  EXPECT_TRUE(list->BelongsToModal(combo));
  EXPECT_TRUE(list->BelongsToModal(host->GetRoot()));
  EXPECT_FALSE(list->BelongsToModal(MakeCombo(3)));
}

TEST_F(ComboTest, AWheelNotchScrollsThreeRows) {
  CountingCombo* combo = MakeCombo(20);
  combo->OnLButtonDown(0, QPoint(), 0);
  CRenderDropList* list = combo->GetDropList();
  EXPECT_EQ(list->GetScrollPos(0), 0);
  EXPECT_TRUE(list->OnMouseWheel(0, -120, QPoint()));
  EXPECT_EQ(list->GetScrollPos(0), 3);
  EXPECT_EQ(list->ItemOfRow(0), 3);
  list->OnMouseWheel(0, -240, QPoint());
  EXPECT_EQ(list->GetScrollPos(0), 5);   // clamped: the last page shows items 5 to 19
  list->OnMouseWheel(0, 119, QPoint());  // less than a notch
  EXPECT_EQ(list->GetScrollPos(0), 5);
  list->OnMouseWheel(0, 360, QPoint());
  EXPECT_EQ(list->GetScrollPos(0), 0);
  // A short list opens with as many rows as items and no scrolling.
  CountingCombo* small = MakeCombo(4);
  small->SetSel(3);
  small->OnLButtonDown(0, QPoint(), 0);
  EXPECT_EQ(small->GetDropList()->GetLocalRect().Height(), 4 * 20);
  EXPECT_EQ(small->GetDropList()->GetScrollPos(0), 0);
}

TEST_F(ComboTest, ChoosingByPressAndByRelease) {
  CountingCombo* combo = MakeCombo(5);
  ASSERT_EQ(combo->GetSel(), 0);
  // Choosing the current item closes the list and writes nothing.
  combo->OnLButtonDown(0, QPoint(), 0);
  CRenderDropList* list = combo->GetDropList();
  list->OnLButtonDown(0, QPoint(), 0);
  EXPECT_EQ(combo->writes, 0);
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_EQ(combo->GetDropList(), nullptr);
  EXPECT_TRUE(host->IsPendingDestruction(list));
  EXPECT_FALSE(host->GetPopups(CControlHost::PopupDropLists).count(list));
  host->DestroyControls();

  // Releasing over the first row leaves the list open; releasing over another row chooses it.
  combo->OnLButtonDown(0, QPoint(), 0);
  list = combo->GetDropList();
  list->OnLButtonUp(0, QPoint(), 0);
  EXPECT_TRUE(combo->IsOpen());
  EXPECT_EQ(combo->writes, 0);
  list->OnLButtonUp(0, QPoint(), 3);
  EXPECT_EQ(combo->GetSel(), 3);
  EXPECT_EQ(combo->writes, 1);
  EXPECT_FALSE(combo->IsOpen());
  host->DestroyControls();

  // A press beside the rows closes without choosing.
  combo->OnLButtonDown(0, QPoint(), 0);
  combo->GetDropList()->OnLButtonDown(0, QPoint(), kOff);
  EXPECT_EQ(combo->GetSel(), 3);
  EXPECT_EQ(combo->writes, 1);
  EXPECT_FALSE(combo->IsOpen());
}

TEST_F(ComboTest, ADisabledComboIgnoresThePointer) {
  CountingCombo* combo = MakeCombo(5);
  combo->EnableWindow(false);
  combo->OnMouseMove(0, QPoint(12, 32), 0);
  EXPECT_FALSE(combo->IsHovered());
  combo->OnLButtonDown(0, QPoint(12, 32), 0);
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_EQ(combo->GetDropList(), nullptr);
  combo->EnableWindow(true);
  combo->OnMouseMove(0, QPoint(12, 32), 0);
  EXPECT_TRUE(combo->IsHovered());
  combo->OnLButtonDown(0, QPoint(12, 32), 0);
  EXPECT_FALSE(combo->IsHovered());
}

TEST_F(ComboTest, AComboOrItsListDestroyedWhileOpenLeavesNoDanglingPointer) {
  // The combo goes first: its list loses its combo and goes too.
  CountingCombo* combo = MakeCombo(20);
  combo->OnLButtonDown(0, QPoint(), 0);
  CRenderDropList* list = combo->GetDropList();
  combo->DestroyWindow();
  EXPECT_EQ(list->GetCombo(), nullptr);
  EXPECT_TRUE(host->IsPendingDestruction(list));
  list->OnMouseMove(0, QPoint(), 2);  // still reachable until the frame ends: touches no combo
  list->OnMouseWheel(0, -120, QPoint());
  EXPECT_TRUE(list->GetToolTipText(2).isEmpty());
  host->DestroyControls();
  EXPECT_TRUE(host->GetPopups(CControlHost::PopupDropLists).empty());

  // Deleted outright (a parent deleted with it): the same.
  combo = MakeCombo(20);
  combo->OnLButtonDown(0, QPoint(), 0);
  list = combo->GetDropList();
  delete combo;
  EXPECT_EQ(list->GetCombo(), nullptr);
  host->DestroyControls();

  // The list closed by a press elsewhere: the combo forgets it and can open a new one.
  combo = MakeCombo(20);
  combo->OnLButtonDown(0, QPoint(), 0);
  host->CloseNotHoveredPopups();
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_EQ(combo->GetDropList(), nullptr);
  host->DestroyControls();
  combo->OnLButtonDown(0, QPoint(), 0);
  ASSERT_NE(combo->GetDropList(), nullptr);
  EXPECT_TRUE(combo->GetDropList()->IsVisible());
}

TEST_F(ComboTest, ImageCombosRepeatTheCurrentImageInTheFirstRow) {
  auto* node = Make<CByteTestNode>(QStringLiteral("brushes"));
  auto* combo = new CRenderComboBitmapData(host->GetRoot(), 701, QStringLiteral("Brush_%1.png"), node,
                                           CByteTestNode::__Index, 4);
  combo->SetLocalRect(QRectangle(0, 0, 31, 31));
  EXPECT_EQ(combo->GetCount(), 5);
  EXPECT_EQ(combo->ImageName(0), "Brush_1.png");
  EXPECT_EQ(combo->ImageName(3), "Brush_3.png");
  combo->RefreshValue();
  EXPECT_EQ(combo->GetSel(), 0);
  combo->OnLButtonDown(0, QPoint(), 0);
  CRenderDropList* list = combo->GetDropList();
  ASSERT_TRUE(list->IsImageMode());
  EXPECT_EQ(list->VisibleRows(), 5);
  EXPECT_EQ(list->GetLocalRect().Width(), 32);  // over the whole combo: images have no drop button
  const std::vector<int> rows{list->ItemOfRow(0), list->ItemOfRow(1), list->ItemOfRow(4)};
  EXPECT_EQ(rows, (std::vector<int>{1, 1, 4}));
  // The first row chooses nothing.
  list->OnLButtonDown(0, QPoint(), 0);
  EXPECT_EQ(node->index, 0);
  host->DestroyControls();
  combo->OnLButtonDown(0, QPoint(), 0);
  combo->GetDropList()->OnLButtonDown(0, QPoint(), 3);
  EXPECT_EQ(node->index, 3);
  combo->OnLButtonDown(0, QPoint(), 0);
  EXPECT_EQ(combo->GetDropList()->ItemOfRow(0), 3);  // the first row shows the current image
}

// Combos re-read their bound value on every refresh pass of the window: an unchanged value must not
// ask for another frame, or the window redraws for ever; a changed one must.
TEST_F(ComboTest, BoundCombosAskForAFrameOnlyWhenTheirValueChanged) {
  auto* node = Make<CByteTestNode>(QStringLiteral("brushes"));
  auto* image = new CRenderComboBitmapData(host->GetRoot(), 705, QStringLiteral("Brush_%1.png"), node,
                                           CByteTestNode::__Index, 4);
  CActionTestNode* scene = MakeScene();
  auto* object = Make<CActionTestObject3D>(QStringLiteral("a"), scene);
  const CRenderComboTextDataParam items(3, 101u, 102u, 103u);
  auto* text = new CRenderComboTextData(host->GetRoot(), 706, object, CActionTestNode::__Count, items);
  struct Case {
    const char* name;
    CRenderCombo* combo;
    std::function<void()> change;
    int changed;
  } cases[] = {
      {"image combo", image, [&] { node->index = 2; }, 2},
      {"text combo", text, [&] { object->count = 1; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.combo->RefreshValue();
    host->TakeInvalidate();
    for (int pass = 0; pass < 3; ++pass) c.combo->RefreshValue();
    EXPECT_FALSE(host->TakeInvalidate());
    c.change();
    c.combo->RefreshValue();
    EXPECT_EQ(c.combo->GetSel(), c.changed);
    EXPECT_TRUE(host->TakeInvalidate());
  }
}

TEST_F(ComboTest, BoundTextCombosWriteOneCommandAndNothingWithoutTheirObject) {
  CActionTestNode* scene = MakeScene();
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), scene);
  auto* b = Make<CActionTestObject3D>(QStringLiteral("b"), scene);
  Select({a, b});
  const CRenderComboTextDataParam items(3, 101u, 102u, 103u);
  auto* combo = new CRenderComboTextData(host->GetRoot(), 702, a, CActionTestNode::__Count, items);
  EXPECT_EQ(combo->GetCount(), 3);
  combo->Paint();  // reads the pending value
  EXPECT_EQ(combo->GetSel(), 0);
  combo->SetSel(2);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(a->count, 2);
  EXPECT_EQ(b->count, 2);
  EXPECT_EQ(CUserActionManager::Get()->GetLogLines().back().section(' ', 0, 0), "CUserActionEditInt<int>");
  CUndoRedoManager::Get()->Undo(_document);
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(b->count, 0);
  // The member's change notice brings the combo back to the stored value.
  combo->Paint();
  EXPECT_EQ(combo->GetSel(), 0);

  auto* none = new CRenderComboTextData(host->GetRoot(), 703, nullptr, CActionTestNode::__Count, items);
  none->Paint();
  EXPECT_EQ(none->GetSel(), -1);
  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  none->SetSel(1);
  EXPECT_EQ(CUserActionManager::Get()->GetLogLines().size(), lines);

  // Its object erased: no value, no write.
  auto* loose = Make<CActionTestNode>(QStringLiteral("loose"), NewDocument());
  ASSERT_EQ(loose->GetScene(), nullptr);
  auto* bound = new CRenderComboTextData(host->GetRoot(), 704, loose, CActionTestNode::__Count, items);
  bound->SetSel(1);
  EXPECT_EQ(loose->count, 1);  // outside a scene: through an accessor
  loose->Erase();
  CloseSetUpStep();
  bound->Paint();
  EXPECT_EQ(bound->GetSel(), -1);
  bound->SetSel(2);
}

TEST_F(ComboTest, OnSceneCombosFollowTheCurrentDocument) {
  auto* first = Make<CScene>(QStringLiteral("Stage"));
  SetMemberValue(first, CScene::__SizeUnit, int32_t{1});
  CFileObject* other = NewDocument();
  auto* second = Make<CScene>(QStringLiteral("Stage"), other);
  SetMemberValue(second, CScene::__SizeUnit, int32_t{2});
  CloseSetUpStep();
  // The dialog manager follows the workspace's current document, as in the program.
  CDialogManager::Get()->Init();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentScene(), first);
  const CRenderComboTextDataParam items(3, 101u, 102u, 103u);
  auto* combo = new CRenderComboTextDataOnScene(host->GetRoot(), 705, nullptr, CScene::__SizeUnit, items);
  combo->Paint();
  EXPECT_EQ(combo->GetSel(), 1);
  MakeCurrent(other);
  ASSERT_EQ(CDialogManager::Get()->GetCurrentScene(), second);
  combo->OnRefresh();
  combo->Paint();
  EXPECT_EQ(combo->GetSel(), 2);
  // Writes the scene's own member.
  combo->SetSel(0);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(second->GetSizeUnit(), 0);
  EXPECT_EQ(first->GetSizeUnit(), 1);
  EXPECT_EQ(CUserActionManager::Get()->GetLogLines().back().section(' ', 0, 0),
            "CUserActionEditIntOnScene<int>");
}

}  // namespace
