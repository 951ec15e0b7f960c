// The push button driven by its mouse handlers, without a widget: what each sequence of events
// tells the behaviour, runs and reports to the parent, the capture and the cursor it asks for, its
// enabled state at a refresh, and the tooltip shortcut.
#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/NotifyDispatcher.h"
#include "ui/buttons/InteractiveButtonBehavior.h"
#include "ui/buttons/RenderButton.h"
#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/UiHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds mouse events to a push button and compares what they cause, in order, with lists of
// strings. The recording registration, behaviour and parent all append to this one list, so it
// shows who was told first: on a completed click the behaviour, then the action, then the parent.
// SetUp empties the list, and a test that plays several sequences empties it in between. The
// switches, the key text hook and the managers are shared as well, and TearDown resets them after
// each test.
std::vector<std::string> g_events;
// Part passed to Move and Release for a pointer away from the button; 0 is on it.
constexpr unsigned kOff = 0xFFFFFFFFu;

// A registration whose test and execution are recorded.
class RecordingInfo : public CUserActionInfoBase {
 public:
  RecordingInfo(const char* name, unsigned flags) : CUserActionInfoBase(QString::fromLatin1(name), flags) {}
  // This and CanActivate read the same switch, so one flag governs both running the action and
  // enabling the button at a refresh.
  bool CanSelfExec() const override { return allowed; }
  void SelfExec() const override { g_events.push_back("action"); }
  bool CanActivate() const override { return allowed; }
  mutable bool allowed = true;
};
RecordingInfo g_command("CActionButtonTestCommand", 0);
// Differs from g_command by its interactive flag. If it were run it would still record "action",
// which is how a test sees that it was not.
RecordingInfo g_toolAsCommand("CActionButtonTestToolFlagged", CUserActionInfoBase::FlagInteractive);

class CActionButtonTestTool : public CInteractiveUserAction {
  POM_INTERACTIVE_USER_ACTION(CActionButtonTestTool)
 public:
  void Execute(const CParamListBase&, CParamList**) override {}
  static bool CanActivate() { return toolAllowed; }
  static bool toolAllowed;
};
CInteractiveUserActionInfo<CActionButtonTestTool> CActionButtonTestTool::ActionInfo("CActionButtonTestTool",
                                                                                    0);
bool CActionButtonTestTool::toolAllowed = true;

class RecordingBehavior : public CRenderButtonBehavior {
 public:
  explicit RecordingBehavior(CRenderControl* control, bool accept = true)
      : CRenderButtonBehavior(control), accept(accept) {}
  // The answer decides whether the press is taken: on false the button takes no capture and
  // ignores the release.
  bool OnClicked(QPoint) override {
    g_events.push_back("clicked");
    return accept;
  }
  void OnDrag(QPoint, bool over) override { g_events.push_back(over ? "drag on" : "drag off"); }
  void OnDrop(bool over) override { g_events.push_back(over ? "drop on" : "drop off"); }
  bool accept;
};

class Parent : public CRenderControl {
 public:
  using CRenderControl::CRenderControl;
  void OnMenuButtonClicked(unsigned id) override { g_events.push_back("parent " + std::to_string(id)); }
};

class RenderButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    // The button sits in a recording parent, and at 20 by 20 px the point (5, 5) used by the
    // helpers lies inside it.
    parent = new Parent(host.GetRoot(), 900);
    button = new CRenderButton(parent, 901);
    button->ResizeWindow(20, 20);
  }
  void TearDown() override {
    g_command.allowed = true;
    g_toolAsCommand.allowed = true;
    CActionButtonTestTool::toolAllowed = true;
    UiHooks().shortcutKeyText = _savedKeyText;
    CUserActionManager::Release();
    CNotifyDispatcher::Release();
  }
  // Buttons read their key text from the shortcut rows; the test's rows stand in for them.
  struct Row {
    unsigned code;
    CAtom action;
    QString text;
  };
  // Held in a static because the hook is a plain function pointer: the lambda in UseRows cannot
  // capture the fixture.
  static std::vector<Row>& Rows() {
    static std::vector<Row> rows;
    return rows;
  }
  void UseRows(std::vector<Row> rows) {
    Rows() = std::move(rows);
    UiHooks().shortcutKeyText = [](const CAtom& action, QString& text) {
      for (const Row& row : Rows()) {
        // Code 0 marks a row without a key and is passed over. The first match wins, and text is
        // left untouched when there is none.
        if (row.code != 0 && row.action == action) {
          text = row.text;
          return true;
        }
      }
      return false;
    };
  }
  void Press(unsigned part = 0) { button->LButtonDown(1, QPoint(5, 5), part); }
  void Move(unsigned part) { button->MouseMove(1, QPoint(5, 5), part); }
  void Release(unsigned part) { button->LButtonUp(0, QPoint(5, 5), part); }
  // Read when the fixture is constructed, before a test can replace the hook.
  bool (*_savedKeyText)(const CAtom&, QString&) = UiHooks().shortcutKeyText;
  // Gives the kind the button has requested from the host, or 0 if it holds no request.
  int CursorKind() const {
    for (const auto& request : host.GetCursorOwners())
      if (request.owner == button) return request.kind;
    return 0;
  }

  CControlHost host;
  Parent* parent = nullptr;
  CRenderButton* button = nullptr;
};

