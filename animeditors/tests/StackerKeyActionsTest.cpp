// The Stacker's key creation and deletion, run as the key K, the Stacker's buttons and a replayed
// log run them: where the new key goes and what it holds, how deleted keys close their holes in
// keyed and audio layers, where the current time goes, and one undo step for each run.

#include "animeditors/StackerKeyActions.h"

#include "animeditors/tests/StackCommandsFixture.h"
#include "audio/AnimStackAudio.h"

namespace {

using stackcommandstest::StackCommandsFixture;
using stackcommandstest::Times;

class StackerKeyActionsTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    _layer = Layer({0, 10, 25, 40, 60}, {_hip, _prop});
    MakeCurrentLayer(_layer);
  }
  CAnimStack* _layer = nullptr;
};

TEST_F(StackerKeyActionsTest, OnAKeyTheCopyGoesOneGapLaterAndBecomesCurrent) {
  const struct {
    int frame;
    Times times;
    uint32_t copy;
  } cases[] = {
      {40, {0, 10, 25, 40, 55, 75}, 4},
      // The first key has no gap before it: the copy goes 10 frames later.
      {0, {0, 10, 20, 35, 50, 70}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    At(c.frame);
    std::vector<QString> lines;
    ASSERT_TRUE(RunSelf("StackerCreateKey", &lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("StackerCreateKey "))) << lines[0].toStdString();
    EXPECT_EQ(TimesOf(_layer), c.times);
    // The copy holds the copied key's values; the later keys kept theirs.
    EXPECT_FLOAT_EQ(XOf(_layer, _hip, c.copy), XOf(_layer, _hip, c.copy - 1));
    EXPECT_FLOAT_EQ(XOf(_layer, _prop, c.copy + 1), float(c.copy + 1));
    std::vector<uint8_t> selected(c.times.size(), 0);
    selected[c.copy] = 1;
    EXPECT_EQ(KeySelection(_layer), selected);
    EXPECT_EQ(Now(), c.times[c.copy]);
    UndoLast();
    EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 25, 40, 60}));
    EXPECT_FLOAT_EQ(XOf(_layer, _hip, 4), 5.f);
  }
}

TEST_F(StackerKeyActionsTest, BetweenKeysAKeyTakesTheAnimationsValuesThere) {
  const struct {
    int frame;
    Times times;
    uint32_t key;
  } cases[] = {
      {30, {0, 10, 25, 30, 40, 60}, 3},
      {-5, {-5, 0, 10, 25, 40, 60}, 0},
      // On or past the closing entry, the new last key takes the former last key's length.
      {60, {0, 10, 25, 40, 60, 80}, 4},
      {70, {0, 10, 25, 40, 70, 90}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    At(c.frame);
    const float expected = TrackIn(_layer, _hip)->GetInterpolValue(_layer, c.frame)->translationX;
    ASSERT_TRUE(RunSelf("StackerCreateKey"));
    EXPECT_EQ(TimesOf(_layer), c.times);
    EXPECT_NEAR(XOf(_layer, _hip, c.key), expected, 1e-5f);
    EXPECT_EQ(Now(), c.frame);
    UndoLast();
    EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 25, 40, 60}));
  }
  // Between 25 and 40 the value lies strictly between the keys' values.
  At(30);
  ASSERT_TRUE(RunSelf("StackerCreateKey"));
  EXPECT_GT(XOf(_layer, _hip, 3), 3.f);
  EXPECT_LT(XOf(_layer, _hip, 3), 4.f);
}

TEST_F(StackerKeyActionsTest, CreationNeedsALayerAndTheAnimationContext) {
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
  Finalize("Rigging context");
  EXPECT_FALSE(CActionStackerCreateKey::CanSelfExec());
  EXPECT_FALSE(RunSelf("StackerCreateKey"));
  // A replayed log without a layer is refused.
  const size_t errors = ErrorCount();
  Run(CActionStackerCreateKey::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(nullptr), new CParameterDirect<QString>(QString())));
  EXPECT_EQ(ErrorCount(), errors + 1);
  EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 25, 40, 60}));
}

TEST_F(StackerKeyActionsTest, DeletedKeysTakeTheirPrecedingGapWithThem) {
  const struct {
    const char* name;
    std::vector<uint8_t> selected;
    Times times;
  } cases[] = {
      {"keys 1 and 2", {0, 1, 1, 0, 0}, {0, 15, 35}},
      {"key 0", {1, 0, 0, 0, 0}, {0, 15, 30, 50}},
      // The closing entry is never deleted.
      {"key 3 and the closing entry", {0, 0, 0, 1, 1}, {0, 10, 25, 45}},
      // A layer keeps a key at 0, the closing entry one former last gap later.
      {"every key", {1, 1, 1, 1, 0}, {0, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    At(33);
    SelectKeys(_layer, c.selected);
    std::vector<QString> lines;
    ASSERT_TRUE(RunSelf("StackerDeleteKey", &lines));
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(TimesOf(_layer), c.times);
    EXPECT_EQ(TrackIn(_layer, _hip)->GetKeyCount(), c.times.size());
    // Between keys the current time stays.
    EXPECT_EQ(Now(), 33);
    UndoLast();
    EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 25, 40, 60}));
    EXPECT_FLOAT_EQ(XOf(_layer, _hip, 1), 2.f);
  }
}

