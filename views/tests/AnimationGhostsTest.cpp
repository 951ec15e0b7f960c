// Animation ghosts as lists: which keys or frames show, in which colour and at which opacity, and
// when an object shows none.

#include "views/AnimationGhosts.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/StackerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "render/RenderManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using animationghosts::ComputeFrameGhosts;
using animationghosts::ComputeKeyGhosts;
using animationghosts::ComputeObjectGhosts;
using animationghosts::GhostOpacity;

// Works upward from the bare ghost functions to the drawing of an object's ghosts.
// ComputeKeyGhosts and ComputeFrameGhosts get their times, switches and settings directly, so the
// share-out between the two sides and the wrapping are checked without a scene. ObjectGhostsTest
// then builds a character, an animation and a stack with the same six entries, and takes away a
// link or a condition to see the list become empty. Marker colours tell the two sides apart in the
// lists, while the drawing test expects the default colours of the preferences.
constexpr RGBAi kPrevious{1, 2, 3, 255};
// It differs from kPrevious in red, green and blue, so red alone is enough to tell the side of a
// ghost, as OpacitiesIn does.
constexpr RGBAi kNext{4, 5, 6, 255};
constexpr uint32_t kBoth = CAnimStack::ShowPreviousGhosts | CAnimStack::ShowNextGhosts;
// Six entries: keys 0 to 4 and the closing entry.
const std::vector<int32_t> kSixEntries = {0, 10, 20, 30, 40, 50};

// Sets only the counts and the marker colours. The ghost type and the stacker flags keep their
// defaults, with which the object tests get key ghosts.
GhostSettings Settings(uint16_t previous, uint16_t next) {
  GhostSettings settings;
  settings.nbPreviousGhosts = previous;
  settings.nbNextGhosts = next;
  settings.previousColour = kPrevious;
  settings.nextColour = kNext;
  return settings;
}

// Keeps the order of the list, so the expected frames also check that the ghost nearest to the
// current frame comes first on its side. Alpha is not compared.
std::vector<int32_t> FramesIn(const std::vector<AnimationGhost>& ghosts, const RGBAi& colour) {
  std::vector<int32_t> frames;
  for (const AnimationGhost& ghost : ghosts)
    if (ghost.colour.r == colour.r && ghost.colour.g == colour.g && ghost.colour.b == colour.b)
      frames.push_back(ghost.frame);
  return frames;
}

std::vector<float> OpacitiesIn(const std::vector<AnimationGhost>& ghosts, const RGBAi& colour) {
  std::vector<float> opacities;
  for (const AnimationGhost& ghost : ghosts)
    if (ghost.colour.r == colour.r) opacities.push_back(ghost.opacity);
  return opacities;
}

