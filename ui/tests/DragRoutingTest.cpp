// The host's routing of drags that carry a payload, driven through CHostInput without OpenGL: the
// drop target follows the pointer over controls that accept drops, a control the drag leaves hears
// it once, and the left release reaches the control under the pointer before the source ends its
// drag. A host picks by control rectangles; a stand-in picture replaces the one a render engine
// would make, so that its removal at the end of the drag shows.
#include "render/DrawingContext.h"
#include "ui/core/ControlHost.h"
#include "ui/core/DragContentManager.h"
#include "ui/core/HostInput.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/lists/RenderListCtrl.h"
#include "ui/lists/RenderTreeCtrl.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned kLeft = CHostInput::FlagLeft;
constexpr unsigned kNoPart = 0xFFFFFFFFu;

using Log = std::vector<std::string>;

// Stands for the picture of the dragged rows; counts the living ones.
class StandInPicture : public CTextureContext {
 public:
  explicit StandInPicture(int& alive) : _alive(alive) { ++_alive; }
  ~StandInPicture() override { --_alive; }
  QRectangle GetDrawingRect() const override { return QRectangle(0, 0, 3, 3); }
  void BeginDraw() override {}
  void EndDraw() override {}
  unsigned GetTextureID() override { return 0; }

 private:
  int& _alive;
};

// Picks the topmost visible control whose rectangle holds the point; each control's part comes
// from the function it was placed with (given the point in host coordinates).
class RectPickHost : public CControlHost {
 public:
  void Place(CRenderControl* control, std::function<unsigned(QPoint)> part) {
    _placed.emplace_back(control, std::move(part));
  }
  void Forget(CRenderControl* control) {
    for (auto it = _placed.begin(); it != _placed.end();)
      it = it->first == control ? _placed.erase(it) : it + 1;
  }
  CRenderControl* InterfacePick(QPoint const& point, unsigned& part) override {
    for (auto it = _placed.rbegin(); it != _placed.rend(); ++it) {
      if (it->first->IsVisible() && it->first->IsIn(point)) {
        part = it->second(point);
        return it->first;
      }
    }
    part = 0;
    return nullptr;
  }

 private:
  std::vector<std::pair<CRenderControl*, std::function<unsigned(QPoint)>>> _placed;
};

// A list that offers its dragged items to other controls: while it drags, the payload holds the
// handles of its dragged names (a plain list keeps its drags to itself).
class SourceList : public CRenderListCtrl {
 public:
  SourceList(CRenderControl* parent, Log& log, bool sharesPayload)
      : CRenderListCtrl(parent, 700), log(log), sharesPayload(sharesPayload) {
    for (unsigned i = 0; i < 12; ++i) names.push_back(QStringLiteral("name %1").arg(i));
  }
  unsigned GetCount() const override { return static_cast<unsigned>(names.size()); }
  void GetString(unsigned index, QString& text) const override { text = names[index]; }
  bool IsSelected(unsigned index) override { return selected.count(index) != 0; }
  void UnselectAll() override { selected.clear(); }
  void SelectDataArray(std::vector<unsigned> const& indices) override {
    selected.insert(indices.begin(), indices.end());
  }
  void UnselectDataArray(std::vector<unsigned> const& indices) override {
    for (unsigned i : indices) selected.erase(i);
  }
  bool CanDrag(unsigned) const override { return true; }
  // Over another control the list hears no moves and keeps its last drop position; it drops
  // within itself only while it is the drop target (the host forgets the target after the
  // list's release), or it would also move the items that the other control has just taken.
  bool CanDrop(unsigned) const override {
    CDragContentManager* drag = CDragContentManager::GetOrNot();
    return !drag || !drag->dropTarget || drag->dropTarget == this;
  }
  void Drop(unsigned index) override { drops.push_back(index); }

  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override {
    moveParts.push_back(part);
    CRenderListCtrl::OnMouseMove(flags, point, part);
    if (!sharesPayload) return;
    CDragContentManager* drag = CDragContentManager::Get();
    drag->payload.clear();
    for (unsigned index : GetDraggedIndices()) drag->payload.push_back(&names[index]);
  }
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override {
    log.push_back("list up " + std::to_string(int(part)));
    CRenderListCtrl::OnLButtonUp(flags, point, part);
  }
  void OnLoseCapture() override {
    CRenderListCtrl::OnLoseCapture();
    if (sharesPayload) CDragContentManager::Get()->payload.clear();
  }
  void OnDragAndDropMouseExitControl() override { log.push_back("list left"); }

