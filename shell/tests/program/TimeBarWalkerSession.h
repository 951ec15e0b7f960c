#pragma once
// A program session on the walker in the animation context with its time bar: the walk layer
// current, its third key moved to frame 40, the bar over frames 0 to 100 and the time at 0.

#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/TimelineDialog.h"
#include "app/actions/UserActionManager.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

class TimeBarWalkerSession : public UserSession {
 protected:
  using Times = std::vector<int32_t>;

  // Writes the walker to `fileName`, opens it and shows the time bar as above.
  void OpenWalker(const char* fileName) {
    ASSERT_NE(Open(WriteCharacterDocument(fileName, 1)), nullptr);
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
    ASSERT_NE(_bar, nullptr) << "the time bar opens in the animation context";
    ASSERT_TRUE(_bar->IsVisible());
  }

  // A host point inside the cell of the key at `frame` on row `row` (1 the first), a quarter of a
  // frame at most right of the frame's own x, so that it reads as that frame.
  QPoint KeyAt(int frame, int row = 1) const {
    const QRectangle window = _bar->GetWindowRect();
    const QRectangle client = _bar->GetClientRect();
    const int x = _bar->ConvertTimeToX(frame);
    const int inside =
        std::min((_bar->ConvertTimeToX(frame + 1) - x) / 4, CRenderEngine::TimeLineKEY_WIDTH / 2);
    return QPoint(window.left + client.left + x + inside,
                  window.top + client.top + _bar->RowTop(row) + CRenderEngine::TimeLineLINE_HEIGHT / 2);
  }
  Times TimesOf(const CAnimStack* stack) const {
    Times times;
    for (const CAnimStackKey& entry : stack->GetTimeArray()) times.push_back(entry.Time);
    return times;
  }
  // How many times the log holds `command` from its line `from` on.
  int Count(const char* command, size_t from) const {
    const std::vector<QString>& lines = CUserActionManager::Get()->GetLogLines();
    int n = 0;
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].section(QLatin1Char(' '), 0, 0).trimmed() == QLatin1String(command)) ++n;
    return n;
  }

  CAnimation* _walk = nullptr;
  CAnimStack* _layer = nullptr;
  CTimelineDialog* _bar = nullptr;
};
