// The root control: shortcut keys through the key map, modifier keys, the modal stack, commands
// that run once per press, the pending curve-board toggle, and the caption buttons.
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/UiHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_runs;
std::vector<unsigned> g_windowCommands;
int g_toggles = 0;

bool FakeFlags(const CAtom& name, unsigned& flags) {
  if (name == CAtom("OncePerPress")) {
    flags = 0x80;
    return true;
  }
  if (name == CAtom("Repeating")) {
    flags = 0;
    return true;
  }
  return false;
}

class Focusable : public CRenderControl {
 public:
  using CRenderControl::CRenderControl;
  void OnLoseFocus() override { g_runs.push_back("lose focus"); }
};

class RootKeys : public testing::Test {
 protected:
  void SetUp() override {
    g_runs.clear();
    g_windowCommands.clear();
    g_toggles = 0;
    saved = UiHooks();
    UiHooks() = CUiHooks();
    UiHooks().actionFlags = &FakeFlags;
    UiHooks().runCommand = [](const CAtom& name) { g_runs.push_back(name.GetName().toStdString()); };
    UiHooks().toggleCurveboard = [] { ++g_toggles; };
    UiHooks().mainWindowCommand = [](unsigned id) { g_windowCommands.push_back(id); };
    UiKeyMap()[Qt::Key_O] = CAtom("OncePerPress");
    UiKeyMap()[Qt::Key_R] = CAtom("Repeating");
    UiKeyMap()[Qt::Key_Meta] = CAtom("Repeating");
    CRenderControlRoot::CurveboardNeedsToggle = false;
  }
  void TearDown() override {
    UiHooks() = saved;
    UiKeyMap().clear();
    CRenderControlRoot::CurveboardNeedsToggle = false;
  }
  bool Press(int key, bool repeat = false) {
    return host.GetRoot()->OnKeyDown(key, 1, repeat ? 0x4000u : 0u);
  }
  CUiHooks saved;
  CControlHost host;
};

TEST_F(RootKeys, CommandsRunByKey) {
  struct Case {
    int key;
    bool repeat;
    std::vector<std::string> runs;
  } cases[] = {
      {Qt::Key_Shift, false, {}},
      {Qt::Key_Control, false, {}},
      {Qt::Key_Alt, false, {}},
      {Qt::Key_Meta, false, {"Repeating"}},  // Meta is looked up like any key
      {Qt::Key_O, false, {"OncePerPress"}},
      {Qt::Key_O, true, {}},  // held: runs once per press
      {Qt::Key_R, false, {"Repeating"}},
      {Qt::Key_R, true, {"Repeating"}},
      {Qt::Key_X, false, {}},  // nothing bound
  };
  for (const Case& k : cases) {
    g_runs.clear();
    EXPECT_FALSE(Press(k.key, k.repeat));
    EXPECT_EQ(g_runs, k.runs) << k.key << " " << k.repeat;
  }
}

TEST_F(RootKeys, OpenModalRunsNothing) {
  auto* box = new CRenderControl(host.GetRoot(), 101);
  box->SetModal();
  Press(Qt::Key_R);
  EXPECT_TRUE(g_runs.empty());
}

TEST_F(RootKeys, ShortcutClearsTheFocusFirst) {
  auto* edit = new Focusable(host.GetRoot(), 101);
  edit->SetFocus();
  Press(Qt::Key_R);
  EXPECT_EQ(g_runs, (std::vector<std::string>{"lose focus", "Repeating"}));
  EXPECT_EQ(host.GetFocus(), nullptr);
}

TEST_F(RootKeys, CurveboardToggleWaitsForAKeyThatPasses) {
  CRenderControlRoot::CurveboardNeedsToggle = true;
  Press(Qt::Key_Shift);
  EXPECT_EQ(g_toggles, 0);
  EXPECT_TRUE(CRenderControlRoot::CurveboardNeedsToggle);
  Press(Qt::Key_X);
  EXPECT_EQ(g_toggles, 1);
  EXPECT_FALSE(CRenderControlRoot::CurveboardNeedsToggle);
}

TEST_F(RootKeys, CaptionButtons) {
  for (unsigned id : {318u, 319u, 320u, 321u, 322u}) host.GetRoot()->OnMenuButtonClicked(id);
  EXPECT_EQ(g_windowCommands, (std::vector<unsigned>{319, 320, 321}));
}

TEST_F(RootKeys, WholeTreeOperations) {
  auto* dialog = new CRenderControl(host.GetRoot(), 101);
  auto* inner = new CRenderControl(dialog, 102);
  host.TakeInvalidate();
  host.GetRoot()->InvalidateHierarchy();
  EXPECT_TRUE(inner->IsDirty());
  EXPECT_TRUE(host.IsInvalid());
  host.GetRoot()->RefreshAll();  // no texture-cached child, no engine: nothing to rebuild
  EXPECT_TRUE(dialog->IsDirty());
}

}  // namespace
