// Tab groups of the host (range, toggle, Tab with wrap and disabled members, stable handles) and the
// choice among cursor requests, without a widget.
#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionInfo.h"
#include "ui/core/ControlGroup.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Drives a host's tab groups and its choice of cursor without a window. The group tests share a
// fixture of five fields in one group: a click is a focus change made while the host's modifier
// flags are set, and the results are read back as the selected indices, the current member and the
// focus. The cursor tests hand requests to the host and check which one wins by precedence, how a
// tool holding the mouse changes that, and how a refresh replaces the view's own request.
class Field : public CRenderControl {
 public:
  Field(CRenderControl* parent, unsigned name) : CRenderControl(parent, name) {}
};

class ControlGroups : public testing::Test {
 protected:
  void SetUp() override {
    for (unsigned i = 0; i < 5; ++i) fields.push_back(new Field(host.GetRoot(), 200 + i));
    // The group is given the address of the vector, and that address is also what identifies it
    // when groups are deleted.
    group = host.MakeGroup(&fields);
  }
  // Focuses member `i` with the modifiers given.
  void Click(int i, bool shift = false, bool control = false) {
    host._shiftDown = shift;
    host._controlDown = control;
    host.SetFocus(fields[static_cast<size_t>(i)]);
    host._shiftDown = host._controlDown = false;
  }
  std::set<int> Selected() const {
    std::set<int> out;
    for (size_t i = 0; i < fields.size(); ++i)
      if (group->IsSelected(fields[i])) out.insert(static_cast<int>(i));
    return out;
  }
  // Gives -1 for null and for a control outside the group, which the tables use for "none".
  int Index(CRenderControl* c) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i] == c) return static_cast<int>(i);
    return -1;
  }

  CControlHost host;
  std::vector<CRenderControl*> fields;
  CControlGroup* group = nullptr;
};

TEST_F(ControlGroups, ClicksWithShiftAndControl) {
  struct Step {
    int field;
    bool shift, control;
  };
  // Shift adds the range from the current member to the clicked one and keeps what was selected:
  // with 0 and 4 selected and 4 current, shift on 2 adds 2 to 4 and gives 0, 2, 3, 4. Shift on the
  // current member itself takes everything from it to the last.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::set<int> selected;
    int current;  // -1: none
    int focus;    // -1: none
  } cases[] = {
      {"plain click", {{1, false, false}}, {1}, 1, 1},
      {"plain click replaces", {{1, false, false}, {3, false, false}}, {3}, 3, 3},
      {"shift range forward", {{1, false, false}, {3, true, false}}, {1, 2, 3}, 3, 3},
      {"shift range backward", {{3, false, false}, {1, true, false}}, {1, 2, 3}, 1, 1},
      {"shift keeps earlier", {{0, false, false}, {4, false, true}, {2, true, false}}, {0, 2, 3, 4}, 2, 2},
      {"shift on current runs to the end", {{2, false, false}, {2, true, false}}, {2, 3, 4}, 2, 2},
      {"control toggles on", {{0, false, false}, {3, false, true}}, {0, 3}, 3, 3},
      {"control off the only one", {{2, false, false}, {2, false, true}}, {}, -1, -1},
      {"control off current, nearest before",
       {{1, false, false}, {3, false, true}, {4, false, true}, {4, false, true}},
       {1, 3},
       3,
       3},
      {"control off current wraps", {{0, false, false}, {4, false, true}, {0, false, true}}, {4}, 4, 4},
  };
  // Switching off the current member with control passes current and focus to the nearest selected
  // one before it: of 1, 3 and 4, switching off 4 leaves 3 current. With none left, both current
  // and focus become null.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The cases share one group, so the selection of the previous case has to be gone before the
    // steps run.
    host.SetFocus(nullptr);
    host.SetFocus(new Field(host.GetRoot(), 300));  // outside: clears the group
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(group->GetCurrent(), nullptr);
    for (const Step& s : k.steps) Click(s.field, s.shift, s.control);
    EXPECT_EQ(Selected(), k.selected);
    EXPECT_EQ(Index(group->GetCurrent()), k.current);
    EXPECT_EQ(Index(host.GetFocus()), k.focus);
  }
}