TEST_F(StackerKeyActionsTest, TheKeysAfterADeletionKeepTheirValuesAndTheCurrentKeyFollows) {
  At(25);
  SelectKeys(_layer, {0, 1, 1, 0, 0});
  ASSERT_TRUE(RunSelf("StackerDeleteKey"));
  EXPECT_EQ(TimesOf(_layer), (Times{0, 15, 35}));
  EXPECT_FLOAT_EQ(XOf(_layer, _hip, 0), 1.f);
  EXPECT_FLOAT_EQ(XOf(_layer, _hip, 1), 4.f);
  // The deleted key at the current time hands it to the last key left before it.
  EXPECT_EQ(Now(), 0);
  At(15);
  SelectKeys(_layer, {1, 0, 0});
  ASSERT_TRUE(RunSelf("StackerDeleteKey"));
  EXPECT_EQ(TimesOf(_layer), (Times{0, 20}));
  EXPECT_EQ(Now(), 0);
}

TEST_F(StackerKeyActionsTest, DeletionNeedsASelectedKey) {
  EXPECT_FALSE(CActionStackerDeleteKey::CanSelfExec());
  SelectKeys(_layer, {0, 0, 0, 0, 0});
  EXPECT_FALSE(RunSelf("StackerDeleteKey"));
  // Without key selection a replayed deletion changes nothing.
  CActionStackerDeleteKey::PublicExecute(_layer);
  EXPECT_EQ(TimesOf(_layer), (Times{0, 10, 25, 40, 60}));
  const size_t errors = ErrorCount();
  Run(CActionStackerDeleteKey::ActionInfo, CParamList(1, new CParameterDirect<CAnimStack*>(nullptr)));
  EXPECT_EQ(ErrorCount(), errors + 1);
}

TEST_F(StackerKeyActionsTest, AudioClipsCloseByTheirLengthAndTheLayerGoesWithItsLastClip) {
  auto* audio = CAnimStackAudio::Create_();
  CAnimStack::PostCreate(_animation, audio, 0, 0, QStringLiteral("Sound"));
  audio->TimeArrayResize(4);
  for (uint32_t i = 0; i < 4; ++i) audio->TimeArraySetKeyTime(i, Times{0, 10, 25, 40}[i]);
  Finalize("Audio layer");
  SelectKeys(audio, {0, 1, 0, 0});
  CActionStackerDeleteKey::PublicExecute(audio);
  Finalize("Delete clip");
  EXPECT_EQ(TimesOf(audio), (Times{0, 10, 25}));
  SelectKeys(audio, {1, 1, 0});
  CActionStackerDeleteKey::PublicExecute(audio);
  Finalize("Delete clips");
  const std::vector<CAnimStack*> rows = Rows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), audio), 0);
  UndoLast();
  EXPECT_EQ(Rows().front(), audio);
  EXPECT_EQ(TimesOf(audio), (Times{0, 10, 25}));
}

TEST(StackerKeyDeletionPlan, ClosingByLengthHandsTheCurrentTimeToTheNextClip) {
  const struct {
    std::vector<uint8_t> deleted;
    int32_t current;
    Times times;
    int currentIndex;
  } cases[] = {
      {{0, 1, 0, 0}, 10, {0, 10, 25}, 1},
      {{0, 1, 0, 0}, 25, {0, 10, 25}, 1},
      {{0, 0, 1, 0}, 25, {0, 10, 25}, 2},
      {{0, 1, 0, 0}, 12, {0, 10, 25}, -1},
  };
  for (const auto& c : cases) {
    Times remaining;
    int index = -2;
    ASSERT_TRUE(stackerkeys::PlanKeyDeletion({0, 10, 25, 40}, c.deleted, c.current, true, remaining, index));
    EXPECT_EQ(remaining, c.times) << c.current;
    EXPECT_EQ(index, c.currentIndex) << c.current;
  }
  Times remaining;
  int index = 0;
  EXPECT_FALSE(stackerkeys::PlanKeyDeletion({0, 10}, {1}, 0, false, remaining, index));
}

}  // namespace

namespace {

using stackcommandstest::StackCommandsFixture;
using stackcommandstest::Times;

class StackerKeySpacesTest : public StackCommandsFixture {};

// A key made between keys takes the space its object has in this layer at the key before, not the
// space another layer gives at that frame.
TEST_F(StackerKeySpacesTest, AKeyBetweenKeysKeepsThisLayersSpace) {
  CAnimStack* upper = Layer({0, 20, 50}, {_hand});
  CAnimStack* layer = Layer({0, 10, 25, 40, 60}, {_hand});
  ASSERT_EQ(Rows(), (std::vector<CAnimStack*>{upper, layer}));
  // The upper layer holds the hand on the prop from frame 20.
  TrackIn(upper, _hand)->GetKeyMRS(1)->SetSpace(_prop);
  TrackIn(upper, _hand)->CleanCache();
  Finalize("Spaces");
  MakeCurrentLayer(layer);
  At(30);
  ASSERT_TRUE(RunSelf("StackerCreateKey"));
  ASSERT_EQ(TimesOf(layer), (Times{0, 10, 25, 30, 40, 60}));
  CObject3D* space = TrackIn(layer, _hand)->GetKeyMRS(3)->GetSpace();
  EXPECT_TRUE(space == nullptr || space == _hip) << (space ? space->GetName().GetName().toStdString() : "");
  // Where this layer switches, the new key follows its key before.
  UndoLast();
  TrackIn(layer, _hand)->GetKeyMRS(2)->SetSpace(_prop);
  TrackIn(layer, _hand)->CleanCache();
  Finalize("Switch");
  ASSERT_TRUE(RunSelf("StackerCreateKey"));
  EXPECT_EQ(TrackIn(layer, _hand)->GetKeyMRS(3)->GetSpace(), _prop);
}

}  // namespace
