// Switch keys across layers: which entries switch a space, the frames listed by switch keys, the
// warnings of a layer that misses another layer's switch, and the space of a key moved in time.

#include "animation/tests/StackKeyOperationsFixture.h"
#include "objectmodel/ArrayAccessor.h"
#include "animation/tests/SpaceSwitchFixture.h"

#include <map>

namespace {

using layerkeystest::LayerKeysFixture;
using SpaceSwitchKeysTest = LayerKeysFixture;

TEST_F(SpaceSwitchKeysTest, AnEntrySwitchesWhenItsSpaceDiffersFromThePreviousOne) {
  CAnimStack* layer = NewLayer({0, 10, 20, 30});
  CAnimTrackMRS* hand = NewTrack(layer, _hand);
  SetSpace(hand, 1, _prop);
  const struct {
    int frame;
    bool switches;
  } cases[] = {{0, false}, {5, false}, {10, true}, {20, true}, {30, false}};
  for (const auto& c : cases) EXPECT_EQ(layer->IsASwitchKey(c.frame, _hand), c.switches) << c.frame;
  EXPECT_TRUE(layer->IsObjectSpaceSwitched(_hand));
  EXPECT_FALSE(layer->IsObjectSpaceSwitched(_hip));
  EXPECT_FALSE(layer->IsASwitchKey(10, _hip));

  // A key in the previous key's space is no switch key, whatever another layer gives there.
  SetSpace(hand, 2, _prop);
  CAnimStack* other = NewLayer({0, 20, 30});
  SetSpace(NewTrack(other, _hand), 1, _character);
  EXPECT_FALSE(layer->IsASwitchKey(20, _hand));
  EXPECT_TRUE(other->IsASwitchKey(20, _hand));
  // The first key switches when the layer does not leave the object in its parent there.
  EXPECT_FALSE(layer->IsASwitchKey(0, _hand));
  SetSpace(hand, 0, _prop);
  EXPECT_TRUE(layer->IsASwitchKey(0, _hand));
  EXPECT_FALSE(layer->IsASwitchKey(10, _hand));

  // Without an object, the controllers of the current character are asked; none: no switch.
  EXPECT_FALSE(layer->IsASwitchKey(0, nullptr));
  MakeCharacterCurrent();
  EXPECT_TRUE(layer->IsASwitchKey(0, nullptr));
  EXPECT_FALSE(layer->IsASwitchKey(10, nullptr));
}

// Switch keys by frame over every keyed layer, in list order; closing entries never count, not even
// a loop key that returns to another space.
TEST_F(SpaceSwitchKeysTest, TheFrameMapLeavesClosingEntriesOut) {
  MakeCharacterCurrent();
  CAnimStack* looping = NewLayer({0, 10, 20}, true);
  SetSpace(NewTrack(looping, _hand), 0, _prop);
  ASSERT_TRUE(looping->IsASwitchKey(20, _hand));
  CAnimStack* second = NewLayer({5, 10, 40});
  SetSpace(NewTrack(second, _hip), 1, _prop);
  NewLayer({0});
  std::map<unsigned, std::vector<const CAnimStack*>> frames;
  _animation->FillFramesOfSwitchKeysWithTheirAssociatedMRSStacks(frames);
  const std::map<unsigned, std::vector<const CAnimStack*>> expected = {{0u, {looping}},
                                                                       {10u, {looping, second}}};
  EXPECT_EQ(frames, expected);
}

// A layer keying the hand at 10 and 20 while another switches it at 15 warns of 15 until it keys
// 15 itself; a layer animating only another controller is not warned.
TEST_F(SpaceSwitchKeysTest, ALayerIsWarnedOfASwitchItDoesNotKey) {
  MakeCharacterCurrent();
  CAnimStack* keyed = NewLayer({10, 20, 30});
  CAnimTrackMRS* hand = NewTrack(keyed, _hand);
  CAnimStack* switching = NewLayer({0, 15, 30});
  SetSpace(NewTrack(switching, _hand), 1, _prop);
  CAnimStack* hipOnly = NewLayer({10, 20, 30});
  NewTrack(hipOnly, _hip);
  Finalize("Layers");
  EXPECT_EQ(keyed->GetWarningFrameList(), std::vector<int32_t>{15});
  EXPECT_TRUE(switching->GetWarningFrameList().empty());
  EXPECT_TRUE(hipOnly->GetWarningFrameList().empty());

  keyed->TimeArrayAddKey(1, 1);
  keyed->TimeArraySetKeyTimeVirtual(1, 15);
  Finalize("Key");
  ASSERT_EQ(Times(keyed), (std::vector<int32_t>{10, 15, 20, 30}));
  // The new key joined the space the other layer gives at 15, so the keyed layer now switches back
  // at 20, which the other layer does not key.
  EXPECT_EQ(SpaceOf(hand, 1), _prop);
  EXPECT_TRUE(keyed->GetWarningFrameList().empty());
  EXPECT_EQ(switching->GetWarningFrameList(), std::vector<int32_t>{20});

  Undo(_character);
  EXPECT_EQ(keyed->GetWarningFrameList(), std::vector<int32_t>{15});
}

// The warnings follow a change of a key's space in another layer, undone with it.
TEST_F(SpaceSwitchKeysTest, WarningsFollowAnotherLayersKeySpaces) {
  MakeCharacterCurrent();
  CAnimStack* keyed = NewLayer({10, 20, 30});
  NewTrack(keyed, _hand);
  CAnimStack* other = NewLayer({0, 15, 30});
  CAnimTrackMRS* hand = NewTrack(other, _hand);
  Finalize("Layers");
  EXPECT_TRUE(keyed->GetWarningFrameList().empty());
  {
    CArrayAccessor<CSmartPointer<CKeyBase>> accessor(hand, CAnimTrackBase::__KeyList);
    hand->GetKeyMRS(1)->SetSpace(_prop);
  }
  Finalize("Space");
  EXPECT_EQ(keyed->GetWarningFrameList(), std::vector<int32_t>{15});
  Undo(_character);
  EXPECT_TRUE(keyed->GetWarningFrameList().empty());
}

// A key moved onto a frame another keyed layer keys takes the space the visible layers give there;
// onto a frame no other layer keys, or where no visible layer decides, it keeps its own space. The
// move is undone whole.
TEST_F(SpaceSwitchKeysTest, AMovedKeyTakesTheSpaceOfTheOtherLayersAtItsNewFrame) {
  CAnimStack* moved = NewLayer({0, 10, 30});
  CAnimTrackMRS* hand = NewTrack(moved, _hand);
  CAnimStack* other = NewLayer({0, 15, 30});
  SetSpace(NewTrack(other, _hand), 1, _prop);
  Finalize("Layers");

  moved->TimeArraySetKeyTimeVirtual(1, 15);
  Finalize("Move");
  EXPECT_EQ(moved->Time(1), 15);
  EXPECT_EQ(SpaceOf(hand, 1), _prop);
  Undo(_character);
  EXPECT_EQ(moved->Time(1), 10);
  EXPECT_EQ(SpaceOf(hand, 1), nullptr);
  Redo(_character);
  EXPECT_EQ(SpaceOf(hand, 1), _prop);

  // No other entry at 17: the key keeps the space it has; a key in its parent stays there.
  moved->TimeArraySetKeyTimeVirtual(1, 17);
  EXPECT_EQ(SpaceOf(hand, 1), _prop);
  moved->TimeArraySetKeyTimeVirtual(0, 2);
  EXPECT_EQ(SpaceOf(hand, 0), nullptr);

  // A hidden layer decides nothing: back at 15 the key keeps its own space.
  other->ModifyFlags(0, CAnimStack::FlagVisible);
  SetSpace(hand, 1, nullptr);
  moved->TimeArraySetKeyTimeVirtual(1, 15);
  EXPECT_EQ(SpaceOf(hand, 1), nullptr);
}

}  // namespace

