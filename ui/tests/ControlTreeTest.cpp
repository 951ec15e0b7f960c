// The control tree without a widget: hierarchy, style, layout, invalidation, pick identifiers,
// destruction through the host's pending set, and the host state a dying control must leave.
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Null outside a ControlTree test, so a probe that dies then records nothing. It points at the
// fixture's own vector and never owns it.
std::vector<std::string>* g_deleted = nullptr;

// A control that records its deletion and its events.
class Probe : public CRenderControl {
 public:
  Probe(CRenderControl* parent, unsigned name, std::string label = {})
      : CRenderControl(parent, name), label(std::move(label)) {}
  ~Probe() override {
    if (g_deleted) g_deleted->push_back(label);
  }
  void OnInvalidate() override { ++invalidations; }
  void OnLButtonDown(unsigned, QPoint, unsigned) override { ++presses; }
  void OnMove() override { ++moves; }
  // Runs while the control is still whole, so it can ask for the focus as the host sees it at that
  // moment.
  void OnDestroy() override { destroyedWhileFocused = HasFocus(); }
  void OnTimer(unsigned&) override { ++timers; }
  // Counts first, then runs the base version, so a test can count activations without switching
  // off what activation does.
  void ActivateDialog() override {
    ++activations;
    CRenderControl::ActivateDialog();
  }
  std::string label;
  int invalidations = 0;
  int presses = 0;
  int moves = 0;
  int timers = 0;
  int activations = 0;
  // Starts as true so that a check for false passes only if OnDestroy really ran and found the
  // focus already gone.
  bool destroyedWhileFocused = true;
};

// A control hit in its client area by one identifier.
class Pickable : public Probe {
 public:
  using Probe::Probe;
  // Takes one identifier beyond the four of a plain control, which makes five in all for a
  // Pickable.
  void PaintPick(unsigned& pickId) override { ++pickId; }
};

class ControlTree : public testing::Test {
 protected:
  void SetUp() override { g_deleted = &deleted; }
  // Members are destroyed in reverse order, so `deleted` goes before `host`. A probe that lives
  // until the host goes must find null here, or it would write into a dead vector.
  void TearDown() override { g_deleted = nullptr; }
  CControlHost host;
  CRenderControl* root() { return host.GetRoot(); }
  std::vector<std::string> deleted;
};

TEST_F(ControlTree, Hierarchy) {
  auto* a = new Probe(root(), 101, "A");
  auto* b = new Probe(root(), 102, "B");
  auto* a1 = new Probe(a, 103, "A1");
  std::vector<CRenderControl*> all;
  root()->EnumDescendants(all);
  // Both direct children come before the grandchild, although a1 hangs below the first of them.
  EXPECT_EQ(all, (std::vector<CRenderControl*>{a, b, a1}));
  EXPECT_EQ(root()->GetChild(102), b);
  EXPECT_EQ(root()->GetChild(103), nullptr);  // not a direct child
  EXPECT_EQ(root()->FindDescendant(103), a1);
  EXPECT_EQ(a1->GetRoot(), root());
  EXPECT_EQ(a1->GetHost(), &host);
  // The front of the stacking order is the end of the child list. Here a was created first and so
  // moves from first place to last.
  a->BringToFront();
  EXPECT_EQ(root()->GetChildren().back(), a);
  a->BringToBack();
  EXPECT_EQ(root()->GetChildren().front(), a);
}

// One control goes through all the rows in turn, so each row starts from the style the row before
// it left. Row three finds the visible bit clear only because row two removed it; reordering the
// rows changes their expected results.
TEST_F(ControlTree, StyleChangesInvalidateOnlyWhenTheyChangeSomething) {
  auto* c = new Probe(root(), 101);
  struct Case {
    unsigned long add, remove;
    bool visibleAfter, repaint;
  } cases[] = {
      {CRenderControl::StyleVisible, 0, true, false},                             // already set
      {CRenderControl::StyleVisible, CRenderControl::StyleVisible, false, true},  // remove wins
      {0, CRenderControl::StyleVisible, false, false},                            // already clear
      {CRenderControl::StyleBordered | CRenderControl::StyleVisible, 0, true, true},
  };
  for (const Case& k : cases) {
    // Clears the request left by creation or by the preceding row, so that IsInvalid answers for
    // this ModifyStyle alone.
    host.TakeInvalidate();
    c->ModifyStyle(k.add, k.remove);
    EXPECT_EQ(c->IsVisible(), k.visibleAfter) << k.add << " " << k.remove;
    EXPECT_EQ(host.IsInvalid(), k.repaint) << k.add << " " << k.remove;
  }
  // The last row asked for a repaint, which would hide whether Show(true) asks for another.
  host.TakeInvalidate();
  c->Show(true);  // already visible
  EXPECT_FALSE(host.IsInvalid());
  c->EnableWindow(true);  // already enabled
  EXPECT_FALSE(host.IsInvalid());
  c->EnableWindow(false);
  EXPECT_TRUE(c->IsDisabled());
  EXPECT_TRUE(host.IsInvalid());
}

