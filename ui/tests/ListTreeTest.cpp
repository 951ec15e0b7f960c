// List and tree controls driven without OpenGL: selection by mouse, rename in place, drag and drop
// positions, the context menus' commands, and the tree's rebuild.
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/core/DragContentManager.h"
#include "ui/core/DragPicture.h"
#include "ui/controls/RenameEdit.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/lists/RenderListCtrl.h"
#include "ui/lists/RenderTreeCtrl.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// Drives the list and tree controls through two small models: Names keeps strings and a set of
// selected indices, Tree walks linked Node objects. The tests call the mouse, key and menu
// handlers directly with the part number of a row, and the controls answer through the overrides,
// which change the model and log some of the calls. Changes to the model reach the rows at
// OnRefresh, so the tests refresh before they read rows or the rename edit.
constexpr unsigned kShift = 0x4, kControl = 0x8;

class Names : public CRenderListCtrl {
 public:
  Names(CRenderControl* parent, unsigned count) : CRenderListCtrl(parent, 700) {
    for (unsigned i = 0; i < count; ++i) names.push_back(QStringLiteral("item %1").arg(i));
  }
  unsigned GetCount() const override { return static_cast<unsigned>(names.size()); }
  void GetString(unsigned index, QString& text) const override { text = names[index]; }
  bool CanRename(unsigned) const override { return true; }
  void Rename(unsigned index, QString const& text) const override { names[index] = text; }
  bool IsSelected(unsigned index) override { return selected.count(index) != 0; }
  void UnselectAll() override { selected.clear(); }
  // Adds to the selection without clearing it first, so replacing a selection takes UnselectAll as
  // well. The indices are logged as passed, because the set would hide a repeated one.
  void SelectDataArray(std::vector<unsigned> const& indices) override {
    selectCalls.push_back(indices);
    selected.insert(indices.begin(), indices.end());
  }
  void UnselectDataArray(std::vector<unsigned> const& indices) override {
    for (unsigned i : indices) selected.erase(i);
  }
  bool CanDrag(unsigned) const override { return true; }
  bool CanDrop(unsigned) const override { return true; }

  // Mutable because Rename is const in the list's interface and still has to store the new text.
  mutable std::vector<QString> names;
  std::set<unsigned> selected;
  std::vector<std::vector<unsigned>> selectCalls;
};

class ListTest : public testing::Test {
 protected:
  void SetUp() override {
    list = new Names(host.GetRoot(), 12);
    // Ten rows of height for twelve items: the last two lie below the view until the list scrolls.
    list->ResizeWindow(200, 10 * list->GetItemHeight());
    list->RequestScrollUpdate();
    list->OnRefresh();
  }
  // The client part of item `index` (rows are parts 1..n from the first visible row).
  unsigned Part(unsigned index) const { return index - static_cast<unsigned>(list->GetScrollPos(0)) + 1; }
  // Press and release at the same point, so no drag starts. Both halves are needed: a rename, or
  // the reduction of a multiple selection, happens at the release.
  void Click(unsigned index, unsigned flags = 0) {
    list->OnLButtonDown(flags, QPoint(10, 10), Part(index));
    list->OnLButtonUp(flags, QPoint(10, 10), Part(index));
  }
  // Both ends belong to the range: Range(3, 5) is {3, 4, 5}.
  std::set<unsigned> Range(unsigned a, unsigned b) {
    std::set<unsigned> s;
    for (unsigned i = a; i <= b; ++i) s.insert(i);
    return s;
  }

  // Declared before the host, so the fonts are constructed first and destroyed after it.
  TestFonts fonts;
  CControlHost host;
  Names* list = nullptr;
};

