// The Stacker's timing, selection, mark and order commands run as the interface and a replayed log
// run them: each one undo step that undo takes back to the former times, the time bar's frame
// moving with its key, and refusals of key lists that only a log can hand over.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animeditors/ActionToggleStackerFlag.h"
#include "animeditors/StackerSelectionActions.h"
#include "animeditors/StackerTimingActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/StackerPreferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "menus/ShortCutManager.h"
#include "menus/ShortCutPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/NamedObject.h"
#include "ui/dialogs/DialogManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <Qt>

#include <functional>
#include <vector>

namespace {

using Times = std::vector<int32_t>;
using Bytes = std::vector<uint8_t>;
using Keys = std::vector<unsigned int>;

// A document whose character "Héros" has the current animation "Walk" in the animation context at
// 24 frames per second, its current layer keyed at `Times` given by each test.
class StackerCommandsTest : public ActionTest {
 protected:
  // Runs once for each suite built on this fixture, so the derived StackerOrderTest gets it too.
  // The key adapters are built after the base class's own suite set-up.
  static void SetUpTestSuite() {
    ActionTest::SetUpTestSuite();
    CMRSKey::BuildAdaptersList();
  }
  static void TearDownTestSuite() { CMRSKeyStaticsManager::Release(); }

  // The order matters. The scene must exist before its members are set, `_walk` before NewLayer,
  // which creates layers on it, and the current layer before the dialogs are initialised. The
  // closing assertion checks that the dialogs found that layer; commands run without a layer
  // parameter depend on it.
  void SetUp() override {
    ActionTest::SetUp();
    // Removed before and after each test, so that preferences saved by one run cannot change the
    // time unit or the gap step that another expects.
    QFile::remove(CPreferences::GetDefaultPath());
    _hero = scenedocument::CreateDocumentScene(_document);
    _hero->SetName(CAtom(QStringLiteral("Héros")));
    _scene = scenedocument::AsScene(_document->GetScene());
    SetMemberValue(_scene, CScene::__FrameRate, 24u);
    // Index 1 is the animation context. Tests that need the rigging context switch this member to
    // 0 later.
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    _walk = Make<CAnimation>(QStringLiteral("Walk"), _hero->GetAnimDummy());
    _hero->SetCurrentAnim(_walk);
    _layer = NewLayer({0, 10, 20, 30, 40});
    _walk->SetCurrentStack(_layer);
    // Keeps the set-up out of the undo history the tests look at: ExpectOneUndoStepBackTo demands
    // that nothing is left to undo after one step. The helpers below that change the document end
    // the same way.
    CloseSetUpStep();
    CWorkspaceManager::Get()->ActivateFile(_document);
    CDialogManager::Get()->Init();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentStack(), _layer);
  }
  // The dialogs and preferences are released before the base fixture is torn down. The preferences
  // file is removed only after the release, so one written up to that point does not stay behind.
  void TearDown() override {
    CDialogManager::Release();
    CPreferences::Release();
    QFile::remove(CPreferences::GetDefaultPath());
    ActionTest::TearDown();
  }