  std::vector<QString> names;
  std::set<unsigned> selected;
  std::vector<unsigned> drops;
  std::vector<unsigned> moveParts;
  Log& log;
  bool sharesPayload;
};

// A flat tree of named rows that takes drops coming from other controls, as the face list does:
// a release it did not press reads the payload and drops it on the row under the pointer.
class TargetTree : public CRenderTreeCtrl {
 public:
  struct Row {
    QString name;
    bool selected = false;
  };
  TargetTree(CRenderControl* parent, Log& log, const char* name, unsigned count)
      : CRenderTreeCtrl(parent, 701), log(log), name(name), rows(count) {
    for (unsigned i = 0; i < count; ++i) rows[i].name = QStringLiteral("row %1").arg(i);
  }
  static Row* R(void* item) { return static_cast<Row*>(item); }
  bool GetOpenedState(void*) const override { return false; }
  void SetOpenedState(void*, bool) const override {}
  void GetString(void* item, QString& text) const override { text = R(item)->name; }
  void EnumChildren(void* item, std::vector<void*>& children) const override {
    if (item) return;
    for (const Row& row : rows) children.push_back(const_cast<Row*>(&row));
  }
  bool HasChildren(void* item) const override { return !item; }
  void* GetParent(void*) const override { return nullptr; }
  bool IsSelected(void* item) override { return item && R(item)->selected; }
  void UnselectAllDescendants(void*) override {
    for (Row& row : rows) row.selected = false;
  }
  void SelectDataArray(std::vector<void*>& items) override {
    for (void* item : items) R(item)->selected = true;
  }
  void UnselectDataArray(std::vector<void*>& items) override {
    for (void* item : items) R(item)->selected = false;
  }
  bool CanDrag(void*) const override { return true; }
  bool CanDrop(void*& target) const override { return target != nullptr; }
  void Drop(void* target) const override {
    drops.emplace_back(target, CDragContentManager::GetOrNot()->payload);
  }

  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override {
    moveParts.push_back(part);
    CRenderTreeCtrl::OnMouseMove(flags, point, part);
  }
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override {
    log.push_back(name + " up " + std::to_string(int(part)));
    CDragContentManager* drag = CDragContentManager::GetOrNot();
    if (!GetPressedItem() && drag && !drag->payload.empty()) {
      void* target = GetDragDestElement(point);
      if (CanDrop(target)) Drop(target);
      return;
    }
    CRenderTreeCtrl::OnLButtonUp(flags, point, part);
  }
  // The base reads data objects for tooltips; these rows are not.
  QString GetToolTipText(unsigned) override { return QString(); }
  void OnDragAndDropMouseExitControl() override {
    ++exits;
    log.push_back(name + " left");
  }

  Log& log;
  std::string name;
  std::vector<Row> rows;
  mutable std::vector<std::pair<void*, std::vector<void*>>> drops;
  std::vector<unsigned> moveParts;
  int exits = 0;
};

// A control that takes no drops and would act on any release it hears (as a menu entry does).
class Plain : public CRenderControl {
 public:
  Plain(CRenderControl* parent, Log& log) : CRenderControl(parent, 0), log(log) {}
  void OnLButtonUp(unsigned, QPoint, unsigned) override { log.push_back("plain up"); }
  void OnMouseMove(unsigned, QPoint, unsigned) override { ++moves; }
  void OnDragAndDropMouseExitControl() override { log.push_back("plain left"); }