TEST(AnimationGhostsTest, KeyGhostsShareTheAvailableKeys) {
  struct Case {
    const char* name;
    int32_t frame;
    bool looping;
    uint16_t previous, next;
    uint32_t switches;
    std::vector<int32_t> previousFrames, nextFrames;
  };
  // With both sides on, the available keys are shared by the wanted counts: 5 · 10 / 20 = 2.5 is
  // cut to 2 before, and the other 3 go after. With 4 keys it is 2 and 2. The closing entry at 50
  // is never expected as a ghost.
  const Case cases[] = {
      // 10 + 10 wanted, 5 keys available: 2 before (keys 2, 1), 3 after (keys 3, 4, then 0).
      {"between keys 2 and 3", 25, false, 10, 10, kBoth, {20, 10}, {30, 40, 0}},
      // On key 3 only 4 keys are available and the next ghosts start after it, at key 4.
      {"on key 3", 30, false, 10, 10, kBoth, {20, 10}, {40, 0}},
      // A looping stack brings frame 75 back to 25 (and -25 to 25) first.
      {"a later loop", 75, true, 10, 10, kBoth, {20, 10}, {30, 40, 0}},
      {"an earlier loop", -25, true, 10, 10, kBoth, {20, 10}, {30, 40, 0}},
      // Counts within the available keys are kept, wrapping below key 0 to the last key.
      {"few wanted", 10, false, 2, 1, kBoth, {0, 40}, {20}},
      // Only the switched-on side shows, and then it may take every available key.
      {"previous only", 25, false, 10, 10, CAnimStack::ShowPreviousGhosts, {20, 10, 0, 40, 30}, {}},
      {"next only", 25, false, 3, 2, CAnimStack::ShowNextGhosts, {}, {30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ghosts =
        ComputeKeyGhosts(c.frame, kSixEntries, c.looping, c.switches, Settings(c.previous, c.next));
    EXPECT_EQ(FramesIn(ghosts, kPrevious), c.previousFrames);
    EXPECT_EQ(FramesIn(ghosts, kNext), c.nextFrames);
    // The two filters above would miss a ghost in some third colour; the total catches it.
    ASSERT_EQ(ghosts.size(), c.previousFrames.size() + c.nextFrames.size());
    // Previous ghosts come first.
    if (!c.previousFrames.empty()) {
      // Checked only when a previous ghost is expected, as the list of the "next only" case starts
      // with a next ghost.
      EXPECT_EQ(ghosts.front().colour.r, kPrevious.r);
    }
  }
}

// The expected values fall evenly: ghost i of n has 0.5 - 0.4 · (i - 1) / (n - 1). Three ghosts
// give 0.5, 0.3 and 0.1, two give 0.5 and 0.1. Each side fades by its own count, so the last ghost
// on both sides ends at 0.1.
TEST(AnimationGhostsTest, OpacitiesFadeFromHalfToATenthOnEachSide) {
  EXPECT_FLOAT_EQ(GhostOpacity(1, 1), 0.5f);
  const auto ghosts = ComputeKeyGhosts(25, kSixEntries, false, kBoth, Settings(10, 10));
  const std::vector<float> next = OpacitiesIn(ghosts, kNext);
  ASSERT_EQ(next.size(), 3u);
  EXPECT_NEAR(next[0], 0.5f, 1e-6f);
  EXPECT_NEAR(next[1], 0.3f, 1e-6f);
  EXPECT_NEAR(next[2], 0.1f, 1e-6f);
  const std::vector<float> previous = OpacitiesIn(ghosts, kPrevious);
  ASSERT_EQ(previous.size(), 2u);
  EXPECT_NEAR(previous[0], 0.5f, 1e-6f);
  EXPECT_NEAR(previous[1], 0.1f, 1e-6f);

  // A single ghost on a side is drawn at 0.5 (no division by n - 1 = 0).
  const auto single = ComputeKeyGhosts(25, kSixEntries, false, kBoth, Settings(1, 0));
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].frame, 20);
  EXPECT_FLOAT_EQ(single[0].opacity, 0.5f);
}

TEST(AnimationGhostsTest, FrameGhostsStepOneFrameAtATime) {
  // Frame ghosts need no key times: each side counts away from frame 10, and the wanted counts are
  // taken in full.
  const auto ghosts = ComputeFrameGhosts(10, kBoth, Settings(2, 3));
  EXPECT_EQ(FramesIn(ghosts, kPrevious), (std::vector<int32_t>{9, 8}));
  EXPECT_EQ(FramesIn(ghosts, kNext), (std::vector<int32_t>{11, 12, 13}));
  EXPECT_NEAR(OpacitiesIn(ghosts, kPrevious)[1], 0.1f, 1e-6f);
  // Without a switched-on side the wanted counts have no effect.
  EXPECT_TRUE(ComputeFrameGhosts(10, 0, Settings(2, 3)).empty());
  EXPECT_EQ(FramesIn(ComputeFrameGhosts(10, CAnimStack::ShowNextGhosts, Settings(2, 1)), kPrevious).size(),
            0u);
}