  // Adds a layer to `_walk` without making it current. A test that needs it current calls
  // SetCurrentStack and then OnAfterCommand, so that the dialog manager follows.
  CAnimStack* NewLayer(const Times& times) {
    CAnimStack* layer = nullptr;
    int index = 0;
    CAnimStack::CreateMRSStack(layer, index, _walk);
    SetTimes(layer, times);
    return layer;
  }
  // Replaces the length and the times of the whole array, the final entry included. The flags of
  // the entries are not written here.
  static void SetTimes(CAnimStack* layer, const Times& times) {
    layer->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (uint32_t i = 0; i < times.size(); ++i) layer->TimeArraySetKeyTime(i, times[i]);
    CloseSetUpStep();
  }
  static Times TimesOf(const CAnimStack* layer) {
    Times times;
    for (const CAnimStackKey& key : layer->GetTimeArray()) times.push_back(key.Time);
    return times;
  }
  // Writes into the layer's existing selection, or creates one and parents it to the layer. There
  // is one byte per time entry, final entry included, so the length should match the layer's
  // times.
  static Bytes Select(CAnimStack* layer, const Bytes& bytes) {
    auto* selection = static_cast<CAnimStackSelection*>(layer->GetChild(CAnimStackSelection::ClassReg()));
    if (!selection) {
      selection = CAnimStackSelection::Create_();
      selection->SetParent(layer);
    }
    selection->SetSelectionArray(bytes);
    CloseSetUpStep();
    return bytes;
  }
  // An empty result stands both for a layer without a selection and for a selection with no bytes.
  static Bytes SelectionOf(const CAnimStack* layer) {
    const auto* selection =
        static_cast<const CAnimStackSelection*>(layer->GetChild(CAnimStackSelection::ClassReg()));
    return selection ? selection->GetSelectionArray() : Bytes();
  }
  void SetTime(int32_t frame) {
    _scene->SetCurrentTimeOnTimeLine(frame);
    CloseSetUpStep();
  }
  int32_t Time() const { return _scene->GetCurrentTimeOnTimeLine(); }
  // Decides how the timing commands read their values: 1 is frames, 0 is milliseconds, converted
  // at the scene's 24 frames per second.
  void SetTimeUnitFrames(bool frames) {
    SetMemberValue(CTimelinePreferences::Find(), CTimelinePreferences::__TimeUnit, frames ? 1 : 0);
    CloseSetUpStep();
  }
  // Undo takes back exactly one step, leaving nothing more to undo.
  void ExpectOneUndoStepBackTo(const CAnimStack* layer, const Times& times) {
    CUndoRedoManager* undo = CUndoRedoManager::Get();
    // A failed ASSERT leaves only this helper, and the calling test goes on. The check also relies
    // on every set-up change having been closed off before the command ran.
    ASSERT_TRUE(undo->CanUndo(_document));
    undo->Undo(_document);
    EXPECT_EQ(TimesOf(layer), times);
    EXPECT_FALSE(undo->CanUndo(_document));
  }
  // Runs a command by name alone, as a shortcut does, so the command finds its own layer. True
  // means that it ran, not that it changed anything: DecreaseKeyGap without a selection returns
  // true and leaves the times as they were.
  static bool RunSelf(const char* name) {
    CUserActionManager* manager = CUserActionManager::Get();
    const bool ran = manager->ExecuteActionSelf(CAtom(name));
    manager->AfterMessage();
    return ran;
  }
  // The leading 3 is the number of parameters that follow and must change with them. The index is
  // unsigned and the value signed, in the order the key time and key gap commands are given them.
  static CParamList LayerAnd(CAnimStack* layer, unsigned int index, int value) {
    return CParamList(3, new CParameterDirect<CAnimStack*>(layer), new CParameterDirect<unsigned int>(index),
                      new CParameterDirect<int>(value));
  }

  CCharacter* _hero = nullptr;
  CScene* _scene = nullptr;
  CAnimation* _walk = nullptr;
  CAnimStack* _layer = nullptr;
};

