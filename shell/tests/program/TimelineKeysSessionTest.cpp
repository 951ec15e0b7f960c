// The time bar's keys in the running program: a character document is opened in the animation
// context with its walk layer (keys at frames 0 and 10, closing at 20) as the current layer. Right
// and Left step from key to key, wrapping without ever landing on the closing entry, and the views
// draw the walker at the frame stepped to; Control with them steps by one frame; each step writes
// one log line. Control+Return plays the time bar's range and stops it. The preferences window
// shows the time bar's and the curve board's pages, compared with their golden pictures.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/CurveboardPreferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/host/CustomControlGL.h"
#include "ui/pages/PreferencesDialog.h"

#include <gtest/gtest.h>

namespace {

class TimelineKeysSession : public UserSession {
 protected:
  int Now() const { return Scene()->GetCurrentTimeOnTimeLine(); }
  float DrawnHipX() { return Find(JointNames[0])->GetRenderGTM()[3].x; }
  QString LastLine() const {
    const std::vector<QString>& lines = CUserActionManager::Get()->GetLogLines();
    return lines.empty() ? QString() : lines.back().section(QLatin1Char(' '), 0, 0).trimmed();
  }
};

TEST_F(TimelineKeysSession, ArrowKeysStepThroughTheKeysOfTheCurrentLayer) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  const WalkLayer found = MakeWalkLayerCurrent();
  ASSERT_NE(found.layer, nullptr);
  Edit([&] { Scene()->SetCurrentTimeOnTimeLine(0); });
  Frame();
  ASSERT_EQ(Now(), 0);
  EXPECT_NEAR(DrawnHipX(), 0.f, 1e-4f);

  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    int time;
    const char* line;
  };
  const Step steps[] = {
      {Qt::Key_Right, Qt::NoModifier, 10, "NextKey"},
      {Qt::Key_Right, Qt::NoModifier, 0, "NextKey"},      // from the last key back to the first
      {Qt::Key_Left, Qt::NoModifier, 10, "PreviousKey"},  // from the first key to the last, not 20
      {Qt::Key_Left, Qt::NoModifier, 0, "PreviousKey"},
      {Qt::Key_Right, Qt::ControlModifier, 1, "NextFrame"},
      {Qt::Key_Right, Qt::ControlModifier, 2, "NextFrame"},
      {Qt::Key_Left, Qt::ControlModifier, 1, "PreviousFrame"},
      {Qt::Key_Right, Qt::NoModifier, 10, "NextKey"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.line << " to " << step.time);
    const size_t lines = CUserActionManager::Get()->GetLogLines().size();
    Key(step.key, step.modifiers);
    EXPECT_EQ(Now(), step.time);
    EXPECT_EQ(CUserActionManager::Get()->GetLogLines().size(), lines + 1);
    EXPECT_EQ(LastLine(), QString::fromLatin1(step.line));
  }
  // The views draw the frame stepped to: at the second key the hip has walked a stride.
  Frame();
  EXPECT_NEAR(DrawnHipX(), Stride, 1e-3f);

  // Control+Return plays the time bar's visible range, Return the whole animation; the running mode's
  // key stops playback.
  Edit([&] {
    CTimeBarInfo bar;
    bar.start = 0;
    bar.end = 20;
    bar.visibleStart = 0;
    bar.visibleLength = 10;
    Scene()->SetTimeBarInfo(bar);
  });
  CPlaybackClock& clock = CViewInteraction::Get().GetPlaybackClock();
  clock.SetTimeSource([] { return int64_t{0}; });
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayTimeBarRange);
  EXPECT_EQ(clock.GetRangeEnd(), 10);
  Key(Qt::Key_Return);
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayAnimation);
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayTimeBarRange);
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayStopped);

  // A change of the scene's frame rate while playing stops playback at the next refresh; one of
  // another member does not.
  Key(Qt::Key_Return);
  Frame();
  ASSERT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayAnimation);
  Edit([&] { SetMemberValue(Scene(), CScene::__GridSize, Scene()->GetGridSize() + 1); });
  Frame();
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayAnimation);
  const uint32_t rate = Scene()->GetFrameRate();
  Edit([&] { SetMemberValue(Scene(), CScene::__FrameRate, rate == 24 ? 30u : 24u); });
  Frame();
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayStopped);
  clock.StopAnimation();
  clock.SetTimeSource(nullptr);
}

TEST_F(TimelineKeysSession, ThePreferencesWindowShowsTheTimeBarAndCurveBoardPages) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  CPreferencesDialog* window = OpenPreferencesDialog(_host->GetControlHost()->GetRoot());
  ASSERT_NE(window, nullptr);
  const std::vector<CPreferenceNode*> nodes = window->GetNavigationNodes();
  CPreferenceNode* timeline = CTimelinePreferences::Find();
  CPreferenceNode* curveboard = CCurveboardPreferences::Find();
  ASSERT_NE(std::find(nodes.begin(), nodes.end(), timeline), nodes.end());
  ASSERT_NE(std::find(nodes.begin(), nodes.end(), curveboard), nodes.end());

  struct Page {
    CPreferenceNode* node;
    const char* golden;
  };
  const Page pages[] = {{timeline, "TimelinePreferencesPage.png"},
                        {curveboard, "CurveboardPreferencesPage.png"}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.golden);
    window->SetActivePreferences(page.node);
    ASSERT_EQ(window->GetActivePreferences(), page.node);
    Frame();
    const QRectangle rect = window->GetPanel()->GetWindowRect();
    const QImage frame = Frame();
    EXPECT_TRUE(pomtest::MatchesGolden(
        frame.copy(rect.left, rect.top, rect.Width(), rect.Height()),
        QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/") + QString::fromLatin1(page.golden)));
  }
}

}  // namespace
