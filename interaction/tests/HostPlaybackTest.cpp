// Playback through the GL host: the render timer's tick moves the shown frame while an animation
// plays, the frame the host draws keeps the playback frame as the document's render frame, and
// idle processing is held back meanwhile.
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "interaction/PlayActions.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"
#include "interaction/tests/ViewFixture.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

#include <cstdint>

namespace {

using interactiontest::ViewFixture;

int64_t s_now = 0;

// Hero's animation "Walk", keyed from frame 0 to frame 9, in the animation context at 25 frames a
// second (40 ms a frame); the clock reads a fake time.
class HostPlayback : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    SetMemberValue(_scene, CScene::__FrameRate, uint32_t{25});
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    interactiontest::MakeWalk(_character);
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnAfterCommand();
    s_now = 0;
    Clock().SetTimeSource([] { return s_now; });
    Clock().SetRestartHook([] { s_now = 0; });
  }
  void TearDown() override {
    Clock().StopAnimation();
    Clock().SetTimeSource(nullptr);
    Clock().SetRestartHook(nullptr);
    ViewFixture::TearDown();
  }
  static CPlaybackClock& Clock() { return CViewInteraction::Get().GetPlaybackClock(); }
  static void Play() {
    CUserActionManager::Get()->ExecuteAction(CActionPlay::ActionInfo, CParamList(), nullptr);
    AfterMessage();
  }
};

TEST_F(HostPlayback, TheRenderTimerDrivesTheClockAndTheFrameDrawsThePlaybackFrame) {
  _document->SetCurrentFrame(-1);
  _host->NeedUpdateRender();  // stopped: the clock is not read
  EXPECT_EQ(_document->GetCurrentFrame(), -1);
  EXPECT_FALSE(_host->OnIdle());

  Play();
  ASSERT_EQ(_host->GetPlayMode(), int(CPlaybackClock::PlayAnimation));
  EXPECT_EQ(_document->GetCurrentFrame(), 0) << "starting shows the timeline's frame";
  EXPECT_TRUE(_host->OnIdle()) << "idle work waits while playing";
  const int framesBefore = _host->GetFrameCount();
  s_now = 440;  // frame 11 wraps to 1 in 0..9
  _host->NeedUpdateRender();
  EXPECT_EQ(_document->GetCurrentFrame(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return _host->GetFrameCount() > framesBefore; }, 10000));
  // The frame prepared the views without putting the timeline's frame back.
  Frame();
  EXPECT_EQ(_document->GetCurrentFrame(), 1);
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 0);

  // The same command again stops; the timelines are not unified, so the timeline stays where it
  // was and the views draw its frame again, whatever the clock says now.
  Play();
  EXPECT_EQ(_host->GetPlayMode(), 0);
  s_now = 800;
  _host->NeedUpdateRender();
  Frame();
  EXPECT_EQ(_document->GetCurrentFrame(), 0);
  EXPECT_FALSE(_host->OnIdle());
}

// Return is the play key: pressed over the window it starts playback, pressed again it stops.
TEST_F(HostPlayback, ReturnPlaysAndStops) {
  auto press = [this] {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(_host, &down);
    QCoreApplication::sendEvent(_host, &up);
    AfterMessage();
  };
  press();
  EXPECT_EQ(_host->GetPlayMode(), int(CPlaybackClock::PlayAnimation));
  press();
  EXPECT_EQ(_host->GetPlayMode(), 0);
}

}  // namespace
