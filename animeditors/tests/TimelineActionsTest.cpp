// The time bar's commands on a character's animation in the animation context: key and frame steps,
// first and last key over layers, key drags and fade drags, the current time with its layer and
// the curve board switch, each run as the interface runs it. Key and fade drags are undone to the
// prior time array, selection and time. Replayed lines with bad parameters are refused with an error
// line.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/RenderCheckBoxDataUnifiedTimeline.h"
#include "animeditors/TimelineActions.h"
#include "animeditors/tests/WalkTimelineFixture.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/services/LogProgressManager.h"
#include "menus/ShortCutManager.h"
#include "menus/ShortCutPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostInput.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <vector>

namespace {

using Times = WalkTimelineFixture::Times;
using Bytes = WalkTimelineFixture::Bytes;

Times TimesOf(const CAnimStack* stack) {
  Times times;
  for (const CAnimStackKey& key : stack->GetTimeArray()) times.push_back(key.Time);
  return times;
}

const CAnimStackSelection* SelectionOf(const CAnimStack* stack) {
  return dynamic_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()));
}

class TimelineCommands : public WalkTimelineFixture {
 protected:
  void SetUp() override {
    WalkTimelineFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(CDialogManager::Get()->GetCurrentCharacter(), _hero);
    ASSERT_EQ(_scene->GetInterfaceContextIndex(), 1);
    SetNow(4);
    ASSERT_EQ(Now(), 4);
  }

  void TearDown() override {
    delete _host;
    _host = nullptr;
    WalkTimelineFixture::TearDown();
  }

  int Now() const { return _scene->GetCurrentTimeOnTimeLine(); }

  // Runs `name` without parameters, as its button or shortcut does.
  static void RunSelf(const char* name) {
    CUserActionManager::Get()->ExecuteActionSelf(CAtom(name));
    CUserActionManager::Get()->AfterMessage();
  }
  void Undo() { CUndoRedoManager::Get()->Undo(_document); }
  bool CanUndo() const { return CUndoRedoManager::Get()->CanUndo(_document); }

  static size_t Errors() {
    CLogProgressManager::Get()->DeliverThreadRequests();
    size_t count = 0;
    for (int mode : CLogProgressManager::Get()->GetModes()) count += mode == CLogProgressManager::LogError;
    return count;
  }
  static void MoveKeys(CAnimStack* stack, int offset) {
    Run(CActionTimelineMoveKey::ActionInfo,
        CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<int>(offset)));
  }

  CControlHost* _host = nullptr;
};