  Log& log;
  int moves = 0;
};

class DragRouting : public testing::Test {
 protected:
  void SetUp() override {
    CDragContentManager::Release();
    input = std::make_unique<CHostInput>(host, nullptr);
  }
  void TearDown() override {
    input.reset();
    CDragContentManager::Release();
  }

  // A source list at x 0..199, a target tree at 300..499 and a plain control at 600..699, each
  // ten rows high.
  void Build(bool sharesPayload) {
    list = new SourceList(host.GetRoot(), log, sharesPayload);
    const int h = list->GetItemHeight();
    list->ResizeWindow(200, 10 * h);
    list->RequestScrollUpdate();
    list->OnRefresh();
    host.Place(list, [h](QPoint p) { return 4u + unsigned(p.y() / h) + 1; });
    tree = new TargetTree(host.GetRoot(), log, "tree", 3);
    PlaceTree(tree, 300);
    plain = new Plain(host.GetRoot(), log);
    plain->MoveWindow(600, 0);
    plain->ResizeWindow(100, 10 * h);
    host.Place(plain, [](QPoint) { return 4u; });
  }
  void PlaceTree(TargetTree* t, int left) {
    const int h = t->GetItemHeight();
    t->MoveWindow(left, 0);
    t->ResizeWindow(200, 10 * h);
    t->OnRefresh();
    // Rows are parts 1, 3, 5 ... (the plus boxes between them); below the rows part 0.
    host.Place(t, [t, h](QPoint p) {
      const unsigned row = unsigned(p.y() / h);
      return 4u + (row < t->GetEntries().size() ? 2 * row + 1 : 0u);
    });
  }
  QPoint ListRow(unsigned row) const { return QPoint(20, int(row) * list->GetItemHeight() + 2); }
  QPoint TreeRow(const TargetTree* t, unsigned row) const {
    const QRectangle rect = t->GetWindowRect();
    return QPoint(rect.left + 20, rect.top + int(row) * t->GetItemHeight() + 2);
  }
  QPoint OverPlain() const { return QPoint(620, 10); }

  // Presses list rows 1 and 2 (already selected) and drags over row 5 of the list; the host then
  // shows the stand-in picture, as the list would with a render engine.
  void StartListDrag() {
    list->selected = {1, 2};
    input->OnLButtonDown(0, ListRow(1));
    ASSERT_TRUE(host.HasCapture(list));
    input->OnMouseMove(kLeft, ListRow(5));
    ASSERT_TRUE(list->IsDragging());
    host.SetDragImage(new StandInPicture(pictures));
  }
  CDragContentManager& Drag() { return *CDragContentManager::Get(); }
  // The drag is over: no picture, no payload, no drop target, nothing holds the mouse.
  void ExpectDragEnded() {
    EXPECT_EQ(pictures, 0);
    EXPECT_EQ(host.GetDragImage(), nullptr);
    EXPECT_TRUE(Drag().payload.empty());
    EXPECT_EQ(Drag().dropTarget, nullptr);
    EXPECT_TRUE(host.GetCaptureStack().empty());
    EXPECT_FALSE(list->IsDragging());
  }

  TestFonts fonts;
  // Outlive the host, whose controls and last picture refer to them.
  Log log;
  int pictures = 0;
  RectPickHost host;
  std::unique_ptr<CHostInput> input;
  SourceList* list = nullptr;
  TargetTree* tree = nullptr;
  Plain* plain = nullptr;
};

