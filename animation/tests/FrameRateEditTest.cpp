// The frame-rate command: the scene's rate written and the scene retimed in seconds (the layers'
// key times, and while the dialog manager follows an animation the time bar and the current frame),
// undone in one step; equal and zero rates retime nothing.

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/preferences/TimelinePreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "animation/UserActionRenderEditFrameRate.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using scenetest::SceneFixture;
using Action = CUserActionRenderEditFrameRate;

// The tests here run the frame-rate command on a small scene and compare key times, time bar and
// current frame before and after. SetUp builds a 30-rate scene with one layer, Follow picks the
// animation the dialog manager reports, and Edit executes the command and closes its step, so a
// single Undo can revert it. This variable carries the choice from Follow to the editing-context
// hook, whose lambda captures nothing and so needs state it can reach without the fixture.
CDataObject* g_animation = nullptr;

class FrameRateEditTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    SetUnified(true);
    _scene = NewScene();
    CCharacter* character = NewCharacter("Héros", _scene);
    CJoint* hip = Make<CJoint>("Hip", character);
    _animation = Make<CAnimation>("Walk", character->GetAnimDummy());
    int index = -1;
    CAnimStack::CreateMRSStack(_stack, index, _animation);
    hip->CreateTrack(_stack);
    const std::vector<int32_t> times{0, 5, 30, 45};
    _stack->TimeArrayResize(uint32_t(times.size()));
    // Keys are written by index, so the array gets its size first.
    for (uint32_t i = 0; i < times.size(); ++i) _stack->TimeArraySetKeyTime(i, times[i]);
    SetMemberValue(_scene, CScene::__FrameRate, 30u);
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    SetMemberValue(_scene, CScene::__TimeBarInfo, CTimeBarInfo{0, 90, 0, 90});
    SetMemberValue(_scene, CScene::__Time, 45);
    // Closing the build step here keeps it apart from the command's step: a later Undo takes back
    // the edit and leaves the fixture's rate and keys in place.
    Finalize("Build");
    MakeCurrent();
    // Only the animation is filled in; the other context objects stay as the caller passed them.
    DialogManagerHooks().editingContext = [](CDataObject*, CDataObject*&, CDataObject*&,
                                             CDataObject*& animation, CDataObject*&,
                                             CDataObject*&) { animation = g_animation; };
  }
  // The manager, its hooks, the followed animation and the preference are reached through statics,
  // not fixture members, so each is reset here before the next test; the base fixture is torn down
  // last.
  void TearDown() override {
    CDialogManager::Release();
    DialogManagerHooks() = CDialogManagerHooks();
    g_animation = nullptr;
    SetUnified(false);
    SceneFixture::TearDown();
  }
  static void SetUnified(bool unified) {
    SetMemberValue(CTimelinePreferences::Find(), CTimelinePreferences::__UnifiedTimeline, unified);
  }
  // The dialog manager follows `animation` (or none).
  static void Follow(CDataObject* animation) {
    // Set before OnAfterCommand, which makes the manager ask the hook again; the assertion then
    // confirms it took up the new animation.
    g_animation = animation;
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), animation);
  }
  // The parameters go in the order scene, name of the attribute, new rate. Finalize closes the
  // step, which makes the whole edit one undo unit.
  void Edit(unsigned rate) {
    Action action;
    action.Execute(CParamList(3, new CParameterDirect<CDataObject*>(_scene),
                              new CParameterDirect<CAtom>(CScene::__FrameRate.GetNameAtom()),
                              new CParameterDirect<unsigned int>(rate)),
                   nullptr);
    Finalize("FrameRate");
  }
  std::vector<int32_t> Times() const {
    std::vector<int32_t> times;
    for (const CAnimStackKey& key : _stack->GetTimeArray()) times.push_back(key.Time);
    return times;
  }

  CScene* _scene = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
};

TEST(FrameRateScale, ValuesScaleInSinglePrecisionTruncatedTowardZero) {
  struct Case {
    int32_t v;
    unsigned newRate, oldRate;
    int32_t expected;
  };
  // The result is v * newRate / oldRate with the fraction dropped. The case -7 * 24 / 30 = -5.6
  // tells truncation from flooring, which would give -6. NotSet has to come back unchanged so that
  // an unset bound still reads as unset.
  const Case cases[] = {
      {90, 24, 30, 72}, {45, 24, 30, 36},   {7, 30, 24, 8},  // 8.75
      {-7, 24, 30, -5},                                      // -5.6
      {0, 24, 30, 0},   {100, 60, 24, 250}, {CTimeBarInfo::NotSet, 24, 30, CTimeBarInfo::NotSet},
      {12, 24, 0, 12},  // no old rate: nothing to scale from
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " " << c.oldRate << " -> " << c.newRate);
    EXPECT_EQ(Action::ScaleFrame(c.v, c.newRate, c.oldRate), c.expected);
  }
}