TEST_F(RenderButtonTest, PressMoveAndReleaseSequences) {
  struct Case {
    const char* name;
    std::vector<unsigned> moves;  // parts of the moves between press and release
    unsigned releasePart;
    std::vector<std::string> expected;
  };
  // The part at the release decides the outcome. For moves {kOff, 0} and release 0 the behaviour
  // hears drag off, drag on and drop on, then the action runs and the parent is told. Released at
  // kOff, the sequence ends with drop off and neither follows.
  const std::vector<Case> cases = {
      {"click", {}, 0, {"clicked", "drop on", "action", "parent 901"}},
      {"move off, release off", {kOff}, kOff, {"clicked", "drag off", "drop off"}},
      {"off and back on",
       {kOff, 0},
       0,
       {"clicked", "drag off", "drag on", "drop on", "action", "parent 901"}},
      {"moves on the button",
       {0, 0},
       0,
       {"clicked", "drag on", "drag on", "drop on", "action", "parent 901"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_events.clear();
    // Each case puts a fresh behaviour on the same button, so the capture and press mask checked
    // after a release are also the next case's starting state.
    button->SetBehavior(new RecordingBehavior(button));
    button->SetActionInfo(&g_command);
    Press();
    EXPECT_TRUE(button->HasCapture());
    for (unsigned part : c.moves) {
      Move(part);
      // While off the button it is drawn unpressed: pressing needs hover.
      EXPECT_EQ(button->IsPressing(), part == 0);
    }
    Release(c.releasePart);
    EXPECT_EQ(g_events, c.expected);
    EXPECT_FALSE(button->HasCapture());
    EXPECT_EQ(button->GetPressMask(), 0u);
  }
}

TEST_F(RenderButtonTest, RefusedPressTakesNoCaptureAndItsReleaseDoesNothing) {
  button->SetBehavior(new RecordingBehavior(button, false));
  button->SetActionInfo(&g_command);
  Press();
  EXPECT_FALSE(button->HasCapture());
  EXPECT_EQ(button->GetPressMask(), 0u);
  // The release is still sent, to show that without an accepted press it brings no drop, action or
  // report.
  Release(0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"clicked"}));
}

TEST_F(RenderButtonTest, ReportAtPressTellsTheParentOnceAtThePress) {
  button->ModifyStyle(CRenderButton::StyleReportAtPress, 0);
  button->SetActionInfo(&g_command);
  Press();
  // Neither the press nor the release runs the registration in this style; the parent's report is
  // the only event.
  EXPECT_EQ(g_events, (std::vector<std::string>{"parent 901"}));
  EXPECT_FALSE(button->HasCapture());
  Release(0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"parent 901"}));
}

TEST_F(RenderButtonTest, LostCaptureDropsAwayFromTheButton) {
  button->SetBehavior(new RecordingBehavior(button));
  button->SetActionInfo(&g_command);
  Press();
  // Losing the capture counts as a release away from the button, so the real release that follows,
  // though on the button, adds nothing.
  button->OnLoseCapture();
  Release(0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"clicked", "drop off"}));
}

TEST_F(RenderButtonTest, CursorKinds) {
  Move(0);
  EXPECT_EQ(CursorKind(), CRenderButton::CursorHover);
  Press();
  EXPECT_EQ(CursorKind(), CRenderButton::CursorPressed);
  Release(0);
  button->OnMouseLeave(nullptr);
  EXPECT_EQ(CursorKind(), CRenderButton::CursorNone);
  // Drops what the click above recorded, so the disabled button starts from an empty list.
  g_events.clear();

  // A hovered disabled button asks for the forbidden cursor, and a press does nothing.
  button->SetActionInfo(&g_command);
  button->EnableWindow(false);
  Move(0);
  EXPECT_EQ(CursorKind(), CRenderButton::CursorForbidden);
  Press();
  Release(0);
  EXPECT_TRUE(g_events.empty());

  // The forbidden style on an enabled button: kind 4 while hovered, clicks still work.
  button->EnableWindow(true);
  button->ModifyStyle(CRenderButton::StyleForbiddenCursor, 0);
  Move(0);
  EXPECT_EQ(CursorKind(), CRenderButton::CursorForbidden);
  Press();
  Release(0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"action", "parent 901"}));
}

TEST_F(RenderButtonTest, RefreshEnablesFromTheRegistrationOrTheBehaviour) {
  button->SetActionInfo(&g_command);
  g_command.allowed = false;
  button->OnRefresh();
  EXPECT_TRUE(button->IsDisabled());
  g_command.allowed = true;
  button->OnRefresh();
  EXPECT_FALSE(button->IsDisabled());

  // Without a registration a behaviour that does not control enabling leaves the state alone.
  auto* other = new CRenderButton(parent, 902);
  other->SetBehavior(new RecordingBehavior(other));
  other->EnableWindow(false);
  other->OnRefresh();
  EXPECT_TRUE(other->IsDisabled());
}