// A stack with no other key to show, or no ghost wanted, shows nothing: the share-out would divide
// 0 by 0 or leave a negative count of next ghosts.
TEST(AnimationGhostsTest, NoKeyGhostsWithoutAnAvailableKeyOrAWantedGhost) {
  struct Case {
    const char* name;
    std::vector<int32_t> times;
    int32_t frame;
    bool looping;
    uint32_t switches;
  };
  // A key under the current frame is not available. With {0, 10} the only key is 0, so frame 0
  // leaves nothing, and neither does frame 20 of the looping stack, which comes back to 0. A
  // single looping entry has a loop of length zero, into which no frame can be brought back.
  const Case cases[] = {
      {"a single entry", {0}, 5, false, kBoth},
      {"a single looping entry", {0}, 5, true, kBoth},
      {"a single entry, frame on it", {0}, 0, false, kBoth},
      {"two entries, on the first", {0, 10}, 0, false, kBoth},
      {"two looping entries, on the first", {0, 10}, 20, true, kBoth},
      {"no side switched on", kSixEntries, 25, false, 0},
      {"no entry at all", {}, 25, false, kBoth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ComputeKeyGhosts(c.frame, c.times, c.looping, c.switches, Settings(10, 10)).empty());
  }
  EXPECT_TRUE(ComputeKeyGhosts(25, kSixEntries, false, kBoth, Settings(0, 0)).empty());
  // Two entries between them: the one key is the only ghost.
  EXPECT_EQ(ComputeKeyGhosts(5, {0, 10}, false, kBoth, Settings(10, 10)).size(), 1u);
}

// Ghosts of an object of a character, read from its current animation's current stack.
class ObjectGhostsTest : public scenetest::SceneFixture {
 protected:
  // Builds the chain that ComputeObjectGhosts follows from the joint: its character, the current
  // animation and that animation's current stack. The frame is 25, between keys 2 and 3, so the
  // object tests expect the same lists as the first key case.
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Héros");
    _hip = Make<CJoint>("Hip", _character);
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    int index = -1;
    CAnimStack::CreateMRSStack(_stack, index, _animation);
    // The array gets its size first, since the loop then sets the times by index.
    _stack->TimeArrayResize(static_cast<uint32_t>(kSixEntries.size()));
    for (uint32_t i = 0; i < kSixEntries.size(); ++i) _stack->TimeArraySetKeyTime(i, kSixEntries[i]);
    // Both sides are switched on in the stack itself; the object tests pass no switches of their
    // own.
    SetMemberValue(_stack, CAnimStack::__FlagsNoModify, kBoth);
    _animation->SetCurrentStack(_stack);
    _character->SetCurrentAnim(_animation);
    // Index 1 is the context in which ghosts show; a later test sets 0 and expects none.
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    _scene->GetFileRoot()->SetCurrentFrame(25);
    Finalize("Build");
  }
  // The preferences are released before the scene is torn down. The drawing test writes its ghost
  // counts through them.
  void TearDown() override {
    CPreferences::Release();
    SceneFixture::TearDown();
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
};

// The last argument hands back the stack that the ghosts were read from.
TEST_F(ObjectGhostsTest, TheCurrentStackGivesTheGhostsAtTheDocumentFrame) {
  CAnimStack* stack = nullptr;
  const auto ghosts = ComputeObjectGhosts(*_hip, Settings(10, 10), false, &stack);
  EXPECT_EQ(stack, _stack);
  EXPECT_EQ(FramesIn(ghosts, kPrevious), (std::vector<int32_t>{20, 10}));
  EXPECT_EQ(FramesIn(ghosts, kNext), (std::vector<int32_t>{30, 40, 0}));

  // With ghosts at frames the same object gives 24 and 23, which are no keys of the stack.
  GhostSettings atFrames = Settings(2, 1);
  atFrames.ghostsType = CStackerPreferences::GhostsAtFrames;
  EXPECT_EQ(FramesIn(ComputeObjectGhosts(*_hip, atFrames, false, &stack), kPrevious),
            (std::vector<int32_t>{24, 23}));
}