TEST_F(StackerCommandsTest, TimingCommandsAreOneUndoStepAndMoveTheTimeBarWithTheirKey) {
  struct Case {
    const char* name;
    Times before;
    Bytes selection;  // empty: the layer has none
    int32_t time;
    bool frames;
    // Receives the new layer. The increase and decrease cases ignore it and pass no parameters, so
    // they work only because that layer has been made current.
    std::function<void(CAnimStack*)> run;
    // Keys after the changed one shift with it. Setting key 2 from 20 to 25 moves 30 and 40 to 35
    // and 45. Asking for 5 would pass key 1 at 10, so key 2 stops at 11 and the later keys move
    // back by 9, to 21 and 31.
    Times after;
    // A time bar standing on a key that shifts goes with it, as 30 becomes 35 in the first case.
    // On a key before the change it stays, as 10 does in the second.
    int32_t timeAfter;
  };
  // A gap index names the gap up to the next key: index 1 set to 100 ms is 2.4 frames, taken as 2,
  // so key 2 goes from 20 to 12. A selected key stands for the gap that ends at it, so selecting
  // keys 1 and 3 gives 4, 10, 4. Decreasing by 4 takes the gap of 10 to 6 but leaves the selected
  // gaps of 2 and 3 alone, since they have no 4 frames to give.
  const Case cases[] = {
      {"set time 25",
       {0, 10, 20, 30, 40},
       {},
       30,
       true,
       [](CAnimStack* s) { Run(CActionSetKeyTime::ActionInfo, LayerAnd(s, 2, 25)); },
       {0, 10, 25, 35, 45},
       35},
      {"set time 5",
       {0, 10, 20, 30, 40},
       {},
       10,
       true,
       [](CAnimStack* s) { Run(CActionSetKeyTime::ActionInfo, LayerAnd(s, 2, 5)); },
       {0, 10, 11, 21, 31},
       10},
      {"set gap 100 ms",
       {0, 10, 20, 30},
       {},
       20,
       false,
       [](CAnimStack* s) { Run(CActionSetKeyGap::ActionInfo, LayerAnd(s, 1, 100)); },
       {0, 10, 12, 22},
       12},
      {"set selected gaps",
       {0, 10, 20, 30},
       {0, 1, 0, 1},
       0,
       true,
       [](CAnimStack* s) { Run(CActionSetKeyGap::ActionInfo, LayerAnd(s, 0, 4)); },
       {0, 4, 14, 18},
       0},
      {"increase 4",
       {0, 3, 11, 20},
       {0, 1, 1, 0},
       11,
       true,
       [](CAnimStack*) { Run(CActionIncreaseKeyGap::ActionInfo, CParamList()); },
       {0, 7, 19, 28},
       19},
      {"decrease 4",
       {0, 10, 12, 20, 23},
       {0, 1, 1, 0, 1},
       0,
       true,
       [](CAnimStack*) { Run(CActionDecreaseKeyGap::ActionInfo, CParamList()); },
       {0, 6, 8, 16, 19},
       0},
      {"gap sum 10",
       {0, 10, 30, 35},
       {0, 1, 1, 0},
       35,
       true,
       [](CAnimStack* s) {
         // The selected gaps 10 and 20 are scaled by 10/30 to 3.33 and 6.67 and cut down to 3 and
         // 6. The sum reached is therefore 9, not 10, and the unselected gap of 5 is kept.
         Run(CActionSetKeyGapSum::ActionInfo,
             CParamList(2, new CParameterDirect<CAnimStack*>(s), new CParameterDirect<int>(10)));
       },
       {0, 3, 9, 14},
       14},
      {"gap sum 1",
       {0, 10, 30, 35},
       {0, 1, 1, 0},
       0,
       true,
       [](CAnimStack* s) {
         // Scaling by 1/30 would leave both gaps below one frame. Each is held at one, so the sum
         // becomes 2 and no two keys share a frame.
         Run(CActionSetKeyGapSum::ActionInfo,
             CParamList(2, new CParameterDirect<CAnimStack*>(s), new CParameterDirect<int>(1)));
       },
       {0, 1, 2, 7},
       0},
      {"loop on repairs the loop key",
       {0, 10, 20, 20},
       {},
       0,
       true,
       [](CAnimStack* s) {
         // The final entry shares frame 20 with the key before it, which would give the loop no
         // duration. Switching looping on moves it 10 frames on, to 30.
         Run(CActionToggleStackerFlag::ActionInfo,
             CParamList(2, new CParameterDirect<CAnimStack*>(s), new CParameterDirect<unsigned int>(1u)));
       },
       {0, 10, 20, 30},
       0},
      {"loop on with two entries",
       {5, 5},
       {},
       0,
       true,
       [](CAnimStack* s) {
         // With two entries there is no earlier gap to go by, and the final entry still lands 10
         // frames on, at 15.
         Run(CActionToggleStackerFlag::ActionInfo,
             CParamList(2, new CParameterDirect<CAnimStack*>(s), new CParameterDirect<unsigned int>(1u)));
       },
       {5, 15},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimStack* layer = NewLayer(c.before);
    _walk->SetCurrentStack(layer);
    CloseSetUpStep();
    // Lets the dialog manager take up the layer just made current. Without it the commands that
    // carry no layer would still address the previous case's layer.
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentStack(), layer);
    if (!c.selection.empty()) Select(layer, c.selection);
    SetTimeUnitFrames(c.frames);
    SetTime(c.time);
    c.run(layer);
    EXPECT_EQ(TimesOf(layer), c.after);
    EXPECT_EQ(Time(), c.timeAfter);
    // The time is read again after this undo, so the one step must restore the time bar together
    // with the keys.
    ExpectOneUndoStepBackTo(layer, c.before);
    EXPECT_EQ(Time(), c.time);
  }
}

