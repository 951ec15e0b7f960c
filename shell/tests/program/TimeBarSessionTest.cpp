// The time bar in the running program: a document with the walker opens in the animation context,
// where the time bar sits along the bottom of the window with one row for the walk layer (keys at
// frames 0 and 10, the closing entry moved to 40) over frames 0 to 100. A click on a key selects it
// alone; a drag of it by 10 frames moves it in one command (one log line, one undo step); a click
// on the ruler moves the current time; the wheel scrolls the rows by three; the right button
// selects a key and opens the layer's menu, and does nothing on another layer's row.
#include "shell/tests/program/TimeBarWalkerSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/TimelineActions.h"
#include "animeditors/TimelineDialog.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "rig/ControllerIK.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class TimeBarSession : public TimeBarWalkerSession {
 protected:
  void OpenWalker() { TimeBarWalkerSession::OpenWalker("timebar.pom"); }

  // A point of the ruler above `frame`.
  QPoint RulerAt(int frame) const { return KeyAt(frame, 0); }
  Bytes Selected(const CAnimStack* stack) const {
    const auto* selection =
        static_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()));
    return selection ? selection->GetSelectionArray() : Bytes();
  }
  std::vector<CContextMenu*> OpenMenus() const {
    std::vector<CContextMenu*> menus;
    CCustomControlGL* host = CCustomControlGL::GetMainFrame();
    for (CRenderControl* control : host->GetControlHost()->GetPopups(CControlHost::PopupContextMenus))
      if (auto* menu = dynamic_cast<CContextMenu*>(control)) menus.push_back(menu);
    return menus;
  }

};

TEST_F(TimeBarSession, AKeyClickedAndDraggedTenFramesMovesInOneCommand) {
  OpenWalker();
  ASSERT_EQ(TimesOf(_layer), (Times{0, 10, 40}));
  const QRectangle window = _bar->GetWindowRect();
  QRectangle host;
  CCustomControlGL::GetMainFrame()->GetClientRect(host);
  EXPECT_EQ(window.bottom, host.bottom) << "the time bar sits at the bottom of the window";

  // A click selects the key alone and moves the time to it.
  Click(KeyAt(10));
  Frame();
  EXPECT_EQ(Selected(_layer), (Bytes{0, 1, 0}));
  EXPECT_EQ(Scene()->GetCurrentTimeOnTimeLine(), 10);
  EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 40}));

  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  Drag(Qt::LeftButton, KeyAt(10), KeyAt(20));
  Frame();
  EXPECT_EQ(TimesOf(_layer), (Times{0, 20, 40}));
  EXPECT_EQ(Count("TimelineMoveKey", lines), 1);
  EXPECT_EQ(Selected(_layer), (Bytes{0, 1, 0}));
  EXPECT_EQ(_bar->GetDragMode(), CTimelineDialog::DragNone);

  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 40})) << "the drag is one undo step";

  // A click on the ruler scrubs the current time.
  Click(RulerAt(30));
  Frame();
  EXPECT_EQ(Scene()->GetCurrentTimeOnTimeLine(), 30);

  // The key buttons above the rows: first key, last key (the entry before the closing one).
  struct Press {
    unsigned button;
    int time;
  };
  for (const Press& press : {Press{2, 0}, Press{7, 10}, Press{3, 0}, Press{6, 10}}) {
    CRenderControl* button = _bar->GetButton(press.button);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsVisible() && !button->IsDisabled()) << press.button;
    const QRectangle r = button->GetWindowRect();
    Click(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    Frame();
    EXPECT_EQ(Scene()->GetCurrentTimeOnTimeLine(), press.time) << press.button;
  }
}

TEST_F(TimeBarSession, TheWheelScrollsTheRowsByThree) {
  OpenWalker();
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Run("CreateStacker"));
  ASSERT_EQ(_bar->GetStacks().size(), 7u);
  Edit([&] { _walk->SetCurrentStack(_bar->GetStacks()[0]); });
  Frame();
  EXPECT_EQ(_bar->GetFirstVisibleStack(), 0u) << "the current layer's row is in view";
  EXPECT_EQ(_bar->GetVisibleStackCount(), 4u);

  struct Notch {
    int delta;
    unsigned first;
  };
  for (const Notch& notch : {Notch{-120, 3}, Notch{-120, 3}, Notch{120, 0}, Notch{-240, 3}}) {
    Wheel(KeyAt(50), notch.delta);
    Frame();
    EXPECT_EQ(_bar->GetFirstVisibleStack(), notch.first) << notch.delta;
  }
}