// The third argument tells whether the animation is playing. The flag matters only then: with the
// flags at 0 the ghosts still show while it is stopped. The stack pointer may be null when the
// caller does not need it.
TEST_F(ObjectGhostsTest, NoGhostsWhilePlayingWithoutTheStackerFlag) {
  GhostSettings settings = Settings(10, 10);
  settings.stackerFlags = 0;
  EXPECT_TRUE(ComputeObjectGhosts(*_hip, settings, true, nullptr).empty());
  EXPECT_FALSE(ComputeObjectGhosts(*_hip, settings, false, nullptr).empty());
  settings.stackerFlags = CStackerPreferences::FlagGhostsWhilePlaying;
  EXPECT_FALSE(ComputeObjectGhosts(*_hip, settings, true, nullptr).empty());
}

TEST_F(ObjectGhostsTest, NoGhostsOutsideTheAnimationContextOrWithoutACurrentStack) {
  // Made directly under the scene, so it has no character from which to reach an animation.
  CJoint* outside = Make<CJoint>("Outside", _scene);
  EXPECT_TRUE(ComputeObjectGhosts(*outside, Settings(10, 10), false, nullptr).empty());

  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{0});
  EXPECT_TRUE(ComputeObjectGhosts(*_hip, Settings(10, 10), false, nullptr).empty());
  // Put back, so that the next checks come out empty for their own reason and not because of the
  // context.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});

  _animation->SetCurrentStack(nullptr);
  // Starts as a real stack, so the null expected below must have been written by the call.
  CAnimStack* stack = _stack;
  EXPECT_TRUE(ComputeObjectGhosts(*_hip, Settings(10, 10), false, &stack).empty());
  EXPECT_EQ(stack, nullptr);
  _character->SetCurrentAnim(nullptr);
  EXPECT_TRUE(ComputeObjectGhosts(*_hip, Settings(10, 10), false, nullptr).empty());
}

TEST_F(ObjectGhostsTest, RenderGhostsDrawsEachWithThePreferencesAndRestoresTheRenderPass) {
  // One and two are wanted with five keys available, so both counts are kept: key 20 before, keys
  // 30 and 40 after.
  SetMemberValue(CStackerPreferences::Find(), CStackerPreferences::__NbPreviousGhosts, uint16_t{1});
  SetMemberValue(CStackerPreferences::Find(), CStackerPreferences::__NbNextGhosts, uint16_t{2});
  // A value unlike the one the callback sets, so that the check after the drawing can tell whether
  // it was restored.
  CRenderManager::Get()->_renderPass = 3;

  std::vector<int> frames;
  std::vector<CAnimStack*> stacks;
  animationghosts::RenderGhosts(*_hip, [&](float, const RGBAi& colour, int frame, CAnimStack* stack) {
    frames.push_back(frame);
    stacks.push_back(stack);
    // The frame tells the side only because no next ghost wraps here. With three next ghosts the
    // last would be key 0, which lies below 25 but has the next colour.
    EXPECT_EQ(colour.r, frame < 25 ? CColorsPreferences::DefaultPreviousGhostsColor.r
                                   : CColorsPreferences::DefaultNextGhostsColor.r);
    // Changes the pass as a real drawing might, or there would be nothing to restore.
    CRenderManager::Get()->_renderPass = 1;
  });
  // The order of the calls counts too: the previous ghost is drawn before the next ones.
  EXPECT_EQ(frames, (std::vector<int>{20, 30, 40}));
  EXPECT_EQ(stacks, (std::vector<CAnimStack*>(3, _stack)));
  EXPECT_EQ(CRenderManager::Get()->_renderPass, 3);
  // The manager is shared, so it is released to keep the pass set here from reaching other tests.
  // The checks above are all EXPECTs, so a failed one does not skip this line.
  CRenderManager::Release();
}

}  // namespace
