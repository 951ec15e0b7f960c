// Spaces switched by keys: which layer decides a node's space at a frame, and the chain of spaces
// collected above a node, across characters.

#include "animation/AnimStackSpaceSwitching.h"
#include "animation/SpaceLookupMemo.h"
#include "scene/Controller3D.h"
#include "animation/tests/SpaceSwitchFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {

using scenetest::SpaceSwitchFixture;
using ObjectSpacesTest = SpaceSwitchFixture;

TEST_F(ObjectSpacesTest, FirstVisibleLayerWithATrackDecides) {
  // The top layer keys the hand without a switch; the bottom layer switches it to the prop from 10.
  SetKey(_hand, _top, 0, Move(0.f, 0.f, 0.f));
  SetKey(_hand, _bottom, 1, Move(0.f, 0.f, 0.f), _prop);
  Finalize();

  struct Case {
    const char* name;
    bool topVisible, bottomVisible;
    CAnimStack* excluded;
    int frame;
    CObject3D* space;
    unsigned isDefault;
  };
  const Case cases[] = {
      {"top decides, though the bottom switches", true, true, nullptr, 15, _spine, 0},
      {"excluding the top lets the bottom decide", true, true, _top, 15, _prop, 0},
      {"before the switch", true, true, _top, 5, _spine, 0},
      {"a hidden top is never asked", false, true, nullptr, 15, _prop, 0},
      {"no visible layer: the parent by default", false, false, nullptr, 15, _spine, 1},
  };
  auto show = [](CAnimStack* stack, bool visible) {
    const uint32_t flag = CAnimStack::FlagVisible;
    stack->ModifyFlags(visible ? flag : 0u, visible ? 0u : flag);
  };
  for (const Case& c : cases) {
    show(_top, c.topVisible);
    show(_bottom, c.bottomVisible);
    unsigned isDefault = 7;
    EXPECT_EQ(_hand->GetSpaceFromFrame(_walk, c.frame, isDefault, c.excluded), c.space) << c.name;
    EXPECT_EQ(isDefault, c.isDefault) << c.name;
    EXPECT_EQ(_hand->GetSpaceFromFrame(_walk, c.frame, c.excluded), c.space) << c.name;
  }

  // A hidden layer that switches the space is never asked even when it comes first.
  _top->ModifyFlags(0, CAnimStack::FlagVisible);
  _bottom->ModifyFlags(CAnimStack::FlagVisible, 0);
  SetKey(_hand, _top, 1, Move(0.f, 0.f, 0.f), _root);
  SetKey(_hand, _bottom, 1, Move(0.f, 0.f, 0.f));
  Finalize();
  EXPECT_EQ(_hand->GetSpaceFromFrame(_walk, 15, nullptr), _spine);

  // Without an animation: the parent at once, the indicator untouched.
  unsigned untouched = 7;
  EXPECT_EQ(_hand->GetSpaceFromFrame(nullptr, 15, untouched, nullptr), _spine);
  EXPECT_EQ(untouched, 7u);
}

TEST_F(ObjectSpacesTest, AMemoAnswersEveryLookupAsTheWalkDoesWhileItLives) {
  // The hand switches to the prop from 10 in the bottom layer; the spine has a track without a space.
  SetKey(_hand, _bottom, 1, Move(0.f, 0.f, 0.f), _prop);
  SetKey(_spine, _top, 1, Move(1.f, 0.f, 0.f));
  Finalize();
  struct Lookup {
    CObject3D* node;
    unsigned frame;
    CAnimStack* excluded;
  };
  std::vector<Lookup> lookups = {{_hand, 5, nullptr},  {_hand, 15, nullptr}, {_hand, 15, _bottom},
                                 {_spine, 15, nullptr}, {_prop, 15, nullptr}, {_hip, 0, nullptr}};
  // Many more lookups than the memo's first room holds: it grows while it answers.
  for (unsigned frame = 0; frame < 40; ++frame)
    for (CObject3D* node : {static_cast<CObject3D*>(_hand), static_cast<CObject3D*>(_spine),
                            static_cast<CObject3D*>(_prop), static_cast<CObject3D*>(_hip)})
      lookups.push_back({node, frame, nullptr});
  const auto ask = [this](const Lookup& lookup) {
    unsigned isDefault = 7;
    CObject3D* space = lookup.node->GetSpaceFromFrame(_walk, lookup.frame, isDefault, lookup.excluded);
    return std::make_pair(space, isDefault);
  };
  std::vector<std::pair<CObject3D*, unsigned>> walked;
  for (const Lookup& lookup : lookups) walked.push_back(ask(lookup));
  EXPECT_EQ(walked[1].first, _prop);
  EXPECT_EQ(walked[2].first, _spine);
  {
    const CSpaceLookupMemo outer;
    const CSpaceLookupMemo inner;
    // Asked twice, in both orders: a kept answer never stands for another lookup.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < std::size(lookups); ++i) {
        const size_t at = pass == 0 ? i : std::size(lookups) - 1 - i;
        EXPECT_EQ(ask(lookups[at]), walked[at]) << "lookup " << at << ", pass " << pass;
      }
  }
  // Once the memo is gone a changed space is seen, and a memo opened after it kept nothing.
  SetKey(_hand, _bottom, 1, Move(0.f, 0.f, 0.f), _root);
  Finalize();
  EXPECT_EQ(_hand->GetSpaceFromFrame(_walk, 15, nullptr), _root);
  const CSpaceLookupMemo next;
  EXPECT_EQ(_hand->GetSpaceFromFrame(_walk, 15, nullptr), _root);
}