TEST_F(FrameRateEditTest, ThirtyToTwentyFourRetimesKeysTimeBarAndFrameInOneUndoStep) {
  // Following comes before the edit; without it the time bar and current frame would keep their
  // numbers.
  Follow(_animation);
  Edit(24);
  EXPECT_EQ(_scene->GetFrameRate(), 24u);
  // The factor is 24 / 30, so 5 becomes 4, 30 becomes 24 and 45 becomes 36, all without a
  // remainder.
  EXPECT_EQ(Times(), (std::vector<int32_t>{0, 4, 24, 36}));
  EXPECT_EQ(_scene->GetTimeBarInfo(), (CTimeBarInfo{0, 72, 0, 72}));
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 36);
  Undo(_scene);
  EXPECT_EQ(_scene->GetFrameRate(), 30u);
  EXPECT_EQ(Times(), (std::vector<int32_t>{0, 5, 30, 45}));
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 45);
  // The time bar's range is view state, which undo leaves as it is.
  EXPECT_EQ(_scene->GetTimeBarInfo(), (CTimeBarInfo{0, 72, 0, 72}));
}

TEST_F(FrameRateEditTest, TwentyFourToThirtyTurnsFrameSevenIntoEight) {
  // These values replace the fixture's rate of 30 and frame 45 before the command runs.
  SetMemberValue(_scene, CScene::__FrameRate, 24u);
  SetMemberValue(_scene, CScene::__Time, 7);
  Finalize("Build");
  Follow(_animation);
  Edit(30);
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 8);
  // 90 * 30 / 24 is 112.5, cut to 112, just as 8.75 is cut to 8 for the current frame.
  EXPECT_EQ(_scene->GetTimeBarInfo(), (CTimeBarInfo{0, 112, 0, 112}));
}

TEST_F(FrameRateEditTest, WithoutAFollowedAnimationOnlyTheKeysAreRetimed) {
  // With no animation in the editing context, frame 45 stays 45 even though the key that was there
  // moves to 36.
  Follow(nullptr);
  Edit(24);
  EXPECT_EQ(Times(), (std::vector<int32_t>{0, 4, 24, 36}));
  EXPECT_EQ(_scene->GetTimeBarInfo(), (CTimeBarInfo{0, 90, 0, 90}));
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 45);
}

TEST_F(FrameRateEditTest, TheSameRateOrARateOfZeroRetimesNothing) {
  Follow(_animation);
  Edit(30);
  EXPECT_EQ(Times(), (std::vector<int32_t>{0, 5, 30, 45}));
  EXPECT_EQ(_scene->GetTimeBarInfo(), (CTimeBarInfo{0, 90, 0, 90}));
  // A document holding a rate of 0 (none can be typed): nothing divides by it.
  Action::ResampleScene(_scene, 0, 24);
  // Zero is tried in both rate positions, calling the resampling directly instead of through the
  // command.
  Action::ResampleScene(_scene, 30, 0);
  EXPECT_EQ(Times(), (std::vector<int32_t>{0, 5, 30, 45}));
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 45);
  // An unset time bar stays unset.
  SetMemberValue(_scene, CScene::__TimeBarInfo, CTimeBarInfo{});
  Finalize("Build");
  // Unlike the calls above, this is a real change of rate, so the unset bar goes through an actual
  // retime.
  Edit(24);
  EXPECT_EQ(_scene->GetTimeBarInfo(), CTimeBarInfo{});
}

TEST_F(FrameRateEditTest, ADocumentWithoutAnimationsChangesOnlyItsRate) {
  CScene* bare = NewScene();
  SetMemberValue(bare, CScene::__FrameRate, 30u);
  Finalize("Build");
  // Edit always targets the fixture's scene, so the command is spelled out here for the bare one.
  Action action;
  action.Execute(CParamList(3, new CParameterDirect<CDataObject*>(bare),
                            new CParameterDirect<CAtom>(CScene::__FrameRate.GetNameAtom()),
                            new CParameterDirect<unsigned int>(25u)),
                 nullptr);
  Finalize("FrameRate");
  EXPECT_EQ(bare->GetFrameRate(), 25u);
  // The fixture's scene still has its keys, which shows that the command retimes only the scene it
  // is given.
  EXPECT_EQ(Times(), (std::vector<int32_t>{0, 5, 30, 45}));
}

}  // namespace