TEST_F(DragRouting, AListDragDropsOnTheTreeUnderThePointerBeforeTheListEndsIt) {
  Build(true);
  StartListDrag();
  const std::vector<void*> dragged{&list->names[1], &list->names[2]};
  EXPECT_EQ(Drag().payload, dragged);
  list->moveParts.clear();

  input->OnMouseMove(kLeft, TreeRow(tree, 1));
  EXPECT_EQ(Drag().dropTarget, tree);
  // The tree is not the holder: it gets the move without a client part; the list gets nothing.
  EXPECT_EQ(tree->moveParts, (std::vector<unsigned>{kNoPart}));
  EXPECT_TRUE(list->moveParts.empty());
  EXPECT_TRUE(host.HasCapture(list));

  input->OnLButtonUp(0, TreeRow(tree, 1));
  // The tree hears its own client part first, then the holder ends the drag off its rows.
  EXPECT_EQ(log, (Log{"tree up 3", "list up -1"}));
  ASSERT_EQ(tree->drops.size(), 1u);
  EXPECT_EQ(tree->drops[0].first, &tree->rows[1]);
  EXPECT_EQ(tree->drops[0].second, dragged);
  EXPECT_TRUE(list->drops.empty());
  EXPECT_EQ(tree->exits, 0);  // a drop is not a departure
  ExpectDragEnded();
}

TEST_F(DragRouting, TheDropTargetFollowsThePointerAndALeftControlHearsItOnce) {
  Build(true);
  StartListDrag();
  const unsigned listPart = 5 + 1;  // the client part of list row 5
  struct Step {
    QPoint point;
    CRenderControl* target;
    int treeExits;
    std::vector<unsigned> listParts;  // the parts the list received on this move
  } steps[] = {
      {TreeRow(tree, 0), tree, 0, {}},
      {TreeRow(tree, 2), tree, 0, {}},    // moving within the tree is no departure
      {OverPlain(), list, 1, {kNoPart}},  // a control that takes no drops leaves it to the holder
      {OverPlain() + QPoint(5, 5), list, 1, {kNoPart}},
      {ListRow(5), list, 1, {listPart}},  // over itself the holder gets its client part
      {TreeRow(tree, 1), tree, 1, {}},
      {ListRow(5), list, 2, {listPart}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "move to " << s.point.x() << ", " << s.point.y());
    list->moveParts.clear();
    input->OnMouseMove(kLeft, s.point);
    EXPECT_EQ(Drag().dropTarget, s.target);
    EXPECT_EQ(tree->exits, s.treeExits);
    EXPECT_EQ(list->moveParts, s.listParts);
  }
  EXPECT_EQ(plain->moves, 0);  // never the drop target, so never a move
  // The holder also hears when the drag leaves it for the tree.
  EXPECT_EQ(std::count(log.begin(), log.end(), "list left"), 1);
}

TEST_F(DragRouting, AReleaseOverAControlThatTakesNoDropsDropsNothingAndEndsTheDrag) {
  Build(true);
  StartListDrag();
  input->OnMouseMove(kLeft, TreeRow(tree, 1));
  input->OnMouseMove(kLeft, OverPlain());
  log.clear();
  input->OnLButtonUp(0, OverPlain());
  // The plain control never pressed: its release would be a click from nowhere.
  EXPECT_EQ(log, (Log{"list up -1"}));
  EXPECT_TRUE(tree->drops.empty());
  EXPECT_TRUE(list->drops.empty());
  EXPECT_EQ(list->selected, (std::set<unsigned>{1, 2}));
  ExpectDragEnded();
}

TEST_F(DragRouting, AButtonReleasedOutsideTheWidgetCancelsTheDragAndTheTargetHearsItLeft) {
  Build(true);
  StartListDrag();
  input->OnMouseMove(kLeft, TreeRow(tree, 1));
  // The next move arrives without a button held.
  input->OnMouseMove(0, TreeRow(tree, 1));
  EXPECT_EQ(tree->exits, 1);
  EXPECT_TRUE(tree->drops.empty());
  ExpectDragEnded();
  // A new drag starts clean: the cancelled target is not told again.
  StartListDrag();
  input->OnMouseMove(kLeft, ListRow(6));
  EXPECT_EQ(Drag().dropTarget, list);
  EXPECT_EQ(tree->exits, 1);
}