// With placed joints: a key moved into the space the other layers give keeps the object's global
// transform. The hand (3 right of the spine at height 15) is keyed 1, 2, 3 from its reference in the
// spine's space; the prop sits at height 10, 7 forward.
class MovedKeyConversionTest : public scenetest::SpaceSwitchFixture {};

TEST_F(MovedKeyConversionTest, AMovedKeyKeepsItsGlobalTransformInItsNewSpace) {
  SetKey(_hand, _top, 1, Move(1.f, 2.f, 3.f));
  _bottom->TimeArraySetKeyTime(1, 15);
  SetKey(_hand, _bottom, 1, Move(0.f, 0.f, 0.f), _prop);
  Finalize("Keys");
  _top->TimeArraySetKeyTimeVirtual(1, 15);
  const CKeyMRS* key = Track(_hand, _top)->GetKeyMRS(1);
  EXPECT_EQ(key->GetSpace(), _prop);
  // Spine (0, 15, 0) + reference (3, 0, 0) + key (1, 2, 3) = prop (0, 10, 7) + (3, 0, 0) + (1, 7, -4).
  EXPECT_TRUE(CMRSKey::IsEqual(key->GetMRS(), Move(1.f, 7.f, -4.f)))
      << key->GetMRS().translationX << " " << key->GetMRS().translationY << " " << key->GetMRS().translationZ;
}