TEST_F(ListTest, ShiftClickExtendsFromTheFarEndOfTheFocusRun) {
  // Items 3 to 5 are selected before each shift click on 8. With the focus on 5 the far end is 3,
  // which gives 3 to 8. With the focus on 4, in the middle, the range starts at 4 itself.
  struct Case {
    unsigned focus;
    std::set<unsigned> expected;
  } cases[] = {{5, Range(3, 8)}, {4, Range(4, 8)}, {3, Range(5, 8)}};  // focus 3: the run's far end is 5
  for (const Case& c : cases) {
    list->selected = Range(3, 5);
    list->SetFocusIndex(c.focus);
    list->OnLButtonDown(kShift, QPoint(), Part(8));
    EXPECT_EQ(list->selected, c.expected) << "focus " << c.focus;
    EXPECT_EQ(list->GetFocusIndex(), 8u);
    // A shift press leaves no mouse capture behind, so the next case can press again without a
    // release.
    EXPECT_FALSE(list->HasCapture());
  }
  // Without a focus item the clicked item is the anchor.
  list->selected.clear();
  list->SetFocusIndex(CRenderListCtrl::None);
  list->OnLButtonDown(kShift, QPoint(), Part(6));
  EXPECT_EQ(list->selected, Range(6, 6));
}

TEST_F(ListTest, ControlClickTogglesAndKeepsTheFocusOnUnselect) {
  list->selected = Range(3, 5);
  list->SetFocusIndex(5);
  // Taking 4 out of the selection leaves the focus on 5, while the click on 7 below adds an item
  // and moves the focus to it.
  Click(4, kControl);
  EXPECT_EQ(list->selected, (std::set<unsigned>{3, 5}));
  EXPECT_EQ(list->GetFocusIndex(), 5u);
  Click(7, kControl);
  EXPECT_EQ(list->selected, (std::set<unsigned>{3, 5, 7}));
  EXPECT_EQ(list->GetFocusIndex(), 7u);
  // Single selection: modifiers act as a plain click.
  list->ModifyStyle(CRenderListCtrl::StyleSingleSelection, 0);
  Click(2, kShift | kControl);
  EXPECT_EQ(list->selected, Range(2, 2));
}

TEST_F(ListTest, AClickOnTheOnlySelectedItemRenamesItAtRelease) {
  // Item 2 was not selected before this press, so the click only selects it. The third click below
  // finds it selected alone and starts the rename.
  Click(2);
  EXPECT_EQ(list->selected, Range(2, 2));
  EXPECT_EQ(list->GetRenameIndex(), CRenderListCtrl::None);
  // One of several selected: the selection is reduced at release.
  list->selected = Range(1, 3);
  Click(2);
  EXPECT_EQ(list->selected, Range(2, 2));
  EXPECT_EQ(list->GetRenameIndex(), CRenderListCtrl::None);
  Click(2);
  EXPECT_EQ(list->GetRenameIndex(), 2u);
  // The release sets the rename index; the edit field is fetched after a refresh, here and after
  // the next rename.
  list->OnRefresh();
  auto* edit = list->GetRenameEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetString(), QStringLiteral("item 2"));
  EXPECT_TRUE(edit->HasFocus());
  // Three spaces keep the name; the slash, the backslash and the quote are refused.
  edit->SetString(QStringLiteral("   "));
  edit->ValidateValue(true);
  EXPECT_EQ(list->names[2], QStringLiteral("item 2"));
  EXPECT_EQ(list->GetRenameIndex(), CRenderListCtrl::None);
  Click(2);
  list->OnRefresh();
  edit = list->GetRenameEdit();
  ASSERT_NE(edit, nullptr);
  edit->SetString(QString());
  // Typed one character at a time through OnChar, where the refusal takes place: seven go in,
  // three are refused and four stay.
  for (QChar c : QStringLiteral("a/b\\c\"d")) edit->OnChar(c.unicode(), 1, 0);
  EXPECT_EQ(edit->GetString(), QStringLiteral("abcd"));
  host.SetFocus(nullptr);  // the loss of focus commits and ends the edit
  EXPECT_EQ(list->names[2], QStringLiteral("abcd"));
  EXPECT_EQ(list->GetRenameEdit(), nullptr);
  host.DestroyControls();
}