TEST_F(DragRouting, ADropTargetDeletedDuringTheDragIsForgotten) {
  Build(true);
  StartListDrag();
  input->OnMouseMove(kLeft, TreeRow(tree, 1));
  ASSERT_EQ(Drag().dropTarget, tree);
  host.Forget(tree);
  delete tree;
  tree = nullptr;
  EXPECT_EQ(Drag().dropTarget, nullptr);
  // Leaving its former place tells nobody (the sanitizer would see a call on the dead tree).
  input->OnMouseMove(kLeft, ListRow(4));
  EXPECT_EQ(Drag().dropTarget, list);
  EXPECT_EQ(log, Log{});
  input->OnLButtonUp(0, ListRow(4));
  EXPECT_EQ(list->drops, (std::vector<unsigned>{4}));  // the list's own drop, within itself
  ExpectDragEnded();
}

TEST_F(DragRouting, WithoutAPayloadTheHolderKeepsEveryMoveAndTheRelease) {
  Build(false);
  StartListDrag();
  EXPECT_TRUE(Drag().payload.empty());
  list->moveParts.clear();
  input->OnMouseMove(kLeft, TreeRow(tree, 1));
  EXPECT_EQ(list->moveParts, (std::vector<unsigned>{kNoPart}));
  EXPECT_TRUE(tree->moveParts.empty());
  EXPECT_EQ(Drag().dropTarget, nullptr);
  input->OnLButtonUp(0, TreeRow(tree, 1));
  EXPECT_EQ(log, (Log{"list up -1"}));
  EXPECT_TRUE(tree->drops.empty());
  ExpectDragEnded();
}

TEST_F(DragRouting, ATreeDragsOntoAnotherTreeOrWithinItself) {
  Build(true);
  TargetTree* source = new TargetTree(host.GetRoot(), log, "source", 4);
  PlaceTree(source, 800);
  source->rows[2].selected = true;
  void* const dragged = &source->rows[2];

  // Onto the other tree.
  input->OnLButtonDown(0, TreeRow(source, 2));
  ASSERT_TRUE(host.HasCapture(source));
  input->OnMouseMove(kLeft, TreeRow(source, 0));
  ASSERT_EQ(Drag().payload, std::vector<void*>{dragged});  // the tree fills it itself
  host.SetDragImage(new StandInPicture(pictures));
  input->OnMouseMove(kLeft, TreeRow(source, 1));
  EXPECT_EQ(Drag().dropTarget, source);
  input->OnMouseMove(kLeft, TreeRow(tree, 2));
  EXPECT_EQ(Drag().dropTarget, tree);
  EXPECT_EQ(source->exits, 1);
  input->OnLButtonUp(0, TreeRow(tree, 2));
  EXPECT_EQ(log, (Log{"source left", "tree up 5", "source up -1"}));
  ASSERT_EQ(tree->drops.size(), 1u);
  EXPECT_EQ(tree->drops[0], std::make_pair(static_cast<void*>(&tree->rows[2]), std::vector<void*>{dragged}));
  EXPECT_TRUE(source->drops.empty());
  EXPECT_EQ(pictures, 0);
  EXPECT_TRUE(Drag().payload.empty());
  EXPECT_EQ(Drag().dropTarget, nullptr);

  // Within itself: the source is both holder and target, and gets the release once, on its row.
  log.clear();
  input->OnLButtonDown(0, TreeRow(source, 2));
  input->OnMouseMove(kLeft, TreeRow(source, 0));
  host.SetDragImage(new StandInPicture(pictures));
  input->OnMouseMove(kLeft, TreeRow(source, 1));
  EXPECT_EQ(Drag().dropTarget, source);
  input->OnLButtonUp(0, TreeRow(source, 1));
  EXPECT_EQ(log, (Log{"source up 3"}));
  ASSERT_EQ(source->drops.size(), 1u);
  EXPECT_EQ(source->drops[0].first, &source->rows[1]);
  EXPECT_EQ(pictures, 0);
  EXPECT_EQ(Drag().dropTarget, nullptr);
  EXPECT_TRUE(host.GetCaptureStack().empty());
}

}  // namespace