TEST_F(ControlTree, LayoutAndCoordinates) {
  auto* parent = new Probe(root(), 101);
  parent->SetLocalRect(QRectangle(100, 50, 299, 249));
  auto* child = new Probe(parent, 102);
  child->ModifyStyle(CRenderControl::StyleBordered, 0);
  child->SetLocalRect(QRectangle(10, 20, 59, 39));
  // Rectangle edges are inclusive: columns 10 to 59 make 50, and a border of one pixel on each
  // side leaves 1 to 48. The draw rectangle has that same size of 48 by 18, but starts at 0, 0.
  EXPECT_EQ(child->GetClientRect(), QRectangle(1, 1, 48, 18));
  EXPECT_EQ(child->GetDrawRect(), QRectangle(0, 0, 47, 17));
  // The parent's corner is added: 100 + 10 = 110 and 50 + 20 = 70. The client area begins one
  // pixel further in, behind the border.
  EXPECT_EQ(child->GetWindowRect(), QRectangle(110, 70, 159, 89));
  EXPECT_EQ(child->GetAbsClientRect(), QRectangle(111, 71, 158, 88));
  QPoint p(115, 75);
  child->ScreenToControl(p);
  // Measured from the window's corner and not from the client area's: 115 - 110 and 75 - 70.
  EXPECT_EQ(p, QPoint(5, 5));
  // The last column and row, 159 and 89, still belong to the control; column 160 is the first
  // outside.
  EXPECT_TRUE(child->IsIn(QPoint(159, 89)));
  EXPECT_FALSE(child->IsIn(QPoint(160, 89)));
  child->MoveWindow(10, 20);  // unchanged position still moves
  // The count of one also shows that SetLocalRect above did not call OnMove.
  EXPECT_EQ(child->moves, 1);
  EXPECT_EQ(child->GetLocalRect(), QRectangle(10, 20, 59, 39));
  child->ResizeWindow(0, 0);
  EXPECT_TRUE(child->GetLocalRect().IsEmpty());
}

TEST_F(ControlTree, InvalidateWalksToTheRoot) {
  auto* a = new Probe(root(), 101);
  auto* a1 = new Probe(a, 102);
  a->InvalidateHierarchy();
  // Both dirty already: no new OnInvalidate, but a repaint is asked.
  const int before = a->invalidations;
  host.TakeInvalidate();
  // The walk up must not stop at a parent that is already dirty, or the host would never hear of
  // the child's change.
  a1->Invalidate();
  EXPECT_EQ(a->invalidations, before);
  EXPECT_TRUE(host.IsInvalid());
}