TEST_F(StackerCommandsTest, GapStepsReadTheCurrentLayersOwnSelection) {
  SetTimes(_layer, {0, 3, 11, 20});
  Select(_layer, {0, 0, 1, 0});
  // A key selection made later on another layer is the one the selection manager remembers.
  CAnimStack* other = NewLayer({0, 3, 11, 20});
  Select(other, {0, 1, 0, 0});
  // Confirms the trap is set: the remembered selection belongs to the other layer. Reading it
  // would lengthen the gap before key 1 and give 0, 7, 15, 24.
  ASSERT_EQ(CSelectionManager::Get(_scene)->GetStackSelection(),
            other->GetChild(CAnimStackSelection::ClassReg()));
  _walk->SetCurrentStack(_layer);
  CloseSetUpStep();
  // Making the layer current may have erased the other layer's selection: make it again.
  Select(other, {0, 1, 0, 0});
  CDialogManager::Get()->OnAfterCommand();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentStack(), _layer);
  ASSERT_TRUE(RunSelf("IncreaseKeyGap"));
  // Only key 2 is selected on this layer, so its gap grows from 8 to 12 frames and the last entry
  // shifts by the same 4.
  EXPECT_EQ(TimesOf(_layer), (Times{0, 3, 15, 24}));
  EXPECT_EQ(TimesOf(other), (Times{0, 3, 11, 20}));
  // In milliseconds the step is the timing preference: 12 frames (500 ms) + 100 ms = 600 ms, 14 frames.
  SetTimeUnitFrames(false);
  ASSERT_TRUE(RunSelf("IncreaseKeyGap"));
  EXPECT_EQ(TimesOf(_layer), (Times{0, 3, 17, 26}));
  // Without a selection of its own the layer has no gap to change.
  _layer->GetChild(CAnimStackSelection::ClassReg())->Erase();
  CloseSetUpStep();
  ASSERT_TRUE(RunSelf("DecreaseKeyGap"));
  EXPECT_EQ(TimesOf(_layer), (Times{0, 3, 17, 26}));
}

TEST_F(StackerCommandsTest, LoopRepairLeavesSingleEntriesAndSwitchingOffAlone) {
  // The command toggles, so this one list switches looping on in the first run and off in the
  // second.
  const CParamList loop(2, new CParameterDirect<CAnimStack*>(_layer), new CParameterDirect<unsigned int>(1u));
  SetTimes(_layer, {7});
  Run(CActionToggleStackerFlag::ActionInfo, loop);
  EXPECT_TRUE(_layer->IsLooping());
  // A single entry has no key before it to measure from, so looping comes on and the time stays.
  EXPECT_EQ(TimesOf(_layer), (Times{7}));
  SetTimes(_layer, {0, 10, 20, 20});
  Run(CActionToggleStackerFlag::ActionInfo, loop);
  EXPECT_FALSE(_layer->IsLooping());
  // The final entry still coincides with its neighbour: the repair belongs to switching on, not to
  // every toggle.
  EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 20, 20}));
}

// The command the shortcut bindings give `key` pressed alone.
CAtom BoundTo(int key) {
  const std::map<uint32_t, CAtom>& keys = CShortCutManager::Get()->GetPreferences()->GetShortCutMap();
  // The map is indexed by the key code times 128, which leaves the low seven bits zero for a key
  // without modifiers. Qt::Key_B is 66, so it is looked up as 8448.
  auto found = keys.find(uint32_t(key) * 128u);
  // An unbound key gives an empty atom, which fails the comparison with any command name instead
  // of reading past the map.
  return found == keys.end() ? CAtom() : found->second;
}

TEST_F(StackerCommandsTest, GhostSwitchesToggleTheirOwnBitFromTheirKeys) {
  EXPECT_EQ(BoundTo(Qt::Key_B), CAtom("StackerTogglePreviousGhosts"));
  EXPECT_EQ(BoundTo(Qt::Key_N), CAtom("StackerToggleNextGhosts"));
  ASSERT_TRUE(RunSelf("StackerToggleNextGhosts"));
  // The whole flag word is compared, so this also shows that the layer started without other flags
  // and that the command touched no bit but its own.
  EXPECT_EQ(_layer->GetFlagsNoModify(), CAnimStack::ShowNextGhosts);
  ASSERT_TRUE(RunSelf("StackerTogglePreviousGhosts"));
  EXPECT_EQ(_layer->GetFlagsNoModify(), CAnimStack::ShowNextGhosts | CAnimStack::ShowPreviousGhosts);
  ASSERT_TRUE(RunSelf("StackerToggleNextGhosts"));
  EXPECT_EQ(_layer->GetFlagsNoModify(), CAnimStack::ShowPreviousGhosts);
  // A display switch: the document is not modified and nothing is undone.
  EXPECT_FALSE(CUndoRedoManager::Get()->CanUndo(_document));
  // Without a current layer the keys do nothing.
  _walk->SetCurrentStack(nullptr);
  CloseSetUpStep();
  CDialogManager::Get()->OnAfterCommand();
  EXPECT_FALSE(RunSelf("StackerToggleNextGhosts"));
}

