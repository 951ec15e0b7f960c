// The time bar's layer menu in the running program: on the walker's walk layer (keys at frames 0
// and 10, the closing entry at 40) a right-click on the key at frame 10 selects it and opens the
// menu; its first entry deletes the key in one command (one log line, one undo step), and "Create
// fade-in" gives the selected key a fade-in of 5 frames.

#include "shell/tests/program/TimeBarWalkerSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/StackMenus.h"
#include "animeditors/TimelineDialog.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/TimeBarInfo.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

namespace {

class TimeBarMenuSession : public TimeBarWalkerSession {
 protected:
  void OpenWalker() { TimeBarWalkerSession::OpenWalker("timebarmenu.pom"); }
  CContextMenu* OpenMenu() const {
    CCustomControlGL* host = CCustomControlGL::GetMainFrame();
    for (CRenderControl* control : host->GetControlHost()->GetPopups(CControlHost::PopupContextMenus))
      if (auto* menu = dynamic_cast<CContextMenu*>(control)) return menu;
    return nullptr;
  }
  // Right-clicks the key at `frame` and clicks the menu entry `textId`.
  void Choose(int frame, unsigned textId) {
    Press(Qt::RightButton, KeyAt(frame));
    Release(Qt::RightButton, KeyAt(frame));
    Frame();
    CContextMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    unsigned row = 99;
    for (unsigned i = 0; i < menu->GetEntryCount(); ++i)
      if (menu->GetEntryId(i) == textId) row = i;
    ASSERT_NE(row, 99u) << textId;
    const QRectangle client = menu->GetAbsClientRect();
    const int line = int(menu->GetLineHeight());
    Click(QPoint((client.left + client.right) / 2,
                 client.top + int(menu->GetTopMargin()) + line / 2 + int(row) * line + line / 2));
    Frame();
  }

};

TEST_F(TimeBarMenuSession, TheLayerMenuDeletesTheClickedKeyAndAddsAFadeIn) {
  OpenWalker();
  ASSERT_EQ(TimesOf(_layer), (Times{0, 10, 40}));
  size_t lines = CUserActionManager::Get()->GetLogLines().size();
  Choose(10, StackMenus::TextRemoveKeys);
  EXPECT_EQ(TimesOf(_layer), (Times{0, 40}));
  EXPECT_EQ(Count("TimelineDeleteKey", lines), 1);
  EXPECT_EQ(OpenMenu(), nullptr) << "the menu closes";
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 40})) << "the deletion is one undo step";

  lines = CUserActionManager::Get()->GetLogLines().size();
  Choose(10, StackMenus::TextCreateFadeIn);
  EXPECT_EQ(Count("TimelineAddFadeIn", lines), 1);
  EXPECT_EQ(_layer->GetTimeArray()[1].FadeIn, 5);
  EXPECT_EQ(_layer->GetTimeArray()[0].FadeIn, 0);
}

}  // namespace