TEST_F(ControlTree, PickIdentifiers) {
  auto* shown = new Pickable(root(), 101);
  auto* hidden = new Pickable(root(), 102);
  auto* hiddenChild = new Pickable(hidden, 103);
  // The child is visible in its own right, so what keeps it out of the pick pass is its hidden
  // parent.
  hiddenChild->Show(true);
  hidden->Show(false);
  auto* plain = new Probe(root(), 104);  // no client pick
  unsigned id = 1;
  host.ClearPickTable();
  root()->RenderPick(id, false);
  // Root 4, shown 4 + 1, plain 4; the hidden control and its child take none.
  EXPECT_EQ(id, 1u + 4 + 5 + 4);
  unsigned part = 0;
  // The root takes identifiers 1 to 4 and shown takes 5 to 9. Identifier 9 is therefore shown's
  // fifth, and parts count from 0.
  EXPECT_EQ(host.ControlFromPick(1 + 4 + 4, part), shown);
  EXPECT_EQ(part, 4u);  // its first client part
  // Identifier 10 is the first of plain's range, 10 to 13, directly after shown's last.
  EXPECT_EQ(host.ControlFromPick(1 + 4 + 5, part), plain);
  EXPECT_EQ(part, 0u);  // a scroll-bar part
  // While a modal control is up, only its tree is picked among the root's children.
  shown->SetModal();
  id = 1;
  // The second pass numbers from 1 again, so the entries of the first must go before the same
  // identifiers are given out anew.
  host.ClearPickTable();
  root()->RenderPick(id, false);
  // Four for the root and five for the modal control; plain, its sibling, now takes none.
  EXPECT_EQ(id, 1u + 4 + 5);
  (void)hiddenChild;
}

TEST_F(ControlTree, ChildrenAreDeletedBeforeParents) {
  auto* a = new Probe(root(), 101, "A");
  new Probe(a, 102, "A1");
  new Probe(a, 103, "A2");
  a->DestroyWindow();
  a->DestroyWindow();  // a second call does nothing
  // The parent and its two children wait once each, so the repeated call has added nothing.
  EXPECT_EQ(host.PendingCount(), 3u);
  EXPECT_TRUE(deleted.empty());  // still in the tree until the host deletes them
  host.DestroyControls();
  EXPECT_EQ(deleted, (std::vector<std::string>{"A1", "A2", "A"}));
  EXPECT_TRUE(root()->GetChildren().empty());
}

TEST_F(ControlTree, DestroyClearsFocusFirstAndPopsModalTopOnly) {
  auto* edit = new Probe(root(), 101);
  edit->SetFocus();
  edit->DestroyWindow();
  // The control is only pending here, not yet deleted, so its field can still be read.
  EXPECT_FALSE(edit->destroyedWhileFocused);
  EXPECT_EQ(host.GetFocus(), nullptr);

  auto* lower = new Probe(root(), 102);
  auto* upper = new Probe(root(), 103);
  lower->SetModal();
  upper->SetModal();
  // Only the top of the stack is popped at once. The lower control keeps its entry, even after the
  // upper one has gone, until DestroyControls deletes it.
  lower->DestroyWindow();
  EXPECT_EQ(host.GetModalStack().size(), 2u);  // below the top: stays until deleted
  upper->DestroyWindow();
  EXPECT_EQ(host.GetModalStack(), (std::vector<CRenderControl*>{lower}));
  host.DestroyControls();
  EXPECT_TRUE(host.GetModalStack().empty());
}

// Each case puts a control into one piece of host state, destroys it, and checks that the state
// holds no pointer to it (ASan would also report a later use).
TEST_F(ControlTree, DestroyedControlLeavesNothingDangling) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and get the host and the control as
    // arguments.
    void (*enter)(CControlHost&, Probe&);
  } cases[] = {
      {"capture holder", [](CControlHost&, Probe& c) { c.SetCapture(); }},
      {"scroll bar capture", [](CControlHost& h, Probe& c) { h.SetCapture(&c.GetScrollInfo(0)); }},
      {"pop-up set 0", [](CControlHost& h, Probe& c) { h.AddPopup(0, &c); }},
      {"pop-up set 2", [](CControlHost& h, Probe& c) { h.AddPopup(2, &c); }},
      {"modal below the top",
       [](CControlHost& h, Probe& c) {
         // The root goes on top, so the dying control is not the top entry and DestroyWindow alone
         // does not take it off.
         c.SetModal();
         h.PushModal(h.GetRoot());
       }},
      {"hovered", [](CControlHost& h, Probe& c) { h.SetHover(&c); }},
      {"tooltip", [](CControlHost& h, Probe& c) { h.SetToolTipControl(&c); }},
      {"focused", [](CControlHost&, Probe& c) { c.SetFocus(); }},
      {"active dialog", [](CControlHost&, Probe& c) { c.SetActiveDialog(); }},
      {"timer owner", [](CControlHost& h, Probe& c) { h.CreateControlTimer(&c, 100); }},
      {"cursor request",
       [](CControlHost&, Probe& c) {
         c.SetHover(true);
         c.SetCursorMode();
       }},
  };
  for (const Case& k : cases) {
    // A fresh host for each case, so state entered by one cannot hide or cause a failure in the
    // next.
    CControlHost local;
    auto* parent = new Probe(local.GetRoot(), 100);
    auto* c = new Probe(parent, 101);
    k.enter(local, *c);
    // The parent is destroyed, not c itself, so the clean-up has to reach descendants too.
    parent->DestroyWindow();
    local.DestroyControls();
    for (CCaptureInterface* holder : local.GetCaptureStack()) {
      // A holder may be the control itself or one of its scroll bars, which only names the
      // control, so both forms are checked.
      EXPECT_NE(holder->GetCaptureControl(), c) << k.what;
      EXPECT_NE(holder, static_cast<CCaptureInterface*>(c)) << k.what;
    }
    for (int set = 0; set < CControlHost::PopupSetCount; ++set)
      EXPECT_TRUE(local.GetPopups(set).empty()) << k.what;
    for (CRenderControl* m : local.GetModalStack()) EXPECT_NE(m, c) << k.what;
    EXPECT_EQ(local.GetHover(), nullptr) << k.what;
    EXPECT_EQ(local.GetToolTipControl(), nullptr) << k.what;
    EXPECT_EQ(local.GetFocus(), nullptr) << k.what;
    EXPECT_EQ(local.GetActiveDialog(), nullptr) << k.what;
    EXPECT_EQ(local.TimerCount(), 0u) << k.what;
    EXPECT_TRUE(local.GetCursorOwners().empty()) << k.what;
  }
}

