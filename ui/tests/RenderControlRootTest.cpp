// The root control: shortcut keys through the key map, modifier keys, the modal stack, commands
// that run once per press, the pending curve-board toggle, and the caption buttons.
#include "app/actions/UserActionInfoBase.h"
#include "app/services/AppShellHooks.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/UiHooks.h"

#include <gtest/gtest.h>

#include <map>

#include <QWidget>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_runs;
int g_toggles = 0;

// A registered command that records its runs; the keys reach it through the action manager.
class RecordedCommand : public CUserActionInfoBase {
 public:
  RecordedCommand(const char* name, unsigned flags) : CUserActionInfoBase(QString::fromLatin1(name), flags) {}
  bool CanSelfExec() const override { return true; }
  void SelfExec() const override { g_runs.push_back(GetAtom().GetName().toStdString()); }
};

class Focusable : public CRenderControl {
 public:
  using CRenderControl::CRenderControl;
  void OnLoseFocus() override { g_runs.push_back("lose focus"); }
};

class RootKeys : public testing::Test {
 protected:
  void SetUp() override {
    g_runs.clear();
    g_toggles = 0;
    saved = UiHooks();
    UiHooks() = CUiHooks();
    UiHooks().toggleCurveboard = [] { ++g_toggles; };
    // The bindings: key x 128 plus the modifiers handed over.
    UiHooks().shortcutAction = [](int key, bool, unsigned modifiers) {
      static const std::map<unsigned, CAtom> keys = {
          {unsigned(Qt::Key_O) * 128u, CAtom("OncePerPress")},
          {unsigned(Qt::Key_R) * 128u, CAtom("Repeating")},
          {unsigned(Qt::Key_Meta) * 128u, CAtom("Repeating")},
          {unsigned(Qt::Key_O) * 128u + 7u, CAtom("Repeating")},
      };
      auto found = keys.find(unsigned(key) * 128u + modifiers);
      return found == keys.end() ? CAtom() : found->second;
    };
    CRenderControlRoot::CurveboardNeedsToggle = false;
  }
  void TearDown() override {
    UiHooks() = saved;
    CRenderControlRoot::CurveboardNeedsToggle = false;
  }
  bool Press(int key, bool repeat = false, unsigned modifierFlags = 0) {
    return host.GetRoot()->OnKeyDown(key, 1, (repeat ? 0x4000u : 0u) | modifierFlags);
  }
  CUiHooks saved;
  CControlHost host;
  RecordedCommand oncePerPress{"OncePerPress", CUserActionInfoBase::FlagNoAutoRepeat};
  RecordedCommand repeating{"Repeating", 0};
};

TEST_F(RootKeys, CommandsRunByKey) {
  struct Case {
    int key;
    bool repeat;
    std::vector<std::string> runs;
    unsigned modifierFlags = 0;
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
      // Shift (0x4), Control (0x8) and Alt (0x20) reach the bindings as 1, 2 and 4.
      {Qt::Key_O, false, {"Repeating"}, 0x4u | 0x8u | 0x20u},
      {Qt::Key_O, false, {}, 0x4u},
  };
  for (const Case& k : cases) {
    g_runs.clear();
    EXPECT_FALSE(Press(k.key, k.repeat, k.modifierFlags));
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

// The caption buttons act on the main window the application shell hands over: 319 closes it, 320
// toggles full screen, 321 minimises it; other identifiers and a missing window do nothing.
TEST_F(RootKeys, CaptionButtons) {
  static QWidget* s_window = nullptr;
  static int s_fullScreenToggles = 0;
  const CAppShellHooks savedShell = AppShellHooks();
  AppShellHooks().mainWindow = [] { return s_window; };
  AppShellHooks().toggleFullScreen = [] { ++s_fullScreenToggles; };
  QWidget window;
  window.show();
  s_fullScreenToggles = 0;
  host.GetRoot()->OnMenuButtonClicked(320);  // no window yet
  s_window = &window;
  for (unsigned id : {318u, 322u, 320u}) host.GetRoot()->OnMenuButtonClicked(id);
  EXPECT_EQ(s_fullScreenToggles, 1);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
  host.GetRoot()->OnMenuButtonClicked(321);
  EXPECT_TRUE(window.isMinimized());
  host.GetRoot()->OnMenuButtonClicked(319);
  EXPECT_FALSE(window.isVisible());
  s_window = nullptr;
  AppShellHooks() = savedShell;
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