TEST_F(RenderButtonTest, ToolRegistrationSetDirectlyIsNeverRun) {
  button->SetActionInfo(&g_toolAsCommand);
  Press();
  Release(0);
  // The parent is still told of the click; only the run is withheld, because of the interactive
  // flag.
  EXPECT_EQ(g_events, (std::vector<std::string>{"parent 901"}));
}

TEST_F(RenderButtonTest, InteractiveBehaviourTogglesItsTool) {
  CUserActionManager* manager = CUserActionManager::Get();
  button->SetBehavior(new CInteractiveButtonBehavior(button, CActionButtonTestTool::ActionInfo));
  EXPECT_FALSE(button->IsPushed());
  Press();
  Release(0);
  ASSERT_NE(manager->GetActiveTool(), nullptr);
  EXPECT_EQ(&manager->GetActiveTool()->GetActionInfo(), &CActionButtonTestTool::ActionInfo);
  EXPECT_TRUE(button->IsPushed());
  // A release away from the button leaves the tool on.
  Press();
  Release(kOff);
  EXPECT_NE(manager->GetActiveTool(), nullptr);
  // The tool is still on from the first click, so this second full click turns it off.
  Press();
  Release(0);
  EXPECT_EQ(manager->GetActiveTool(), nullptr);
  EXPECT_FALSE(button->IsPushed());

  // A refresh that finds the tool unavailable disables the button and ends the running tool.
  Press();
  Release(0);
  ASSERT_NE(manager->GetActiveTool(), nullptr);
  CActionButtonTestTool::toolAllowed = false;
  button->OnRefresh();
  EXPECT_TRUE(button->IsDisabled());
  EXPECT_EQ(manager->GetActiveTool(), nullptr);
}

TEST_F(RenderButtonTest, NotifiedBehaviourInvalidatesItsButton) {
  const CAtom notification("ButtonTestNotification");
  button->SetBehavior(new CNotifiedButtonBehavior(button, notification));
  // Clears the invalid mark left by the set-up, so that IsInvalid below can come only from the
  // notification.
  host.TakeInvalidate();
  CNotifyDispatcher::Get()->Send(notification);
  EXPECT_TRUE(host.IsInvalid());
  // The subscription leaves with the behaviour.
  button->SetBehavior(nullptr);
  // False here means that nobody received the notification, which shows that the subscription is
  // gone.
  EXPECT_FALSE(CNotifyDispatcher::Get()->Send(notification));
}

TEST_F(RenderButtonTest, TooltipShortcutIsTheFirstEntryWithAKey) {
  EXPECT_FALSE(button->HasToolTipTextShortcut());  // no registration, no behaviour
  button->SetActionInfo(&g_command);
  const CAtom command = g_command.GetAtom();
  // The first row has no key, the second belongs to another action and the third is the first that
  // fits, so Ctrl+K comes before L.
  UseRows({{0, command, "none"},
           {'B' * 128, CAtom("Other"), "B"},
           {'K' * 128 + 2, command, "Ctrl+K"},
           {'L' * 128, command, "L"}});
  EXPECT_TRUE(button->HasToolTipTextShortcut());
  EXPECT_EQ(button->GetToolTipTextShortcut(), QStringLiteral("Ctrl+K"));
  // Without a matching entry the old text stays.
  UseRows({});
  // HasToolTipTextShortcut looks the key up and stores its text; GetToolTipTextShortcut returns
  // the stored one. Use the text only after a true answer, or it may be stale.
  EXPECT_FALSE(button->HasToolTipTextShortcut());
  EXPECT_EQ(button->GetToolTipTextShortcut(), QStringLiteral("Ctrl+K"));

  // A behaviour's registration serves when the button has none.
  auto* tool = new CRenderButton(parent, 903);
  tool->SetBehavior(new CInteractiveButtonBehavior(tool, CActionButtonTestTool::ActionInfo));
  UseRows({{'T' * 128, CActionButtonTestTool::ActionInfo.GetAtom(), "T"}});
  EXPECT_TRUE(tool->HasToolTipTextShortcut());
  EXPECT_EQ(tool->GetToolTipTextShortcut(), QStringLiteral("T"));
}

TEST_F(RenderButtonTest, DrawColourIsUsedOnlyWhenItHasAlpha) {
  RGBAi colour{1, 2, 3, 4};
  // Without a colour of its own the button returns false and leaves the caller's value as it was.
  EXPECT_FALSE(button->GetDrawColor(colour));
  EXPECT_EQ(colour.r, 1);
  button->SetDrawColor(RGBAi{10, 20, 30, 255});
  EXPECT_TRUE(button->GetDrawColor(colour));
  EXPECT_EQ(colour.g, 20);
}

}  // namespace