TEST_F(StackerCommandsTest, PlusAndMinusChangeKeyGapsInTheAnimationContextOnly) {
  EXPECT_EQ(BoundTo(Qt::Key_Plus), CAtom("IncreaseVerticesSelectionInRiggingAndKeyGapInAnimation"));
  EXPECT_EQ(BoundTo(Qt::Key_Minus), CAtom("DecreaseVerticesSelectionInRiggingAndKeyGapInAnimation"));
  SetTimes(_layer, {0, 3, 11, 20});
  Select(_layer, {0, 1, 0, 0});
  ASSERT_TRUE(RunSelf("IncreaseVerticesSelectionInRiggingAndKeyGapInAnimation"));
  EXPECT_EQ(TimesOf(_layer), (Times{0, 7, 15, 24}));
  // The step carries the name of the command the key stands for in this context, not that of the
  // combined command which was run.
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(_document, 0), CAtom("IncreaseKeyGap"));
  ASSERT_TRUE(RunSelf("DecreaseVerticesSelectionInRiggingAndKeyGapInAnimation"));
  EXPECT_EQ(TimesOf(_layer), (Times{0, 3, 11, 20}));
  // In the rigging context the keys grow and shrink vertex selections instead.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{0});
  CloseSetUpStep();
  CDialogManager::Get()->OnAfterCommand();
  // The result is not checked, because what the command does to vertices is no concern here. Only
  // the layer's times must stay put.
  RunSelf("IncreaseVerticesSelectionInRiggingAndKeyGapInAnimation");
  EXPECT_EQ(TimesOf(_layer), (Times{0, 3, 11, 20}));
}

// Without looping the final entry is not a key, so six entries make 5 keys: the first half takes 2
// and the second 3. The time bar stays if it stands on a selected key and otherwise goes to the
// first selected one. That is why 25, which lies between keys, goes to 0, while 40 stays for the
// second half.
TEST_F(StackerCommandsTest, QuickSelectionTakesHalvesOfTheKeysAndMovesTheTimeBarToTheRange) {
  struct Case {
    int mode;
    bool loop;
    int32_t time;
    Bytes selected;
    int32_t timeAfter;
  } cases[] = {
      {CActionQuickSelectKeys::All, false, 25, {1, 1, 1, 1, 1, 0}, 0},
      {CActionQuickSelectKeys::FirstHalf, false, 10, {1, 1, 0, 0, 0, 0}, 10},
      {CActionQuickSelectKeys::SecondHalf, false, 10, {0, 0, 1, 1, 1, 0}, 20},
      {CActionQuickSelectKeys::SecondHalf, false, 40, {0, 0, 1, 1, 1, 0}, 40},
      // A looping layer counts its loop key: 6 keys, halves of 3.
      {CActionQuickSelectKeys::SecondHalf, true, 0, {0, 0, 0, 1, 1, 1}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " loop " << c.loop);
    SetTimes(_layer, {0, 10, 20, 30, 40, 50});
    const uint32_t loop = CAnimStack::FlagLoop;
    // The first argument gives the flags to set and the second those to clear, so each case fixes
    // the loop state whatever the case before left.
    _layer->ModifyFlags(c.loop ? loop : 0u, c.loop ? 0u : loop);
    // Starting with only the final byte set shows two things at once: old selections on keys are
    // dropped, and the final byte survives when the layer does not loop.
    Select(_layer, {0, 0, 0, 0, 0, 1});
    SetTime(c.time);
    Run(CActionQuickSelectKeys::ActionInfo,
        CParamList(2, new CParameterDirect<CAnimStack*>(_layer), new CParameterDirect<int>(c.mode)));
    Bytes expected = c.selected;
    // The final entry of a layer that does not loop keeps its byte.
    if (!c.loop) expected.back() = 1;
    EXPECT_EQ(SelectionOf(_layer), expected);
    EXPECT_EQ(Time(), c.timeAfter);
  }
  // The shortcut commands make the selection when the layer has none.
  _layer->GetChild(CAnimStackSelection::ClassReg())->Erase();
  // The last case of the table left the layer looping, which would make the halves 3 and 3.
  _layer->ModifyFlags(0, CAnimStack::FlagLoop);
  CloseSetUpStep();
  ASSERT_TRUE(RunSelf("QuickSelectSecondHalfKeys"));
  EXPECT_EQ(SelectionOf(_layer), (Bytes{0, 0, 1, 1, 1, 0}));
  ASSERT_TRUE(RunSelf("QuickSelectAllKeys"));
  EXPECT_EQ(SelectionOf(_layer), (Bytes{1, 1, 1, 1, 1, 0}));
  // Not in the rigging context.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{0});
  CloseSetUpStep();
  CDialogManager::Get()->OnAfterCommand();
  EXPECT_FALSE(RunSelf("QuickSelectFirstHalfKeys"));
}