TEST_F(TimeBarSession, TheRightButtonSelectsAKeyAndOpensTheCurrentLayersMenu) {
  OpenWalker();
  ASSERT_TRUE(Run("CreateStacker"));
  Frame();
  ASSERT_EQ(_bar->GetStacks().size(), 2u);
  CAnimStack* other = _bar->GetStacks()[1] == _layer ? _bar->GetStacks()[0] : _bar->GetStacks()[1];
  Edit([&] {
    _walk->SetCurrentStack(_layer);
    Scene()->SetCurrentTimeOnTimeLine(0);
  });
  Frame();
  const int layerRow = _bar->GetStacks()[0] == _layer ? 1 : 2;
  const int otherRow = 3 - layerRow;

  // On another layer's row background: neither the time nor a menu.
  Press(Qt::RightButton, KeyAt(60, otherRow));
  Release(Qt::RightButton, KeyAt(60, otherRow));
  Frame();
  EXPECT_EQ(Scene()->GetCurrentTimeOnTimeLine(), 0);
  EXPECT_TRUE(OpenMenus().empty());
  EXPECT_EQ(_walk->GetCurrentStack(), _layer);
  EXPECT_NE(other, _layer);

  // The current layer's row between keys: the time moves there and the menu opens.
  Press(Qt::RightButton, KeyAt(60, layerRow));
  Release(Qt::RightButton, KeyAt(60, layerRow));
  Frame();
  EXPECT_EQ(Scene()->GetCurrentTimeOnTimeLine(), 60) << "the current layer's row moves the time";
  ASSERT_EQ(OpenMenus().size(), 1u);
  for (CContextMenu* menu : OpenMenus()) menu->DestroyWindow();
  Frame();

  // On a key: it is selected and the menu opens.
  Press(Qt::RightButton, KeyAt(10, layerRow));
  Release(Qt::RightButton, KeyAt(10, layerRow));
  Frame();
  EXPECT_EQ(Selected(_layer), (Bytes{0, 1, 0}));
  EXPECT_EQ(OpenMenus().size(), 1u);
}

}  // namespace

namespace {

// A press holds the IK watchers still until its release, and a press on a key's fourth or fifth
// pick part begins no command, so its release leaves alone a drag that somebody else began.
TEST_F(TimeBarSession, APressFreezesTheWatchersAndEndsOnlyItsOwnDrag) {
  OpenWalker();
  Click(KeyAt(10));
  Frame();
  ASSERT_EQ(_bar->GetKeysPerRow(), (std::vector<unsigned>{2}));
  ASSERT_FALSE(CControllerIK::_sDoNotUpdateWatcheds);

  Press(Qt::LeftButton, KeyAt(10));
  EXPECT_TRUE(CControllerIK::_sDoNotUpdateWatcheds);
  EXPECT_EQ(_bar->GetDragMode(), CTimelineDialog::DragKey);
  Release(Qt::LeftButton, KeyAt(10));
  EXPECT_FALSE(CControllerIK::_sDoNotUpdateWatcheds);
  EXPECT_EQ(_bar->GetDragMode(), CTimelineDialog::DragNone);

  // Zone 1 is the row; key 0's parts follow from zone 2: its fourth part is zone 5.
  CUserActionManager* actions = CUserActionManager::Get();
  actions->BeginMouseAction(CActionSetCurrentTime::ActionInfo);
  const QPoint at = KeyAt(0);
  _bar->OnLButtonDown(0, at, 5);
  EXPECT_EQ(_bar->GetDragMode(), CTimelineDialog::DragKeyPart4);
  _bar->OnLButtonUp(0, at, 5);
  EXPECT_TRUE(actions->IsMouseActionOpen()) << "another's drag stays open";
  actions->EndMouseAction();
  EXPECT_FALSE(CControllerIK::_sDoNotUpdateWatcheds);
}

}  // namespace