TEST_F(ObjectSpacesTest, OneLayerAtAFrameOrAKey) {
  SetKey(_hand, _bottom, 1, Move(0.f, 0.f, 0.f), _prop);
  SetKey(_hand, _top, 0, Move(0.f, 0.f, 0.f));
  Finalize();
  EXPECT_EQ(_hand->GetSpaceFromFrameFromParticularStack(_walk, 12, _bottom), _prop);
  EXPECT_EQ(_hand->GetSpaceFromFrameFromParticularStack(_walk, 12, _top), _spine);
  EXPECT_EQ(_hand->GetSpaceFromFrameFromParticularStack(nullptr, 12, _bottom), _spine);
  EXPECT_EQ(_hand->GetSpaceFromIndexFromParticularStack(_walk, 1, _bottom), _prop);
  EXPECT_EQ(_hand->GetSpaceFromIndexFromParticularStack(_walk, 0, _bottom), _spine);
  // A hidden layer answers the parent; so does a layer without a track of the node.
  _bottom->ModifyFlags(0, CAnimStack::FlagVisible);
  EXPECT_EQ(_hand->GetSpaceFromIndexFromParticularStack(_walk, 1, _bottom), _spine);
  EXPECT_EQ(_prop->GetSpaceFromIndexFromParticularStack(_walk, 1, _top), _hip);
}

TEST_F(ObjectSpacesTest, ARootOutsideCharactersHasNoSpace) {
  CJoint* loose = Make<CJoint>("Loose", _scene);
  EXPECT_EQ(loose->GetSpaceFromFrame(_walk, 0, nullptr), nullptr);
  unsigned isDefault = 0;
  EXPECT_EQ(loose->GetSpaceFromFrameFromStackList({_top, _bottom}, 0, isDefault), nullptr);
  EXPECT_EQ(isDefault, 1u);
}

TEST_F(ObjectSpacesTest, AscendingSpacesCrossIntoTheOtherCharactersAnimations) {
  // From 10 the hand hangs on the other character's handle. In "Idle" the handle hangs on the
  // hero's prop from 10; a second animation of the other character leaves it under its root.
  SetKey(_hand, _top, 1, Move(0.f, 0.f, 0.f), _handle);
  SetKey(_handle, _idleStack, 1, Move(0.f, 0.f, 0.f), _prop);
  // The hero's spine sits at the handle's controller index and switches to the prop from 10: its
  // track must not answer for the handle.
  ASSERT_EQ(_spine->GetControllerIndex(), _handle->GetControllerIndex());
  SetKey(_spine, _top, 1, Move(0.f, 0.f, 0.f), _prop);
  CController3D* rig = Make<CController3D>("Rig", _other);
  _handle->SetConstraint(rig);
  CAnimation* rest = Make<CAnimation>("Rest", _other->GetAnimDummy());
  NewKeyedLayer(rest, {0, 20}, {});
  Finalize();

  std::vector<CObject3D*> before;
  _hand->GetAscendingSpacesAndAscendingSpacesConstraints(before, _walk, 5);
  EXPECT_EQ(before, (std::vector<CObject3D*>{_spine, _hip}));

  std::vector<CObject3D*> after;
  _hand->GetAscendingSpacesAndAscendingSpacesConstraints(after, _walk, 15);
  const std::vector<CObject3D*> expected = {
      _handle, rig,
      // The handle in "Idle": the prop; the prop in the hero's animation "Walk" (its hip), then the
      // prop again in "Idle", which holds no track of it (its hip).
      _prop, _hip, _hip,
      // The handle in "Rest": its root.
      _root,
      // The handle in "Walk", which holds no track of it (only the spine's at its index): its root.
      _root};
  EXPECT_EQ(after, expected);

  std::set<CObject3D*> all;
  _hand->GetAscendingSpacesAndAscendingSpacesConstraintsForAllFrames(all, _walk);
  EXPECT_EQ(all, (std::set<CObject3D*>{_spine, _hip, _handle, rig, _prop, _root}));
}

TEST_F(ObjectSpacesTest, AllFramesOfAnAnimationWithoutKeysCollectNothing) {
  CAnimation* empty = Make<CAnimation>("Empty", _hero->GetAnimDummy());
  std::set<CObject3D*> all;
  _hand->GetAscendingSpacesAndAscendingSpacesConstraintsForAllFrames(all, empty);
  EXPECT_TRUE(all.empty());
}

TEST_F(ObjectSpacesTest, LegacySpaceSwitchingLayersAnswerWithoutTheExcludedOne) {
  // Two space-switching layers of older documents: the first hangs the hand on the prop from 10,
  // the second on the other character's handle from 0.
  auto layer = [&](const std::vector<CObject3D*>& spaces) {
    CAnimStackSpaceSwitching* stack = NewSwitchLayer(_walk, {0, 10, 20}, false);
    NewSwitchTrack(stack, _hand, spaces);
    return stack;
  };
  CAnimStackSpaceSwitching* first = layer({nullptr, _prop});
  layer({_handle, _handle});
  Finalize("Legacy");
  EXPECT_EQ(_hand->GetSpaceFromFrameFromSpaceSwitchingStack(_walk, 15, nullptr), _prop);
  EXPECT_EQ(_hand->GetSpaceFromFrameFromSpaceSwitchingStack(_walk, 5, nullptr), _spine);
  EXPECT_EQ(_hand->GetSpaceFromFrameFromSpaceSwitchingStack(_walk, 5, first), _handle);
  EXPECT_EQ(_hand->GetSpaceFromFrameFromSpaceSwitchingStack(nullptr, 5, nullptr), _spine);
  // The keyed layers do not see them.
  EXPECT_EQ(_hand->GetSpaceFromFrame(_walk, 15, nullptr), _spine);
}

}  // namespace