TEST_F(ControlTree, ReleaseCaptureRemovesTheNamedHolder) {
  auto* a = new Probe(root(), 101);
  auto* b = new Probe(root(), 102);
  a->SetCapture();
  b->SetCapture();
  // If release simply popped the top, b would lose the capture here. The null after b's own
  // release shows that a was not left underneath.
  a->ReleaseCapture();  // not the top
  EXPECT_FALSE(a->HasCapture());
  EXPECT_TRUE(b->HasCapture());
  EXPECT_EQ(host.GetCapture(), b);
  b->ReleaseCapture();
  EXPECT_EQ(host.GetCapture(), nullptr);
}

TEST_F(ControlTree, TimersReachTheirControl) {
  auto* c = new Probe(root(), 101);
  const unsigned id = host.CreateControlTimer(c, 50);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(host.GetTimerOwner(id), c);
  // Fires the timer by hand, so the test does not wait for the 50 of its interval.
  EXPECT_TRUE(host.FireControlTimer(id));
  EXPECT_EQ(c->timers, 1);
  host.KillControlTimer(id);
  EXPECT_FALSE(host.FireControlTimer(id));
}

TEST_F(ControlTree, ClickActivatesTheDialogEvenWhenDisabled) {
  auto* dialog = new Probe(root(), 101);
  auto* button = new Probe(dialog, 102);
  button->EnableWindow(false);
  // The press goes up to the dialog and activates it, but a disabled button's own handler is not
  // called.
  EXPECT_TRUE(button->LButtonDown(0, QPoint(), 0));
  EXPECT_EQ(dialog->activations, 1);
  EXPECT_EQ(button->presses, 0);
  EXPECT_FALSE(button->MouseMove(0, QPoint(), 0));
  // Hover is still recorded for a disabled control, though it does not take the move.
  EXPECT_TRUE(button->IsCursorHover());
  button->EnableWindow(true);
  button->LButtonDown(0, QPoint(), 0);
  EXPECT_EQ(button->presses, 1);
  // A disabled control cannot take the focus.
  button->EnableWindow(false);
  button->SetFocus();
  EXPECT_EQ(host.GetFocus(), nullptr);
}

TEST(ControlPickColour, BytesLeastSignificantFirst) {
  // Four different bytes, so any swap of channels fails: the lowest byte, 01, becomes red and the
  // highest, 04, alpha.
  const RGBAi c = CRenderControl::GetPickColor(0x04030201u);
  EXPECT_EQ(c.r, 1);
  EXPECT_EQ(c.g, 2);
  EXPECT_EQ(c.b, 3);
  EXPECT_EQ(c.a, 4);
}

}  // namespace