TEST_F(TimelineCommands, KeyStepsWrapAndNeverLandOnTheClosingEntry) {
  Layer({0, 10, 20, 30});
  struct Case {
    int now;
    int next;
    int previous;
  };
  const Case cases[] = {
      {-5, 0, 20},                // before the first key: previous wraps to the last key (entry count - 2)
      {0, 10, 20},                // on the first key
      {5, 10, 0},                 // between keys: previous goes to the earlier one
      {10, 20, 0},                // on a key: to the key before it
      {15, 20, 10}, {20, 0, 10},  // on the last key: next wraps to the first
      {25, 0, 20},  {30, 0, 20},  // on the closing entry
      {45, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    SetNow(c.now);
    RunSelf("NextKey");
    EXPECT_EQ(Now(), c.next);
    SetNow(c.now);
    RunSelf("PreviousKey");
    EXPECT_EQ(Now(), c.previous);
  }
  // The shortcut's line names the command and the layer; replayed, it gives the same step.
  SetNow(5);
  RunSelf("NextKey");
  ASSERT_FALSE(LogLines().empty());
  EXPECT_TRUE(LogLines().back().startsWith(QStringLiteral("NextKey "))) << LogLines().back().toStdString();
}

TEST_F(TimelineCommands, ALayerOfOneEntryHasNoKeyToStepTo) {
  Layer({12});
  SetNow(12);
  for (const char* name : {"NextKey", "PreviousKey"}) {
    SCOPED_TRACE(name);
    RunSelf(name);
    EXPECT_EQ(Now(), 12);
  }
  int32_t time = 0;
  EXPECT_FALSE(CActionLastKey::LastKeyTime(_walk, time));
  RunSelf("LastKey");
  EXPECT_EQ(Now(), 12);
}

TEST_F(TimelineCommands, FirstAndLastKeyLookOverEveryLayer) {
  struct Case {
    const char* name;
    bool loop;
    int first;
    int last;
  };
  const Case cases[] = {
      // The looping layer's loop key (40) is its last key; without the loop the key before (25).
      {"looping", true, -3, 40},
      {"not looping", false, -3, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimation* animation = Make<CAnimation>(QString::fromLatin1(c.name), _hero->GetAnimDummy());
    _hero->SetCurrentAnim(animation);
    _walk = animation;
    CloseSetUpStep();
    CDialogManager::Get()->OnAfterCommand();
    Layer({5, 15, 32, 35});
    Layer({0, 10, 25, 40}, {}, c.loop);
    Layer({-3, 2}, {}, false, true);  // hidden, still counted
    SetNow(7);
    RunSelf("FirstKey");
    EXPECT_EQ(Now(), c.first);
    SetNow(7);
    RunSelf("LastKey");
    EXPECT_EQ(Now(), c.last);
  }
  // An animation without layers: nothing to go to.
  CAnimation* empty = Make<CAnimation>(QStringLiteral("Empty"), _hero->GetAnimDummy());
  int32_t time = 99;
  EXPECT_FALSE(CActionFirstKey::FirstKeyTime(empty, time));
  EXPECT_FALSE(CActionLastKey::LastKeyTime(empty, time));
  EXPECT_FALSE(CActionFirstKey::FirstKeyTime(nullptr, time));
  EXPECT_EQ(time, 99);
}

TEST_F(TimelineCommands, FrameStepsMoveOneFrameWithoutLimits) {
  Layer({0, 10});
  SetNow(0);
  RunSelf("PreviousFrame");
  EXPECT_EQ(Now(), -1);
  RunSelf("NextFrame");
  RunSelf("NextFrame");
  EXPECT_EQ(Now(), 1);
  // The largest frame stays put rather than wrapping to the smallest.
  SetNow(std::numeric_limits<int32_t>::max());
  RunSelf("NextFrame");
  EXPECT_EQ(Now(), std::numeric_limits<int32_t>::max());
}

TEST_F(TimelineCommands, WithoutACurrentLayerTheStepsDoNotRun) {
  CDialogManager::Get()->SetCurrentStack(nullptr);
  const std::vector<const CUserActionInfoBase*> steps = {
      &CActionPreviousKey::ActionInfo, &CActionNextKey::ActionInfo, &CActionPreviousFrame::ActionInfo,
      &CActionNextFrame::ActionInfo};
  for (const CUserActionInfoBase* info : steps)
    EXPECT_FALSE(info->CanSelfExec()) << info->GetAtom().GetName().toStdString();
  EXPECT_TRUE(CActionFirstKey::ActionInfo.CanSelfExec());
  // Commands that need their parameters answer that they can run, and do nothing without them.
  EXPECT_TRUE(CActionTimelineMoveKey::ActionInfo.CanSelfExec());
  RunSelf("TimelineMoveKey");
  EXPECT_FALSE(CanUndo());
}

TEST_F(TimelineCommands, DraggedKeysStayInOrderAndTheTimeFollowsTheKeyUnderIt) {
  struct Case {
    const char* name;
    Times times;
    Bytes selected;
    int now;
    int offset;
    Times moved;
    Bytes selectedAfter;
    int nowAfter;
  };
  const Case cases[] = {
      {"right by one, the key ahead steps back to the nearest free frame",
       {0, 10, 11, 13, 30},
       {0, 1, 1, 0, 0},
       10,
       2,
       {0, 11, 12, 13, 30},
       {0, 1, 1, 0, 0},
       11},
      {"right by one onto an unselected key: no free frame ahead, nothing moves",
       {0, 10, 11, 12, 30},
       {0, 1, 1, 0, 0},
       11,
       1,
       {0, 10, 11, 12, 30},
       {0, 1, 1, 0, 0},
       11},
      {"left onto an unselected key",
       {0, 10, 20, 30},
       {0, 0, 1, 0},
       20,
       -10,
       {0, 10, 11, 30},
       {0, 0, 1, 0},
       11},
      {"left past another key: the entries are reordered",
       {0, 10, 20, 30},
       {0, 0, 1, 0},
       20,
       -15,
       {0, 5, 10, 30},
       {0, 1, 0, 0},
       5},
      {"past the closing entry, which follows one frame after",
       {0, 10, 20},
       {0, 1, 0},
       10,
       15,
       {0, 25, 26},
       {0, 1, 0},
       25},
      {"no selected key under the current time: the time stays",
       {0, 10, 20, 30},
       {0, 0, 1, 0},
       5,
       -5,
       {0, 10, 15, 30},
       {0, 0, 1, 0},
       5},
      {"negative times", {-9999, -20, 0, 10}, {1, 0, 0, 0}, -9999, 9990, {-20, -9, 0, 10}, {0, 1, 0, 0}, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimStack* layer = Layer(c.times, c.selected);
    SetNow(c.now);
    MoveKeys(layer, c.offset);
    EXPECT_EQ(TimesOf(layer), c.moved);
    ASSERT_NE(SelectionOf(layer), nullptr);
    EXPECT_EQ(SelectionOf(layer)->GetSelectionArray(), c.selectedAfter);
    EXPECT_EQ(Now(), c.nowAfter);
    // A drag that moved nothing made no undo step.
    if (c.moved == c.times) continue;
    Undo();
    EXPECT_EQ(TimesOf(layer), c.times);
    EXPECT_EQ(SelectionOf(layer)->GetSelectionArray(), c.selected);
    EXPECT_EQ(Now(), c.now);
  }
}

// The time bar drags keys and fade handles as mouse actions: every step is executed again from the
// state at the press with the total offset, and the drop leaves one undo step and one log line.
TEST_F(TimelineCommands, MouseDragsOfKeysAndFadesAreOneStepFromThePressState) {
  CAnimStack* layer = Layer({0, 10, 20, 30}, {0, 1, 0, 0});
  layer->TimeArraySetFadeIn(1, 3);
  CloseSetUpStep();
  SetNow(10);
  const std::vector<CAnimStackKey> before = layer->GetTimeArray();
  CUserActionManager* manager = CUserActionManager::Get();
  const size_t lines = LogLines().size();
  manager->BeginMouseAction(CActionTimelineMoveKey::ActionInfo);
  for (int offset : {3, 6, 12}) {
    manager->ExecuteMouseAction(
        CParamList(2, new CParameterDirect<CAnimStack*>(layer), new CParameterDirect<int>(offset)), nullptr);
    manager->AfterMessage();
  }
  manager->EndMouseAction();
  EXPECT_EQ(TimesOf(layer), (Times{0, 20, 22, 30}));
  EXPECT_EQ(SelectionOf(layer)->GetSelectionArray(), (Bytes{0, 0, 1, 0}));
  EXPECT_EQ(layer->GetTimeArray()[2].FadeIn, 3);  // the fade follows its key
  EXPECT_EQ(Now(), 22);
  ASSERT_EQ(LogLines().size(), lines + 1);
  EXPECT_TRUE(LogLines().back().startsWith(QStringLiteral("TimelineMoveKey ")))
      << LogLines().back().toStdString();
  EXPECT_TRUE(LogLines().back().trimmed().endsWith(QStringLiteral(" 12"))) << LogLines().back().toStdString();
  Undo();
  EXPECT_EQ(layer->GetTimeArray(), before);
  EXPECT_EQ(Now(), 10);

  // A fade-in handle dragged left by 2, then by 5 in all: 3 + 5 = 8, not 3 + 2 + 5.
  manager->BeginMouseAction(CActionTimelineAdjustFade::ActionInfo);
  for (int offset : {-2, -5}) {
    manager->ExecuteMouseAction(
        CParamList(4, new CParameterDirect<CAnimStack*>(layer), new CParameterDirect<int>(1),
                   new CParameterDirect<int>(offset), new CParameterDirect<bool>(true)),
        nullptr);
    manager->AfterMessage();
  }
  manager->EndMouseAction();
  EXPECT_EQ(layer->GetTimeArray()[1].FadeIn, 8);
  Undo();
  EXPECT_EQ(layer->GetTimeArray(), before);
}

TEST_F(TimelineCommands, KeyDragsThatCannotMoveChangeNothing) {
  const Times times = {0, 10, 20, 30};
  struct Case {
    const char* name;
    Bytes selected;  // empty: the layer has no key selection
    int offset;
  };
  const Case cases[] = {
      {"offset 0", {0, 1, 0, 0}, 0},
      {"no key selection", {}, 5},
      {"nothing selected", {0, 0, 0, 0}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimStack* layer = Layer(times, c.selected);
    SetNow(10);
    const size_t errors = Errors();
    MoveKeys(layer, c.offset);
    EXPECT_EQ(TimesOf(layer), times);
    EXPECT_EQ(Now(), 10);
    EXPECT_FALSE(CanUndo());
    EXPECT_EQ(Errors(), errors);
  }
}

TEST_F(TimelineCommands, ReplayedKeyDragsWithBadParametersAreRefused) {
  CAnimStack* layer = Layer({0, 10, std::numeric_limits<int32_t>::max() - 5}, {0, 1, 1});
  SetNow(10);
  // A move past the largest frame.
  size_t errors = Errors();
  MoveKeys(layer, 10);
  EXPECT_EQ(TimesOf(layer), (Times{0, 10, std::numeric_limits<int32_t>::max() - 5}));
  EXPECT_EQ(Now(), 10);
  EXPECT_EQ(Errors(), errors + 1);

  // A replayed line naming no layer, then one with a good layer: only the second moves keys.
  MoveKeys(layer, -2);
  ASSERT_FALSE(LogLines().empty());
  const QString good = LogLines().back();
  ASSERT_TRUE(good.startsWith(QStringLiteral("TimelineMoveKey "))) << good.toStdString();
  Undo();
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("replay.log"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("TimelineMoveKey NoSuchLayer 3\nTimelineAdjustFade NoSuchLayer 0 1 1\n");
  file.write(good.toUtf8());
  file.close();
  errors = Errors();
  CUserActionManager::Get()->PlayLog(path);
  EXPECT_EQ(Errors(), errors + 2);
  EXPECT_EQ(TimesOf(layer), (Times{0, 8, std::numeric_limits<int32_t>::max() - 7}));
}

TEST_F(TimelineCommands, FadeDragsStayBetweenOneAnd65535Frames) {
  struct Case {
    bool fadeIn;
    uint16_t fade;
    int offset;
    uint16_t expected;
  };
  const Case cases[] = {
      {true, 3, 5, 1},  // fade-in 3 dragged right by 5: 1, not -2
      {true, 3, -4, 7},
      {false, 3, 5, 8},
      {false, 3, -5, 1},
      {false, 65000, 1000, 65535},  // no wrap to 464
      {true, 0, std::numeric_limits<int>::min(), 65535},
      {false, 10, std::numeric_limits<int>::min(), 1},
      {false, 10, std::numeric_limits<int>::max(), 65535},
  };
  CAnimStack* layer = Layer({0, 10, 20});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.fadeIn ? "in " : "out ") << c.fade << " by " << c.offset);
    EXPECT_EQ(CActionTimelineAdjustFade::AdjustedFade(c.fade, c.offset, c.fadeIn), c.expected);
  }
  layer->TimeArraySetFadeIn(1, 3);
  layer->TimeArraySetFadeOut(1, 4);
  CloseSetUpStep();
  const std::vector<CAnimStackKey> before = layer->GetTimeArray();
  auto adjust = [layer](int index, int offset, bool fadeIn) {
    Run(CActionTimelineAdjustFade::ActionInfo,
        CParamList(4, new CParameterDirect<CAnimStack*>(layer), new CParameterDirect<int>(index),
                   new CParameterDirect<int>(offset), new CParameterDirect<bool>(fadeIn)));
  };
  adjust(1, 5, true);
  adjust(1, 6, false);
  EXPECT_EQ(layer->GetTimeArray()[1].FadeIn, 1);
  EXPECT_EQ(layer->GetTimeArray()[1].FadeOut, 10);
  Undo();
  Undo();
  EXPECT_EQ(layer->GetTimeArray(), before);
  // Keys the layer does not have.
  const size_t errors = Errors();
  adjust(3, 1, true);
  adjust(-1, 1, false);
  EXPECT_EQ(layer->GetTimeArray(), before);
  EXPECT_EQ(Errors(), errors + 2);
}

TEST_F(TimelineCommands, SetCurrentTimeMakesTheLayerCurrentWithTheTime) {
  CAnimStack* first = Layer({0, 10});
  CAnimStack* second = Layer({0, 20});
  SetNow(3);
  ASSERT_EQ(_walk->GetCurrentStack(), second);
  Run(CActionSetCurrentTime::ActionInfo,
      CParamList(3, new CParameterDirect<CAnimation*>(_walk), new CParameterDirect<int>(-40),
                 new CParameterDirect<CAnimStack*>(first)));
  EXPECT_EQ(Now(), -40);
  EXPECT_EQ(_walk->GetCurrentStack(), first);
  EXPECT_EQ(CDialogManager::Get()->GetCurrentStack(), first);
  // A null layer leaves the animation without a current layer.
  Run(CActionSetCurrentTime::ActionInfo,
      CParamList(3, new CParameterDirect<CAnimation*>(_walk), new CParameterDirect<int>(3),
                 new CParameterDirect<CAnimStack*>(nullptr)));
  EXPECT_EQ(Now(), 3);
  EXPECT_EQ(_walk->GetCurrentStack(), nullptr);
  (void)second;

  // A layer of another animation is refused.
  CAnimation* other = Make<CAnimation>(QStringLiteral("Run"), _hero->GetAnimDummy());
  const size_t errors = Errors();
  Run(CActionSetCurrentTime::ActionInfo,
      CParamList(3, new CParameterDirect<CAnimation*>(other), new CParameterDirect<int>(8),
                 new CParameterDirect<CAnimStack*>(first)));
  EXPECT_EQ(Now(), 3);
  EXPECT_EQ(Errors(), errors + 1);
}

TEST_F(TimelineCommands, ToggleCurveboardSwitchesTheSceneMember) {
  // The single-view layout neither forces nor forbids the curve board: the member decides.
  ASSERT_EQ(_scene->GetLayoutIndex(), CScene::LayoutSingle);
  const bool before = _scene->CurveboardToDisplay();
  Run(CActionToggleCurveboard::ActionInfo, CParamList(1, new CParameterDirect<CScene*>(_scene)));
  EXPECT_EQ(_scene->CurveboardToDisplay(), !before);
  Run(CActionToggleCurveboard::ActionInfo, CParamList(1, new CParameterDirect<CScene*>(_scene)));
  EXPECT_EQ(_scene->CurveboardToDisplay(), before);
}

TEST_F(TimelineCommands, TheUnifiedTimelineBoxKeepsTheRangeAndTheFrame) {
  Layer({0, 10});
  SetNow(12);
  CTimeBarInfo range;
  range.start = 0;
  range.end = 100;
  range.visibleStart = 5;
  range.visibleLength = 50;
  _scene->SetTimeBarInfo(range);
  CloseSetUpStep();
  ASSERT_FALSE(CTimelinePreferences::IsTimelineUnified());
  _host = new CControlHost;
  auto* box = new CRenderCheckBoxDataUnifiedTimeline(_host->GetRoot(), CLocalString(1274),
                                                     CTimelinePreferences::Find(),
                                                     CTimelinePreferences::__UnifiedTimeline);
  box->SetCheck(true);
  CUserActionManager::Get()->AfterMessage();
  ASSERT_TRUE(CTimelinePreferences::IsTimelineUnified());
  CTimeBarInfo shown;
  _scene->GetTimeBarInfo(shown);
  EXPECT_EQ(shown, range);
  EXPECT_EQ(Now(), 12);

  // Back to one time per animation: the scene's frame and range go to the animation.
  SetNow(30);
  CTimeBarInfo wider = range;
  wider.start = -10;
  wider.visibleLength = 80;
  _scene->SetTimeBarInfo(wider);
  CloseSetUpStep();
  box->SetCheck(false);
  CUserActionManager::Get()->AfterMessage();
  ASSERT_FALSE(CTimelinePreferences::IsTimelineUnified());
  _scene->GetTimeBarInfo(shown);
  EXPECT_EQ(shown, wider);
  EXPECT_EQ(Now(), 30);
  EXPECT_EQ(_walk->GetCurrentTime(), 30);
}

TEST_F(TimelineCommands, TheDefaultKeysStepByKeyAndWithControlByFrame) {
  const std::map<uint32_t, CAtom>& keys = CShortCutManager::Get()->GetPreferences()->GetShortCutMap();
  struct Case {
    uint32_t key;
    const char* command;
  };
  // Key x 128, + 2 with Control.
  const Case cases[] = {
      {uint32_t(Qt::Key_Left) * 128u, "PreviousKey"},
      {uint32_t(Qt::Key_Right) * 128u, "NextKey"},
      {uint32_t(Qt::Key_Left) * 128u + 2u, "PreviousFrame"},
      {uint32_t(Qt::Key_Right) * 128u + 2u, "NextFrame"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(keys.count(c.key), 1u) << c.command;
    EXPECT_EQ(keys.at(c.key), CAtom(c.command));
  }
  // Control held picks the combined binding; Shift, which has none, runs nothing.
  Layer({0, 10, 20, 30});
  SetNow(10);
  _host = new CControlHost;
  _host->GetRoot()->OnKeyDown(Qt::Key_Right, 1, CHostInput::FlagControl);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(Now(), 11);
  _host->GetRoot()->OnKeyDown(Qt::Key_Right, 1, CHostInput::FlagShift);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(Now(), 11);
  _host->GetRoot()->OnKeyDown(Qt::Key_Left, 1, CHostInput::FlagControl);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(Now(), 10);
}

}  // namespace