TEST_F(ListTest, F2AndTheWheel) {
  EXPECT_TRUE(list->OnKeyDown(0x01000031, 1, 0));  // consumed, nothing to rename
  EXPECT_EQ(list->GetRenameIndex(), CRenderListCtrl::None);
  EXPECT_FALSE(list->OnKeyDown(Qt::Key_A, 1, 0));
  // Written straight into the model, with no click to give item 4 the focus: the key takes the
  // item to rename from the selection.
  list->selected = {4};
  EXPECT_TRUE(list->OnKeyDown(0x01000031, 1, 0));
  EXPECT_EQ(list->GetRenameIndex(), 4u);
  while (list->names.size() < 40) list->names.push_back(QStringLiteral("more"));
  // With forty items in a view of ten rows the scroll range has to be worked out again before the
  // wheel can move the list.
  list->RequestScrollUpdate();
  list->OnRefresh();
  list->OnMouseWheel(0, -120, QPoint());
  EXPECT_EQ(list->GetScrollPos(0), 3);  // a notch is three rows
  list->OnMouseWheel(0, 100, QPoint());
  EXPECT_EQ(list->GetScrollPos(0), 3);  // less than a notch does nothing
  // Twenty notches of 120 ask for 60 rows, more than the list has, so the position stops at the
  // range less one page. The same amount upwards stops at 0.
  list->OnMouseWheel(0, -2400, QPoint());
  const VScrollBar& bar = list->GetScrollInfo(0);
  EXPECT_EQ(list->GetScrollPos(0), bar.GetRange() - bar.GetPage());
  list->OnMouseWheel(0, 2400, QPoint());
  EXPECT_EQ(list->GetScrollPos(0), 0);
}