TEST_F(ControlGroups, TabWrapsAndSkipsDisabledMembers) {
  struct Case {
    const char* what;
    int from;
    bool shift;
    std::vector<int> disabled;
    int to;
  } cases[] = {
      {"next", 1, false, {}, 2},
      {"last wraps to first", 4, false, {}, 0},
      {"shift first wraps to last", 0, true, {}, 4},
      {"disabled skipped", 1, false, {2, 3}, 4},
      {"disabled skipped backwards with wrap", 1, true, {0, 4}, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The previous case may have left members disabled.
    for (CRenderControl* f : fields) f->EnableWindow(true);
    Click(k.from);
    for (int d : k.disabled) fields[static_cast<size_t>(d)]->EnableWindow(false);
    // For Tab, shift means direction and not a range: going back from 0 must select only 4,
    // although a shift click there would select 0 to 4. With 0 and 4 disabled, going back from 1
    // passes 0, wraps past 4 and stops at 3.
    host._shiftDown = k.shift;
    host.Tab();
    host._shiftDown = false;
    EXPECT_EQ(Index(host.GetFocus()), k.to);
    EXPECT_EQ(Selected(), std::set<int>{k.to});
  }
  // Every member disabled: the focus stays.
  for (CRenderControl* f : fields) f->EnableWindow(true);
  Click(2);
  for (CRenderControl* f : fields)
    if (f != fields[2]) f->EnableWindow(false);
  fields[2]->EnableWindow(false);
  // With no enabled member to find, the search round the group must still end, and the focus stays
  // on 2 although 2 is disabled too.
  host.Tab();
  EXPECT_EQ(Index(host.GetFocus()), 2);
}

TEST_F(ControlGroups, TabWithoutCurrentMemberDoesNothingAndInterceptGivesTheCurrent) {
  host.Tab();
  EXPECT_EQ(host.GetFocus(), nullptr);
  EXPECT_EQ(host.Intercept(fields[3]), nullptr);  // member of a group without a current one
  Click(1);
  // Any member of a group stands for the whole group, so asking for 3 gives the current member 1.
  // A control outside every group is returned as it is.
  EXPECT_EQ(host.Intercept(fields[3]), fields[1]);
  auto* outside = new Field(host.GetRoot(), 301);
  EXPECT_EQ(host.Intercept(outside), outside);
  EXPECT_EQ(host.FindGroup(outside), nullptr);
  int calls = 0;
  std::function<void(CRenderControl*)> count = [&](CRenderControl* c) {
    EXPECT_NE(c, fields[3]);
    ++calls;
  };
  // Shift extends from 1 to 3, so 1, 2 and 3 are selected with 3 current; the functor must visit
  // the selected members except the current one.
  Click(3, true);
  group->Functor(count);
  EXPECT_EQ(calls, 2);  // 1 and 2, not the current 3
}

// Groups live one by one: a handle survives the making and deleting of other groups.
TEST_F(ControlGroups, HandlesStayValidWhileOtherGroupsComeAndGo) {
  // All the vectors exist before the first group is made, so their addresses stay fixed. They are
  // equal in content, so only the address tells their groups apart.
  std::vector<std::vector<CRenderControl*>> others(64, std::vector<CRenderControl*>{});
  std::vector<CControlGroup*> made;
  for (auto& members : others) made.push_back(host.MakeGroup(&members));
  Click(2);
  EXPECT_EQ(group->GetCurrent(), fields[2]);  // ASan reports a use of a moved group
  host.DeleteGroup(made[10]);
  host.DeleteGroup(made[0]);
  EXPECT_TRUE(group->IsSelected(fields[2]));
  // The fixture's group and 64 others, less the two deleted.
  EXPECT_EQ(host.GroupCount(), 63u);
  CControlGroup copy(&host, &fields);
  // The copy was never registered with the host, yet it removes the fixture's group, as both refer
  // to the same vector. The group pointer must not be used after this.
  host.DeleteGroup(&copy);  // equal by members vector
  EXPECT_EQ(host.FindGroup(fields[2]), nullptr);
  EXPECT_EQ(host.GroupCount(), 62u);
}

class HostTestTool : public CInteractiveUserAction {
 public:
  static CInteractiveUserActionInfo<HostTestTool> ActionInfo;
  CUserActionInfoBase& GetActionInfo() const override { return ActionInfo; }
  void Execute(const CParamListBase&, CParamList**) override {}
};
// Defined outside the class because the template takes the class itself as its argument.
CInteractiveUserActionInfo<HostTestTool> HostTestTool::ActionInfo("CHostTestTool", 0);

TEST(CursorRequests, SmallestPrecedenceWinsFirstOfEqualsKindFiveOnlyWhileAToolHoldsTheMouse) {
  CControlHost host;
  auto* a = new Field(host.GetRoot(), 201);
  auto* b = new Field(host.GetRoot(), 202);
  auto* c = new Field(host.GetRoot(), 203);
  // Bit 2 makes the host take the request passed in; bit 1, used in the refresh test below, makes
  // it ask the view instead.
  auto request = [&](CRenderControl* owner, int kind, Qt::CursorShape shape) {
    CControlHost::CursorOwner o;
    o.mode = 5;
    o.owner = owner;
    o.kind = kind;
    o.cursor = QCursor(shape);
    host.RefreshCursorOwner(2 | 4, o);
  };
  // Both requests of kind 3 have precedence 30, so the earlier one, from a, wins.
  request(a, 3, Qt::PointingHandCursor);
  request(b, 3, Qt::IBeamCursor);
  EXPECT_EQ(host.GetWinningCursorOwner().owner, a);
  EXPECT_EQ(host.GetCursor().shape(), Qt::PointingHandCursor);
  request(c, 5, Qt::CrossCursor);
  EXPECT_EQ(host.GetWinningCursorOwner().owner, a);  // 65 without a tool holding the mouse
  HostTestTool tool;
  host.SetCaptureAction(&tool);
  EXPECT_EQ(host.GetWinningCursorOwner().owner, c);  // 20 while it holds it
  // The tool is destroyed before the host, so the capture must not outlast this test. The table
  // below also needs it released, or kind 5 would give 20 instead of 65.
  host.SetCaptureAction(nullptr);
  // A request of kind 0 withdraws the owner's request.
  request(a, 0, Qt::ArrowCursor);
  // Left are b with 30 and c with 65.
  EXPECT_EQ(host.GetWinningCursorOwner().owner, b);
  // Pairs of kind and precedence, where the smaller precedence wins. Kind 0 and a kind without a
  // rank of its own, such as 9, both come last with 100.
  const int table[][2] = {{2, 10}, {3, 30}, {1, 50}, {4, 60}, {5, 65}, {6, 70}, {0, 100}, {9, 100}};
  for (const auto& row : table) EXPECT_EQ(host.CursorOwnerPriority(row[0]), row[1]) << row[0];
}

// A host whose views ask for a fixed request, or that has no document.
class ViewCursorHost : public CControlHost {
 public:
  bool document = true;
  int mode = 0, kind = 0;

 protected:
  // The request is filled in even when there is no document, so the host has to go by the return
  // value and not by the contents.
  bool ViewCursorRequest(CursorOwner& request) const override {
    request.mode = mode;
    request.kind = kind;
    return document;
  }
};

TEST(CursorRequests, RefreshReplacesOnlyTheViewsRequest) {
  ViewCursorHost host;
  auto* field = new Field(host.GetRoot(), 201);
  CControlHost::CursorOwner control;
  control.mode = 5;
  control.owner = field;
  control.kind = 4;
  host.RefreshCursorOwner(2, control);
  // Packs each request into one number, mode * 10 + kind, in the order of the host's list: the
  // field's request of mode 5 and kind 4 reads 54.
  auto modes = [&] {
    std::vector<int> list;
    for (const auto& o : host.GetCursorOwners()) list.push_back(o.mode * 10 + o.kind);
    return list;
  };
  host.mode = 3;
  host.kind = 1;
  host.RefreshCursorOwner(1 | 4, CControlHost::CursorOwner());
  EXPECT_EQ(modes(), (std::vector<int>{54, 31}));
  EXPECT_EQ(host.GetWinningCursorOwner().mode, 3);  // kind 1 (50) before kind 4 (60)
  // A new request replaces the old one; no request withdraws it.
  host.mode = 2;
  host.kind = 2;
  host.RefreshCursorOwner(1, CControlHost::CursorOwner());
  EXPECT_EQ(modes(), (std::vector<int>{54, 22}));
  // Mode 0 with kind 0 stands for a view that asks for nothing.
  host.mode = 0;
  host.kind = 0;
  host.RefreshCursorOwner(1, CControlHost::CursorOwner());
  EXPECT_EQ(modes(), (std::vector<int>{54}));
  // Without a document nothing changes.
  host.mode = 3;
  host.kind = 2;
  // The view now offers mode 3 and kind 2, so a host that ignored the missing document would add
  // 32 to the list.
  host.document = false;
  host.RefreshCursorOwner(1, CControlHost::CursorOwner());
  EXPECT_EQ(modes(), (std::vector<int>{54}));
}

}  // namespace
