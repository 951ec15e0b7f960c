// The time bar's layer menu in the running program: on the walker's walk layer (keys at frames 0
// and 10, the closing entry at 40) a right-click on the key at frame 10 selects it and opens the
// menu; its first entry deletes the key in one command (one log line, one undo step), and "Create
// fade-in" gives the selected key a fade-in of 5 frames.

#include "shell/tests/program/UserSession.h"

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

using Times = std::vector<int32_t>;

class TimeBarMenuSession : public UserSession {
 protected:
  void OpenWalker() {
    ASSERT_NE(Open(WriteCharacterDocument("timebarmenu.pom", 1)), nullptr);
    CCharacter* walker = CCharacter::FindCharacter(Find(JointNames[0]));
    ASSERT_NE(walker, nullptr);
    _walk = walker->GetCurrentAnim();
    ASSERT_NE(_walk, nullptr);
    _layer = dynamic_cast<CAnimStack*>(_walk->GetChild(CAnimStack::ClassReg()));
    ASSERT_NE(_layer, nullptr);
    Edit([&] {
      _walk->SetCurrentStack(_layer);
      _layer->TimeArraySetKeyTime(2, 40);
      CTimeBarInfo bar;
      bar.start = 0;
      bar.end = 100;
      bar.visibleStart = 0;
      bar.visibleLength = 100;
      Scene()->SetTimeBarInfo(bar);
      Scene()->SetCurrentTimeOnTimeLine(0);
    });
    Frame();
    _bar = dynamic_cast<CTimelineDialog*>(CDialogManager::Get()->FindDialog(&CTimelineDialog::DialogReg));
    ASSERT_NE(_bar, nullptr);
    ASSERT_TRUE(_bar->IsVisible());
  }
  // Inside the cell of the key at `frame` on the first row.
  QPoint KeyAt(int frame) const {
    const QRectangle window = _bar->GetWindowRect();
    const QRectangle client = _bar->GetClientRect();
    const int x = _bar->ConvertTimeToX(frame);
    const int inside =
        std::min((_bar->ConvertTimeToX(frame + 1) - x) / 4, CRenderEngine::TimeLineKEY_WIDTH / 2);
    return QPoint(window.left + client.left + x + inside,
                  window.top + client.top + _bar->RowTop(1) + CRenderEngine::TimeLineLINE_HEIGHT / 2);
  }
  Times TimesOf(const CAnimStack* stack) const {
    Times times;
    for (const CAnimStackKey& entry : stack->GetTimeArray()) times.push_back(entry.Time);
    return times;
  }
  int Count(const char* command, size_t from) const {
    const std::vector<QString>& lines = CUserActionManager::Get()->GetLogLines();
    int n = 0;
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].section(QLatin1Char(' '), 0, 0).trimmed() == QLatin1String(command)) ++n;
    return n;
  }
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

  CAnimation* _walk = nullptr;
  CAnimStack* _layer = nullptr;
  CTimelineDialog* _bar = nullptr;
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