TEST_F(ListTest, DraggingCollectsTheSelectionAndFindsTheGap) {
  const int h = list->GetItemHeight();
  // The point lies in row 2, just past its middle, so the gap is the one below, 3. Just before the
  // middle it is the gap above, 2. With the last argument true the result is the row itself, 2 on
  // either half.
  EXPECT_EQ(CRenderListCtrl::DropIndexAt(2 * h + h / 2 + 1, h, 0, 12, false), 3u);
  EXPECT_EQ(CRenderListCtrl::DropIndexAt(2 * h + h / 2 - 1, h, 0, 12, false), 2u);
  EXPECT_EQ(CRenderListCtrl::DropIndexAt(2 * h + h / 2 + 1, h, 0, 12, true), 2u);
  // Forty rows down is past the end, so the result stops at the item count, 12.
  EXPECT_EQ(CRenderListCtrl::DropIndexAt(40 * h, h, 0, 12, false), 12u);
  // Item 5 is the first in view and the point lies in the second row: 5 + 1 = 6.
  EXPECT_EQ(CRenderListCtrl::DropIndexAt(h + 1, h, 5, 12, true), 6u);

  list->selected = Range(0, 5);
  list->SetFocusIndex(0);
  list->OnLButtonDown(0, QPoint(10, 5), Part(0));
  list->OnMouseMove(1, QPoint(11, 6), Part(0));  // below the drag distance
  EXPECT_FALSE(list->IsDragging());
  // Far enough from the press to start the drag, and just past the middle of row 2, so the drop
  // index is 3 as in the first calculation above.
  list->OnMouseMove(1, QPoint(10, 2 * h + h / 2 + 1), Part(2));
  EXPECT_TRUE(list->IsDragging());
  EXPECT_EQ(list->GetDraggedIndices(), (std::vector<unsigned>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(list->GetDropIndex(), 3u);
  // Six dragged items: four rows and "..." in a picture five rows high.
  EXPECT_EQ(dragpicture::PaintedRows(6), 4u);
  EXPECT_EQ(dragpicture::PictureRows(6), 5);
  // Five items still get a row each; the dots replace rows only from the sixth item on.
  EXPECT_EQ(dragpicture::PaintedRows(5), 5u);
  EXPECT_EQ(dragpicture::PictureWidth(201), 204);
  // Without a drag, a release on one of several selected items would reduce the selection to that
  // item. After a drag all six stay selected, and the capture and the dragged indices are given
  // up.
  list->OnLButtonUp(0, QPoint(10, 2 * h + h / 2 + 1), Part(2));
  EXPECT_EQ(list->selected, Range(0, 5));  // a drag keeps the selection
  EXPECT_FALSE(list->HasCapture());
  EXPECT_TRUE(list->GetDraggedIndices().empty());
}

TEST_F(ListTest, TheMenuLeavesOutRenameAndSelectAllEndsOnTheFocus) {
  // Part 0 is no row, so the click selects nothing and the menu offers only 1076, the command for
  // selecting all.
  list->OnRButtonUp(0, QPoint(20, 20), 0);
  const auto& menus = host.GetPopups(CControlHost::PopupContextMenus);
  ASSERT_EQ(menus.size(), 1u);
  auto* menu = static_cast<CContextMenu*>(*menus.begin());
  EXPECT_EQ(menu->GetEntries(), (std::vector<uint32_t>{1076}));
  menu->OnLButtonUp(0, QPoint(), 1);
  ASSERT_FALSE(list->selectCalls.empty());
  // Thirteen indices are expected: 0 to 11, then the focus index a second time, so that the focus
  // item is the last one passed.
  std::vector<unsigned> expected;
  for (unsigned i = 0; i < 12; ++i) expected.push_back(i);
  expected.push_back(list->GetFocusIndex());
  EXPECT_EQ(list->selectCalls.back(), expected);
  // A right click on an unselected row selects it first; then rename is offered.
  list->selected.clear();
  list->OnRButtonUp(0, QPoint(20, 20), Part(3));
  EXPECT_EQ(list->selected, Range(3, 3));
  ASSERT_EQ(menus.size(), 1u);
  menu = static_cast<CContextMenu*>(*menus.begin());
  EXPECT_EQ(menu->GetEntries(), (std::vector<uint32_t>{1047, 1057, CContextMenu::EntrySeparator, 1076}));
  host.DestroyControls();
}

TEST(ListEdges, SelectAllOnAnEmptyListPassesNothing) {
  TestFonts fonts;
  CControlHost host;
  auto* list = new Names(host.GetRoot(), 0);
  list->ResizeWindow(100, 100);
  list->RequestScrollUpdate();
  list->OnRefresh();
  EXPECT_EQ(list->GetFocusIndex(), CRenderListCtrl::None);
  // An empty list has no focus item, so a focus index added at the end would be None, which is no
  // valid index. The model is not called at all.
  list->OnContextMenuClicked(0, 0, 1076, nullptr);
  EXPECT_TRUE(list->selectCalls.empty());
}

// ---- tree ----

struct Node {
  QString name;
  Node* parent = nullptr;
  // A parent owns its children, while the parent pointer only refers back. Each node is allocated
  // on its own, so its address stays the same when the vector grows and can serve as the tree's
  // item.
  std::vector<std::unique_ptr<Node>> children;
  bool open = false;
  bool selected = false;
  Node* Add(const QString& childName) {
    children.push_back(std::make_unique<Node>());
    children.back()->name = childName;
    children.back()->parent = this;
    return children.back().get();
  }
};

// Turns an item back into its Node without a check. A null item stands for the root, so callers
// that may get null have to test for it or go through Of.
Node* N(void* item) {
  return static_cast<Node*>(item);
}

// Tree model over Node objects. Null means the root in both directions: Of turns a null item into
// the root node, and GetParent answers null for a top-level item, so the root node itself is not
// handed to the control.
class Tree : public CRenderTreeCtrl {
 public:
  Tree(CRenderControl* parent, Node* root) : CRenderTreeCtrl(parent, 701), root(root) {}
  Node* Of(void* item) const { return item ? N(item) : root; }
  bool GetOpenedState(void* item) const override { return item && N(item)->open; }
  void SetOpenedState(void* item, bool open) const override {
    if (item) N(item)->open = open;
  }
  bool HasSelectionUnder(void* item) const override { return AnySelectedBelow(N(item)); }
  void GetString(void* item, QString& text) const override { text = N(item)->name; }
  void EnumChildren(void* item, std::vector<void*>& children) const override {
    for (auto& child : Of(item)->children) children.push_back(child.get());
  }
  bool HasChildren(void* item) const override { return !Of(item)->children.empty(); }
  void* GetParent(void* item) const override { return N(item)->parent == root ? nullptr : N(item)->parent; }
  bool CanRename(void*) const override { return true; }
  void Rename(void* item, QString const& text) const override { N(item)->name = text; }
  bool IsSelected(void* item) override { return item && N(item)->selected; }
  // Ignores the item it is given and clears the whole tree, hidden nodes included.
  void UnselectAllDescendants(void*) override {
    Walk(root, [](Node* n) { n->selected = false; });
  }
  void SelectDataArray(std::vector<void*>& items) override {
    selectCalls.push_back(items);
    for (void* item : items) N(item)->selected = true;
  }
  void UnselectDataArray(std::vector<void*>& items) override {
    for (void* item : items) N(item)->selected = false;
  }
  bool CanSelectItem(void*) const override { return true; }
  bool CanDrag(void*) const override { return true; }
  // Accepts each target as offered, without using the reference to replace it, and logs it first.
  // A null in the log means the root was offered.
  bool CanDrop(void*& target) const override {
    dropOffers.push_back(target);
    return true;
  }

  template <class F>
  static void Walk(Node* n, F f) {
    f(n);
    for (auto& c : n->children) Walk(c.get(), f);
  }
  // Looks only below n: a node that is selected itself but has no selected descendant gives false.
  static bool AnySelectedBelow(Node* n) {
    for (auto& c : n->children)
      if (c->selected || AnySelectedBelow(c.get())) return true;
    return false;
  }

  Node* root;
  std::vector<std::vector<void*>> selectCalls;
  mutable std::vector<void*> dropOffers;
};

class TreeTest : public testing::Test {
 protected:
  void SetUp() override {
    // a (b (c (d)), e), f
    a = root.Add("a");
    b = a->Add("b");
    c = b->Add("c");
    d = c->Add("d");
    e = a->Add("e");
    f = root.Add("f");
    tree = new Tree(host.GetRoot(), &root);
    tree->ResizeWindow(200, 20 * tree->GetItemHeight());
    tree->OnRefresh();
  }
  std::vector<Node*> Shown() const {
    std::vector<Node*> shown;
    for (const auto& entry : tree->GetEntries()) shown.push_back(N(entry.item));
    return shown;
  }
  // A row has two parts, its own and then its plus box: row 0 has parts 1 and 2, row 3 has 7 and
  // 8. The node must be among the rows of the last refresh.
  unsigned RowPart(Node* n) const { return 2 * tree->RowOf(n) + 1; }

  TestFonts fonts;
  CControlHost host;
  Node root;
  Node *a, *b, *c, *d, *e, *f;
  Tree* tree = nullptr;
};

TEST_F(TreeTest, ThePlusBoxOpensWithoutSelectingAndRowsFollowAtTheRefresh) {
  EXPECT_EQ(Shown(), (std::vector<Node*>{a, f}));
  // One more than the row's own part is its plus box. The press opens a in the model at once, and
  // its children become rows at the refresh below.
  tree->OnLButtonDown(0, QPoint(), RowPart(a) + 1);
  EXPECT_TRUE(a->open);
  EXPECT_FALSE(a->selected);
  EXPECT_TRUE(tree->selectCalls.empty());
  tree->OnRefresh();
  EXPECT_EQ(Shown(), (std::vector<Node*>{a, b, e, f}));
  EXPECT_EQ(tree->GetEntries()[0].flags, unsigned(CRenderTreeCtrl::FlagHasChildren));
  EXPECT_EQ(tree->GetEntries()[1].depth, 1u);
  tree->OnLButtonDown(0, QPoint(), RowPart(a) + 1);
  tree->OnRefresh();
  EXPECT_EQ(Shown(), (std::vector<Node*>{a, f}));
}

TEST_F(TreeTest, CollapseAllReachesBelowClosedItemsAndExpandAllOpensEverything) {
  c->open = true;  // open below the closed a and b
  // Command 14 closes all items and 846 opens them. No row shows c at this point, so the walk has
  // to follow the model's children and not the rows.
  tree->OnContextMenuClicked(0, 0, 14, nullptr);
  EXPECT_FALSE(a->open || b->open || c->open);
  tree->OnContextMenuClicked(0, 0, 846, nullptr);
  EXPECT_TRUE(a->open && b->open && c->open);
  EXPECT_FALSE(d->open);  // a leaf is left alone
  tree->OnRefresh();
  EXPECT_EQ(Shown(), (std::vector<Node*>{a, b, c, d, e, f}));
}

TEST_F(TreeTest, SelectAllOpensEverythingAndPassesEachItemOnceThenTheLastAgain) {
  tree->OnContextMenuClicked(0, 0, 1076, nullptr);
  ASSERT_EQ(tree->selectCalls.size(), 1u);
  const std::vector<void*>& passed = tree->selectCalls[0];
  ASSERT_EQ(passed.size(), 7u);
  // Leaving out the last entry, the six others must be six different nodes: each item of the tree
  // once, with none missing.
  EXPECT_EQ(std::set<void*>(passed.begin(), passed.end() - 1).size(), 6u);
  EXPECT_EQ(passed.back(), static_cast<void*>(f));  // the last selectable item reached
  EXPECT_TRUE(a->open && b->open && c->open);
}

TEST_F(TreeTest, AClosedItemOverASelectedDescendantIsMarked) {
  d->selected = true;
  // The selection was changed in the model without the tree being told, so its content is marked
  // dirty for the refresh to rebuild the rows.
  tree->SetContentDirty();
  tree->OnRefresh();
  EXPECT_EQ(tree->GetEntries()[0].flags,
            unsigned(CRenderTreeCtrl::FlagHasChildren | CRenderTreeCtrl::FlagClosedSelectionUnder));
  EXPECT_EQ(tree->GetEntries()[1].flags, 0u);  // f
  a->open = true;                              // open, a's own row is not marked; closed b over d is
  tree->SetContentDirty();
  tree->OnRefresh();
  EXPECT_EQ(tree->GetEntries()[0].flags, unsigned(CRenderTreeCtrl::FlagHasChildren));
  // Row 1 is now b; before a was opened it was f.
  EXPECT_EQ(tree->GetEntries()[1].flags,
            unsigned(CRenderTreeCtrl::FlagHasChildren | CRenderTreeCtrl::FlagClosedSelectionUnder));
}

TEST_F(TreeTest, ADragOverTheEmptyAreaOffersTheRoot) {
  a->open = true;
  tree->SetContentDirty();
  tree->OnRefresh();
  tree->OnLButtonDown(0, QPoint(10, 5), RowPart(b));
  EXPECT_TRUE(b->selected);
  // Part 0 at a height of 300 is the empty area below the rows, so the target offered is null, the
  // root.
  tree->OnMouseMove(1, QPoint(10, 300), 0);
  EXPECT_TRUE(tree->IsDragging());
  ASSERT_NE(CDragContentManager::GetOrNot(), nullptr);
  EXPECT_EQ(CDragContentManager::GetOrNot()->payload, (std::vector<void*>{b}));
  ASSERT_FALSE(tree->dropOffers.empty());
  EXPECT_EQ(tree->dropOffers.back(), nullptr);
  tree->OnMouseMove(1, QPoint(10, 10), RowPart(f));
  EXPECT_EQ(tree->dropOffers.back(), static_cast<void*>(f));
  EXPECT_EQ(tree->GetDropTarget(), static_cast<void*>(f));
  // Losing the capture ends the drag without a drop and clears both the pressed item and the drop
  // target.
  tree->OnLoseCapture();
  EXPECT_EQ(tree->GetPressedItem(), nullptr);
  EXPECT_EQ(tree->GetDropTarget(), nullptr);
}

TEST_F(TreeTest, WhenTheFocusItemIsHiddenTheFirstVisibleRowTakesIt) {
  a->open = b->open = true;
  tree->SetContentDirty();
  tree->OnRefresh();
  tree->OnLButtonDown(0, QPoint(), RowPart(c));
  tree->OnLButtonUp(0, QPoint(), RowPart(c));
  EXPECT_EQ(tree->GetFocusItem(), static_cast<void*>(c));
  // Closing a takes the rows of b and c away. The focus cannot stay on c, so the rebuild gives it
  // to the first row, a.
  a->open = false;
  tree->SetContentDirty();
  tree->OnRefresh();
  EXPECT_EQ(Shown(), (std::vector<Node*>{a, f}));
  EXPECT_EQ(tree->GetFocusItem(), static_cast<void*>(a));
}

TEST_F(TreeTest, ShiftClickSelectsShownRowsAndRenameKeepsABlankName) {
  a->open = true;
  tree->SetContentDirty();
  tree->OnRefresh();  // a, b, e, f
  tree->OnLButtonDown(0, QPoint(), RowPart(b));
  tree->OnLButtonUp(0, QPoint(), RowPart(b));
  // The range runs over the shown rows from the focus item b to f, which are b, e and f; a lies
  // above it and stays unselected.
  tree->OnLButtonDown(kShift, QPoint(), RowPart(f));
  EXPECT_TRUE(b->selected && e->selected && f->selected);
  EXPECT_FALSE(a->selected);
  // A click on the only selected item renames it; spaces keep the name.
  tree->OnLButtonDown(0, QPoint(), RowPart(e));
  tree->OnLButtonUp(0, QPoint(), RowPart(e));
  // The click before this one only reduced the selection of b, e and f to e. This one finds e
  // selected alone, so its release starts the rename.
  tree->OnLButtonDown(0, QPoint(), RowPart(e));
  tree->OnLButtonUp(0, QPoint(), RowPart(e));
  EXPECT_EQ(tree->GetRenameItem(), static_cast<void*>(e));
  tree->OnRefresh();
  ASSERT_NE(tree->GetRenameEdit(), nullptr);
  tree->GetRenameEdit()->SetString(QStringLiteral("  "));
  tree->GetRenameEdit()->ValidateValue(true);
  EXPECT_EQ(e->name, QStringLiteral("e"));
  EXPECT_EQ(tree->GetFocusItem(), static_cast<void*>(e));
  host.DestroyControls();
}

TEST_F(TreeTest, ARenamedRowIsRebuiltInPlace) {
  a->open = true;
  tree->SetContentDirty();
  tree->OnRefresh();
  // Width with the short names, kept to compare with the width after the rename.
  const unsigned narrow = tree->GetContentWidth();
  b->name = QStringLiteral("renamed to a much longer name than any other row");
  tree->SetContentDirty();
  tree->OnRefresh();
  EXPECT_EQ(Shown(), (std::vector<Node*>{a, b, e, f}));
  EXPECT_GT(tree->GetContentWidth(), narrow);  // the renamed row is measured again
  // b leaves a (the model keeps the object alive while rows may still name it).
  std::unique_ptr<Node> detached = std::move(a->children.front());
  // The pointer was moved out first, so this erases an empty slot. The node b lives on in detached
  // until the test ends, while the rows of the last refresh still refer to it.
  a->children.erase(a->children.begin());
  tree->SetContentDirty();
  tree->OnRefresh();
  EXPECT_EQ(Shown(), (std::vector<Node*>{a, e, f}));
}

}  // namespace