// A press on a selected key keeps the group so that it can still be dragged; a release without a
// drag narrows it to the clicked key. Control selects on the press and deselects on the release,
// but never the current key. Otherwise a control click on an unselected key would undo itself: the
// press selects key 3 and moves the time to 30, and the release then finds it current and leaves
// it.
TEST_F(StackerCommandsTest, ClickSelectionFollowsTheModifiers) {
  const unsigned kShift = CActionSelectKeys::MouseShift;
  const unsigned kControl = CActionSelectKeys::MouseControl;
  struct Case {
    const char* name;
    Bytes before;
    // Decides which key is current. At 30 it is key 3, so shift on key 1 selects keys 1 to 3. At
    // 15 there is none, so shift has no range to extend and the selection stays as it was.
    int32_t time;
    unsigned index;
    unsigned mouse;
    // True for the press of the button, false for a release that no drag came before.
    bool press;
    Bytes after;
    int32_t timeAfter;
  } cases[] = {
      {"press on a selected key keeps the group", {0, 1, 1, 0, 0}, 0, 2, 0, true, {0, 1, 1, 0, 0}, 20},
      {"release without drag leaves it alone", {0, 1, 1, 0, 0}, 0, 2, 0, false, {0, 0, 1, 0, 0}, 20},
      {"press on an unselected key", {0, 1, 1, 0, 0}, 0, 3, 0, true, {0, 0, 0, 1, 0}, 30},
      {"control press selects", {0, 1, 0, 0, 0}, 10, 3, kControl, true, {0, 1, 0, 1, 0}, 30},
      {"control release deselects", {0, 1, 0, 1, 0}, 10, 3, kControl, false, {0, 1, 0, 0, 0}, 10},
      {"control never deselects the current key",
       {0, 1, 0, 1, 0},
       30,
       3,
       kControl,
       false,
       {0, 1, 0, 1, 0},
       30},
      {"shift selects from the current key", {0, 0, 0, 0, 0}, 30, 1, kShift, true, {0, 1, 1, 1, 0}, 10},
      {"shift between keys on an unselected key", {0, 1, 0, 0, 0}, 15, 3, kShift, true, {0, 1, 0, 0, 0}, 15},
      {"shift between keys on a selected key", {0, 1, 0, 0, 0}, 15, 1, kShift, true, {0, 1, 0, 0, 0}, 10},
      {"an index past the selection", {0, 1, 0, 0, 0}, 15, 9, 0, true, {0, 1, 0, 0, 0}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(_layer, c.before);
    SetTime(c.time);
    Run(CActionSelectKeys::ActionInfo,
        CParamList(4, new CParameterDirect<CAnimStack*>(_layer), new CParameterDirect<unsigned int>(c.index),
                   new CParameterDirect<unsigned int>(c.mouse), new CParameterDirect<bool>(c.press)));
    EXPECT_EQ(SelectionOf(_layer), c.after);
    EXPECT_EQ(Time(), c.timeAfter);
  }
  // A click on another layer's key makes that layer current, with a selection of its own.
  CAnimStack* other = NewLayer({0, 5, 9});
  Run(CActionSelectKeys::ActionInfo,
      CParamList(4, new CParameterDirect<CAnimStack*>(other), new CParameterDirect<unsigned int>(1u),
                 new CParameterDirect<unsigned int>(0u), new CParameterDirect<bool>(true)));
  EXPECT_EQ(_walk->GetCurrentStack(), other);
  // The new selection has one byte for each of the layer's three entries, with only the clicked
  // key set.
  EXPECT_EQ(SelectionOf(other), (Bytes{0, 1, 0}));
  EXPECT_EQ(Time(), 5);
}

TEST_F(StackerCommandsTest, MarksGoOnSelectedKeysAndRemoveAllClearsTheFinalEntry) {
  Select(_layer, {0, 1, 0, 1, 0});
  auto mark = [this](unsigned entry) {
    Run(CActionSetKeyFlags::ActionInfo,
        CParamList(2, new CParameterDirect<CAnimStack*>(_layer), new CParameterDirect<unsigned int>(entry)));
  };
  auto marks = [this] {
    std::vector<uint32_t> flags;
    for (const CAnimStackKey& key : _layer->GetTimeArray()) flags.push_back(key.Flags);
    return flags;
  };
  EXPECT_EQ(CActionSetKeyFlags::Entries[3], 1039u);
  EXPECT_EQ(CActionSetKeyFlags::Entries[4], 0u);
  mark(CActionSetKeyFlags::MarkExtreme);
  // An extreme is stored as 1 and a breakdown as 2 in the key's flags.
  EXPECT_EQ(marks(), (std::vector<uint32_t>{0, 1, 0, 1, 0}));
  Select(_layer, {0, 0, 0, 1, 1});
  mark(CActionSetKeyFlags::MarkBreakdown);
  // Key 3 held 1 and now holds 2, not 3: a new mark replaces the old one. The final entry is
  // marked too, because its byte is selected.
  EXPECT_EQ(marks(), (std::vector<uint32_t>{0, 1, 0, 2, 2}));
  mark(CActionSetKeyFlags::RemoveSelectedMarks);
  EXPECT_EQ(marks(), (std::vector<uint32_t>{0, 1, 0, 0, 0}));
  mark(7);  // no such entry
  EXPECT_EQ(marks(), (std::vector<uint32_t>{0, 1, 0, 0, 0}));
  // Marks the final entry directly. Removing all marks must clear it along with key 1, which is
  // not selected.
  _layer->TimeArraySetFlags(4, 1);
  // Separates this mark from the removal, so that the undo below brings back both marks instead of
  // taking this one away as well.
  CloseSetUpStep();
  mark(CActionSetKeyFlags::RemoveAllMarks);
  EXPECT_EQ(marks(), (std::vector<uint32_t>(5, 0)));
  CUndoRedoManager::Get()->Undo(_document);
  EXPECT_EQ(marks(), (std::vector<uint32_t>{0, 1, 0, 0, 1}));
}

// A layer whose hip track holds, at each key, a translation of the key's number along X.
class StackerOrderTest : public StackerCommandsTest {
 protected:
  // Each key's value equals its original index, so Values() reads as the order of the keys after a
  // move or copy.
  void SetUp() override {
    StackerCommandsTest::SetUp();
    // Gaps 5, 6, 7, 8 on keys 1 to 4, the final entry 10 frames after key 4.
    SetTimes(_layer, {0, 5, 11, 18, 26, 36});
    auto* hip = pomtest::MakeNamed<CJoint>("Hip", _hero);
    _track = CAnimTrackMRS::Create_();
    _track->SetupAdditionalInfo(_layer, hip);
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(_track, CAnimTrackBase::__KeyList);
    for (uint32_t k = 0; k < _layer->GetTimeArraySize(); ++k) {
      // Each element is marked through the accessor before its key is changed.
      keys.MarkElement(k);
      _track->GetKeyMRS(k)->SetMRS(CMRSKey(Vec3f(float(k), 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
    }
    CloseSetUpStep();
  }
  std::vector<float> Values() const {
    std::vector<float> values;
    for (uint32_t k = 0; k < _layer->GetTimeArraySize(); ++k)
      values.push_back(_track->GetKeyMRS(k)->GetMRS().GetTranslation().x);
    return values;
  }
  // The list is passed as a pointer to the test's own vector, which has to outlive the Run call.
  CParamList Order(unsigned int target, Keys* keys) {
    return CParamList(3, new CParameterDirect<CAnimStack*>(_layer),
                      new CParameterDirect<unsigned int>(target), new CParameterDirect<Keys*>(keys));
  }
  CAnimTrackMRS* _track = nullptr;
};

TEST_F(StackerOrderTest, MovedKeysTakeTheirGapsAndValuesAlong) {
  const Times before = TimesOf(_layer);
  SetTime(11);  // on key 2
  Keys keys = {1, 2};
  Run(CActionStackerMoveKeys::ActionInfo, Order(4, &keys));
  // Target 4 means in front of key 4, counted in the old order. The new order 0, 3, 1, 2, 4
  // carries the gaps 7, 5, 6 and 8, which add up to 7, 12, 18 and 26. The total is unchanged, so
  // the final entry stays at 36.
  EXPECT_EQ(TimesOf(_layer), (Times{0, 7, 12, 18, 26, 36}));
  EXPECT_EQ(Values(), (std::vector<float>{0, 3, 1, 2, 4, 5}));
  EXPECT_EQ(Time(), 18) << "the time bar stays on key 2 at its new place";
  ExpectOneUndoStepBackTo(_layer, before);
  EXPECT_EQ(Values(), (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Time(), 11);
}

TEST_F(StackerOrderTest, CopiesDuplicateTheKeysInEveryTrackAndBecomeTheSelection) {
  const Times before = TimesOf(_layer);
  Select(_layer, {1, 0, 0, 0, 1, 0});
  SetTime(5);  // on key 1
  Keys keys = {1, 2};
  Run(CActionStackerCopyKeys::ActionInfo, Order(4, &keys));
  // The copies repeat their originals' gaps, 5 and 6, after key 3 at 18 and land on 23 and 29. Key
  // 4 and the final entry move on by those 11 frames, to 37 and 47.
  EXPECT_EQ(TimesOf(_layer), (Times{0, 5, 11, 18, 23, 29, 37, 47}));
  EXPECT_EQ(Values(), (std::vector<float>{0, 1, 2, 3, 1, 2, 4, 5}));
  // The selection grows with the keys to eight bytes, and the earlier choice of keys 0 and 4 is
  // dropped.
  EXPECT_EQ(SelectionOf(_layer), (Bytes{0, 0, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(Time(), 23) << "the copy of the current key becomes current";
  ExpectOneUndoStepBackTo(_layer, before);
  EXPECT_EQ(Values(), (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

TEST_F(StackerOrderTest, ReplayedKeyListsThatCannotBeMovedAreRefusedWithALogError) {
  const Times before = TimesOf(_layer);
  const QString layer = CParamText<CAnimStack*>::ToString(_layer);
  // In turn: descending, repeated, the final entry (which is no key), an empty list, a target past
  // the end, the largest 32-bit index, which would wrap to 0 if one were added, no list, and no
  // layer. Each must be refused before the times or the track are touched.
  const char* const refused[] = {
      "StackerMoveKeys %1 4 {2, 1}", "StackerMoveKeys %1 4 {1, 1}", "StackerMoveKeys %1 4 {5}",
      "StackerMoveKeys %1 4 {}",     "StackerMoveKeys %1 9 {1}",    "StackerCopyKeys %1 2 {4294967295}",
      "StackerCopyKeys %1 4 Null",   "StackerCopyKeys Null 4 {1}",
  };
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("Replay.log"));
  CLogProgressManager* log = CLogProgressManager::Get();
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The last line has no %1, so arg leaves its text as it is and the layer stays Null.
    file.write(QString::fromLatin1(line).arg(layer).toUtf8() + "\n");
    file.close();
    // Messages pile up over the rounds, so each line must add at least one to this count, and the
    // newest must be an error.
    const size_t shown = log->GetMessages().size();
    CUserActionManager::Get()->PlayLog(path);
    // Flushed before the messages are read, so that the error of this replay is counted in this
    // round.
    log->Flush();
    EXPECT_EQ(TimesOf(_layer), before);
    EXPECT_EQ(Values(), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    ASSERT_GT(log->GetMessages().size(), shown);
    EXPECT_EQ(log->GetModes().back(), CLogProgressManager::LogError);
  }
  // The same line with a good list replays the move.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QStringLiteral("StackerMoveKeys %1 4 {1, 2}\n").arg(layer).toUtf8());
  file.close();
  CUserActionManager::Get()->PlayLog(path);
  // The same times as in the direct move of keys 1 and 2. This also shows that the refused lines
  // left the layer fit to edit.
  EXPECT_EQ(TimesOf(_layer), (Times{0, 7, 12, 18, 26, 36}));
}

}  // namespace
