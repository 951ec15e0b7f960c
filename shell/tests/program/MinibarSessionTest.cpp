// The time bar's mini-bar in the running program: a document with the walker opens in the animation
// context, where the mini-bar runs along the bottom of the time bar. Its "Frame Full Animation"
// button fits the range to the walk layer; dragging the glass by its middle scrolls the time bar's
// visible range, dragging its right end widens it, a click beside it pages, and none of it leaves
// an undo step (the range is view state).
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/TimelineDialog.h"
#include "animeditors/TimelineMinibar.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

namespace {

class MinibarSession : public UserSession {
 protected:
  void OpenWalker() {
    ASSERT_NE(Open(WriteCharacterDocument("minibar.pom", 1)), nullptr);
    CCharacter* walker = CCharacter::FindCharacter(Find(JointNames[0]));
    ASSERT_NE(walker, nullptr);
    CAnimation* walk = walker->GetCurrentAnim();
    ASSERT_NE(walk, nullptr);
    auto* layer = dynamic_cast<CAnimStack*>(walk->GetChild(CAnimStack::ClassReg()));
    ASSERT_NE(layer, nullptr);
    // Keys at 0 and 10, the closing entry moved to 200: the walk layer spans frames 0 to 10.
    Edit([&] {
      walk->SetCurrentStack(layer);
      layer->TimeArraySetKeyTime(2, 200);
      Scene()->SetCurrentTimeOnTimeLine(0);
    });
    Frame();
    _timeline =
        dynamic_cast<CTimelineDialog*>(CDialogManager::Get()->FindDialog(&CTimelineDialog::DialogReg));
    ASSERT_NE(_timeline, nullptr) << "the time bar opens in the animation context";
    _bar = dynamic_cast<CTimelineMinibar*>(_timeline->GetMinibar());
    ASSERT_NE(_bar, nullptr) << "the time bar makes its mini-bar";
    ASSERT_TRUE(_bar->IsVisible());
  }

  CTimeBarInfo Range() const {
    CTimeBarInfo range;
    Scene()->GetTimeBarInfo(range);
    return range;
  }
  void SetRange(const CTimeBarInfo& range) {
    Edit([&] { Scene()->SetTimeBarInfo(range); });
    Frame();
  }
  // The host point at x pixels right of the mini-bar's left edge, halfway down.
  QPoint OnBar(int x) const {
    const QRectangle window = _bar->GetWindowRect();
    return QPoint(window.left + x, (window.top + window.bottom) / 2);
  }
  // The host point over the middle of the glass of `range`.
  QPoint OnGlass(const CTimeBarInfo& range) const {
    const QRectangle glass = _bar->GlassRect(range);
    return OnBar((glass.left + glass.right) / 2);
  }

  CTimelineDialog* _timeline = nullptr;
  CTimelineMinibar* _bar = nullptr;
};

TEST_F(MinibarSession, TheGlassDraggedInTheWindowScrollsTheVisibleRange) {
  OpenWalker();
  const QRectangle barRect = _bar->GetWindowRect();
  const QRectangle timelineRect = _timeline->GetWindowRect();
  EXPECT_EQ(barRect.left, timelineRect.left) << "the mini-bar starts at the time bar's left edge";
  EXPECT_GT(barRect.top, timelineRect.top + (timelineRect.bottom - timelineRect.top) / 2)
      << "the mini-bar runs along the bottom of the time bar";

  // "Frame Full Animation": keys at 0 and 10 only give frames 0 to 10.
  CRenderControl* frameAll = _timeline->GetChild(CLocalString(CTimelineDialog::FocusAnimationText));
  ASSERT_NE(frameAll, nullptr);
  const QRectangle button = frameAll->GetWindowRect();
  Click(QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
  Frame();
  EXPECT_EQ(Range(), (CTimeBarInfo{0, 10, 0, 10}));

  // A range of as many frames as the bar has pixels: one pixel of mouse is one frame.
  const int width = barRect.right - barRect.left + 1;
  const CTimeBarInfo start{0, width, 0, width / 4};
  SetRange(start);
  const CAtom lastStep = CUndoRedoManager::Get()->GetUndoCmdName(Document(), 0);
  const QPoint from = OnGlass(start);
  Drag(Qt::LeftButton, from, from + QPoint(40, 0));
  Frame();
  EXPECT_EQ(Range(), (CTimeBarInfo{0, width, 40, width / 4})) << "the glass moved 40 frames";
  EXPECT_EQ(_bar->GetDragMode(), CTimelineMinibar::DragNone);

  // A click beside the glass, right of it: one window further.
  Click(OnBar(width - 3));
  Frame();
  EXPECT_EQ(Range().visibleStart, 40 + width / 4);
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(Document(), 0), lastStep) << "the range is view state";

  // The wheel over the glass zooms in around the pointer.
  SetRange(start);
  Wheel(OnGlass(start), 120);
  Frame();
  EXPECT_EQ(Range().visibleLength, int(width / 4 / 1.2));
}

}  // namespace
