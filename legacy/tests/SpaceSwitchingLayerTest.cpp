// The space-switching layers of older documents: the space a switched controller has at a frame,
// and what a document holding them reads back.

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/Transform.h"
#include "animation/AnimStackSpaceSwitching.h"
#include "legacy/AnimTrackSpaceSwitching.h"
#include "legacy/KeySpaceSwitching.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/SmartStructReg.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/FileVersion.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <sys/resource.h>

#include <cstdint>

#include <vector>

namespace {

class SpaceSwitchingLayerTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Make<CJoint>("Hip", _character);
    _knee = Make<CJoint>("Knee", _hip);
    _a = Make<CJoint>("A", _character);
    _b = Make<CJoint>("B", _character);
    _c = Make<CJoint>("C", _character);
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    Finalize("Build");
  }

  // The names of the spaces the track answers at each frame ("" for null).
  static std::vector<std::string> SpacesAt(CAnimTrackSpaceSwitching* track, const std::vector<int>& frames) {
    std::vector<std::string> names;
    for (int frame : frames) {
      const CObject3D* space = track->GetSpaceFromFrame(static_cast<unsigned>(frame));
      names.push_back(space ? space->GetName().GetName().toStdString() : std::string());
    }
    return names;
  }

  // A keyed layer with these entry times and a move/rotate/scale track for the knee.
  CAnimStack* NewKeyedLayer(const std::vector<int32_t>& times) {
    CAnimStack* stack = nullptr;
    int index = -1;
    CAnimStack::CreateMRSStack(stack, index, _animation);
    stack->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (uint32_t i = 0; i < times.size(); ++i) stack->TimeArraySetKeyTime(i, times[i]);
    _knee->CreateTrack(stack);
    return stack;
  }
  static CAnimation* FirstAnimation(const CScene* scene) {
    const auto* character = static_cast<CCharacter*>(scene->GetChild(CCharacter::ClassReg()));
    return static_cast<CAnimation*>(character->GetAnimDummy()->GetFirstChild());
  }
  // The names of the spaces of every key of the knee's track in the animation's keyed layer
  // `layer` ("" for none).
  static std::vector<std::string> KeySpaces(const CAnimation* animation, size_t layer) {
    std::vector<CAnimStack*> keyed;
    animation->GetMRSStackList(keyed);
    std::vector<std::string> names;
    if (layer >= keyed.size()) return names;
    for (CAnimTrackBase* base : *keyed[layer]->GetTrackList()) {
      auto* track = dynamic_cast<CAnimTrackMRS*>(base);
      if (!track || track->GetTarget()->GetName() != CAtom("Knee")) continue;
      for (uint32_t i = 0; i < track->GetKeyCount(); ++i) {
        const CKeyMRS* key = track->GetKeyMRS(i);
        EXPECT_EQ(key->GetTrackMRS(), track) << "key " << i;
        const CObject3D* space = key->GetSpace();
        names.push_back(space ? space->GetName().GetName().toStdString() : std::string());
      }
    }
    return names;
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _a = nullptr;
  CJoint* _b = nullptr;
  CJoint* _c = nullptr;
  CAnimation* _animation = nullptr;
};

TEST_F(SpaceSwitchingLayerTest, SpaceOfEachFrameFromTheLatestKey) {
  struct Case {
    const char* name;
    std::vector<int32_t> times;
    bool loop;
    std::vector<int> frames;
    std::vector<std::string> spaces;
  };
  const std::vector<Case> cases{
      // Keys at 10 (A), 15 (B), 20 (C) and the closing entry: eleven frames, clamped at both ends.
      {"not looping",
       {10, 15, 20, 21},
       false,
       {-100, 9, 10, 14, 15, 19, 20, 21, 500},
       {"A", "A", "A", "A", "B", "B", "C", "C", "C"}},
      // Entries 10 (A), 15 (B) and the closing 20: period ten, frame 20 is key 0 again.
      {"looping",
       {10, 15, 20},
       true,
       {9, 10, 14, 15, 19, 20, 21, 25, 0},
       {"B", "A", "A", "B", "B", "A", "A", "B", "A"}},
      // One frame: its key decides before and after it.
      {"one frame, not looping", {7, 8}, false, {0, 7, 8, 100}, {"A", "A", "A", "A"}},
      {"one frame, looping", {7, 8}, true, {0, 7, 8, 100}, {"A", "A", "A", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimStackSpaceSwitching* stack = NewSwitchLayer(_animation, c.times, c.loop);
    CAnimTrackSpaceSwitching* track = NewSwitchTrack(stack, _knee, {_a, _b, _c, nullptr});
    EXPECT_EQ(SpacesAt(track, c.frames), c.spaces);
  }
}

TEST_F(SpaceSwitchingLayerTest, FramesWithoutSpaceAnswerTheParent) {
  CAnimStackSpaceSwitching* stack = NewSwitchLayer(_animation, {0, 5, 10, 11}, false);
  // Key 1 names no space; its frames fall back to the target's parent.
  CAnimTrackSpaceSwitching* track = NewSwitchTrack(stack, _knee, {_a, nullptr, _c});
  EXPECT_EQ(SpacesAt(track, {0, 4, 5, 9, 10}), (std::vector<std::string>{"A", "A", "Hip", "Hip", "C"}));
  // A layer of a single entry has no frame: every frame answers the parent.
  CAnimStackSpaceSwitching* empty = NewSwitchLayer(_animation, {3}, false);
  EXPECT_EQ(SpacesAt(NewSwitchTrack(empty, _knee, {_a}), {0, 3, 4}),
            (std::vector<std::string>{"Hip", "Hip", "Hip"}));
  // A target under the character falls back to the character; one outside any 3D parent to null.
  EXPECT_EQ(SpacesAt(NewSwitchTrack(stack, _hip, {nullptr, _b, nullptr}), {0, 5, 10}),
            (std::vector<std::string>{"Hero", "B", "Hero"}));
  CJoint* loose = Make<CJoint>("Loose", _scene);
  EXPECT_EQ(SpacesAt(NewSwitchTrack(stack, loose, {nullptr, _b, nullptr}), {0, 5, 10}),
            (std::vector<std::string>{"", "B", ""}));
}

TEST_F(SpaceSwitchingLayerTest, ChangedTimesRebuildTheFrames) {
  CAnimStackSpaceSwitching* stack = NewSwitchLayer(_animation, {0, 5, 10, 11}, false);
  CAnimTrackSpaceSwitching* track = NewSwitchTrack(stack, _knee, {_a, _b, _c});
  EXPECT_EQ(SpacesAt(track, {6}), (std::vector<std::string>{"B"}));
  stack->TimeArraySetKeyTime(1, 8);
  Finalize("Move");
  EXPECT_EQ(SpacesAt(track, {6, 8}), (std::vector<std::string>{"A", "B"}));
}

TEST_F(SpaceSwitchingLayerTest, LayerReadsBackWithItsSpaces) {
  CAnimStackSpaceSwitching* stack = NewSwitchLayer(_animation, {0, 5, 10, 11}, false);
  NewSwitchTrack(stack, _knee, {_a, _b, nullptr});
  Finalize("Switch");
  // A document of the current version keeps the layer as it is.
  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  const auto* character = static_cast<CCharacter*>(loaded->GetChild(CCharacter::ClassReg()));
  const auto* animation = static_cast<CAnimation*>(character->GetAnimDummy()->GetFirstChild());
  std::vector<const CAnimStackSpaceSwitching*> layers;
  animation->GetSpaceSwitchingStackList(layers);
  ASSERT_EQ(layers.size(), 1u);
  auto* track =
      static_cast<CAnimTrackSpaceSwitching*>(layers[0]->GetChild(CAnimTrackSpaceSwitching::ClassReg()));
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetTarget()->GetName(), CAtom("Knee"));
  EXPECT_EQ(track->GetKeySpaceSwitching(0)->GetTrackSpaceSwitching(), track);
  EXPECT_EQ(SpacesAt(track, {0, 5, 10}), (std::vector<std::string>{"A", "B", "Hip"}));
}

TEST_F(SpaceSwitchingLayerTest, FirstVisibleLayerWithATrackDecides) {
  CAnimStackSpaceSwitching* first = NewSwitchLayer(_animation, {0, 10, 11}, false);
  CAnimStackSpaceSwitching* second = NewSwitchLayer(_animation, {0, 10, 11}, false);
  NewSwitchTrack(first, _knee, {_a, _a});
  NewSwitchTrack(second, _knee, {_b, _b});
  NewSwitchTrack(second, _hip, {_c, _c});
  const std::vector<const CAnimStackSpaceSwitching*> layers{first, second};
  struct Case {
    const char* name;
    const CObject3D* node;
    bool firstVisible;
    const CObject3D* space;
    unsigned isDefault;
  };
  const std::vector<Case> cases{
      {"the first layer decides", _knee, true, _a, 0},
      {"a hidden layer is passed over", _knee, false, _b, 0},
      {"a layer without the node's track is passed over", _hip, true, _c, 0},
      {"no layer switches the node: its parent", _a, true, _character, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    first->ModifyFlags(c.firstVisible ? uint32_t(CAnimStack::FlagVisible) : 0u,
                       c.firstVisible ? 0u : uint32_t(CAnimStack::FlagVisible));
    unsigned isDefault = 7;
    EXPECT_EQ(SpaceFromSpaceSwitchingLayers(*c.node, layers, 5, isDefault), c.space);
    EXPECT_EQ(isDefault, c.isDefault);
  }
}

// A document older than 20.3.11.3 keeps the spaces of its controllers in space-switching layers;
// loading it moves them into the keys of its keyed layers and removes those layers.
TEST_F(SpaceSwitchingLayerTest, OlderDocumentLoadsIntoKeySpaces) {
  CAnimStack* walk = NewKeyedLayer({0, 5, 10, 11});
  CAnimStack* wave = NewKeyedLayer({0, 3, 7, 8});
  CAnimStackSpaceSwitching* switching = NewSwitchLayer(_animation, {0, 5, 10, 11}, false);
  NewSwitchTrack(switching, _knee, {_a, _b, nullptr});
  SetMemberValue(walk, CAnimStack::__SpaceSwitchingStack, switching);
  // The closing entry keeps what it holds; a key that lost its track link gets it back.
  auto* walkTrack = static_cast<CAnimTrackMRS*>(_knee->GetTrack(walk));
  walkTrack->GetKeyMRS(3)->SetSpace(_c);
  static_cast<CAnimTrackMRS*>(_knee->GetTrack(wave))->GetKeyMRS(1)->SetTrackMRS(nullptr);
  SetMemberValue(_animation, CAnimation::__CurrentStack, switching);
  Finalize("Switch");
  const QByteArray bytes = SaveBytes();

  CAnimation* upgraded = FirstAnimation(LoadBytes(pomtest::WithFileVersion(bytes, 20, 3, 11, 2)));
  std::vector<const CAnimStackSpaceSwitching*> left;
  upgraded->GetSpaceSwitchingStackList(left);
  EXPECT_TRUE(left.empty());
  ASSERT_EQ(upgraded->GetStackList().GetCount(), 2u);
  // The key at 10 is in its parent's space, stored as none.
  EXPECT_EQ(KeySpaces(upgraded, 0), (std::vector<std::string>{"A", "B", "", "C"}));
  EXPECT_EQ(KeySpaces(upgraded, 1), (std::vector<std::string>{"A", "A", "B", ""}));
  std::vector<CAnimStack*> keyed;
  upgraded->GetMRSStackList(keyed);
  for (const CAnimStack* stack : keyed) EXPECT_EQ(stack->GetSpaceSwitchingStack(), nullptr);
  EXPECT_EQ(upgraded->GetCurrentStack(), keyed.front());
  EXPECT_EQ(upgraded->GetChild(CAnimStackSpaceSwitching::ClassReg()), nullptr);

  // From 20.3.11.3 on the document is read as it is.
  CAnimation* current = FirstAnimation(LoadBytes(pomtest::WithFileVersion(bytes, 20, 3, 11, 3)));
  std::vector<const CAnimStackSpaceSwitching*> kept;
  current->GetSpaceSwitchingStackList(kept);
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_EQ(KeySpaces(current, 0), (std::vector<std::string>{"", "", "", "C"}));
}

// A damaged document nests a space-switching layer inside another: erasing the outer one takes
// the inner one with it before the upgrade reaches it.
TEST_F(SpaceSwitchingLayerTest, NestedLayersAreErasedOnce) {
  CAnimStack* walk = NewKeyedLayer({0, 5, 6});
  CAnimStackSpaceSwitching* outer = NewSwitchLayer(_animation, {0, 5, 6}, false);
  CAnimStackSpaceSwitching* inner = NewSwitchLayer(_animation, {0, 5, 6}, false);
  NewSwitchTrack(outer, _knee, {_a, _b});
  inner->SetParent(outer);
  Finalize("Damaged");
  CAnimation* upgraded = FirstAnimation(LoadBytes(pomtest::WithFileVersion(SaveBytes(), 20, 3, 11, 2)));
  std::vector<const CAnimStackSpaceSwitching*> left;
  upgraded->GetSpaceSwitchingStackList(left);
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(upgraded->GetCurrentStack()->GetName(), walk->GetName());
  EXPECT_EQ(KeySpaces(upgraded, 0), (std::vector<std::string>{"A", "B", ""}));
}

// The keys of an upgraded document are read in the spaces the space-switching layer gave them: the
// knee keeps, at every key, the global transform it had in the space of that layer.
TEST_F(SpaceSwitchingLayerTest, UpgradedKeysKeepTheGlobalTransforms) {
  CAnimStack* walk = NewKeyedLayer({0, 5, 10, 11});
  _a->CreateTrack(walk);
  _b->CreateTrack(walk);
  const auto setKey = [walk](CObject3D* object, uint32_t i, const CMRSKey& value) {
    auto* track = static_cast<CAnimTrackMRS*>(object->GetTrack(walk));
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(i);
    track->GetKeyMRS(i)->SetMRS(value);
  };
  for (uint32_t i = 0; i < 4; ++i) {
    const float f = float(i);
    setKey(_knee, i,
           CMRSKey(Vec3f(1.f + f, 2.f, 0.5f), glm::angleAxis(0.3f * (f + 1.f), Vec3f(0.f, 0.f, 1.f)),
                   Vec3f(1.f)));
    setKey(_a, i,
           CMRSKey(Vec3f(0.f, 3.f + f, 0.f), glm::angleAxis(0.5f + f, Vec3f(1.f, 0.f, 0.f)), Vec3f(1.f)));
    setKey(_b, i, CMRSKey(Vec3f(-2.f, 0.f, 1.f + f), glm::angleAxis(0.2f, Vec3f(0.f, 1.f, 0.f)), Vec3f(2.f)));
  }
  NewSwitchTrack(NewSwitchLayer(_animation, {0, 5, 10, 11}, false), _knee, {_a, _b, nullptr});
  Finalize("Keys");

  CScene* loaded = LoadBytes(pomtest::WithFileVersion(SaveBytes(), 20, 3, 11, 2));
  CAnimation* animation = FirstAnimation(loaded);
  const auto find = [loaded](const char* name) {
    std::vector<CObject3D*> objects;
    loaded->GetChildrenOfKindRec(objects);
    for (CObject3D* object : objects)
      if (object->GetName() == CAtom(name)) return object;
    return static_cast<CObject3D*>(nullptr);
  };
  CObject3D* knee = find("Knee");
  std::vector<CAnimStack*> keyed;
  animation->GetMRSStackList(keyed);
  ASSERT_EQ(keyed.size(), 1u);
  const auto* track = static_cast<CAnimTrackMRS*>(knee->GetTrack(keyed[0]));
  const char* spaces[3] = {"A", "B", "Hip"};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(spaces[i]);
    const int frame = int(5 * i);
    Transform expected;
    knee->ComputeGTTfromGTTs_LTK(expected, find(spaces[i])->GetAnimGTT(animation, frame),
                                 track->GetKeyMRS(i)->GetMRS());
    const Transform actual = knee->GetAnimGTT(animation, frame);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual.matrix[c][r], expected.matrix[c][r], 1e-4f) << c << r;
  }
}

// An older document whose layers reach near the end of the frame range upgrades without a list of
// every frame of its space-switching layer.
TEST_F(SpaceSwitchingLayerTest, KeysNearTheEndOfTheRangeUpgradeInBoundedMemory) {
  constexpr int32_t nearTop = INT32_MAX - 15;
  NewKeyedLayer({0, 5, nearTop, nearTop + 1});
  NewSwitchTrack(NewSwitchLayer(_animation, {0, 5, nearTop, nearTop + 1}, false), _knee, {_a, _b, _c});
  Finalize("Far");
  const QByteArray bytes = pomtest::WithFileVersion(SaveBytes(), 20, 3, 11, 2);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  CAnimation* upgraded = FirstAnimation(LoadBytes(bytes));
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(KeySpaces(upgraded, 0), (std::vector<std::string>{"A", "B", "C", ""}));
  // ru_maxrss is in kilobytes.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "peak resident size grown by the upgrade";
}

TEST_F(SpaceSwitchingLayerTest, DamagedLayerIsRefused) {
  CAnimStackSpaceSwitching* stack = NewSwitchLayer(_animation, {0, 5, 6}, false);
  CAnimTrackSpaceSwitching* track = NewSwitchTrack(stack, _knee, {_a, _b});
  {
    // A move/rotate/scale key where a space-switching key belongs.
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
    keys.Array()[1].Reset(static_cast<CKeyBase*>(CKeyMRS::SmartStructReg()->CreateValue()));
  }
  Finalize("Damage");
  const QByteArray damaged = pomtest::WithFileVersion(SaveBytes(), 20, 3, 11, 2);
  // The fixture's document stays as it was.
  SetMemberValue(_animation, CAnimation::__CurrentStack, nullptr);
  stack->Erase();
  Finalize("Repair");
  ExpectLoadFails(damaged, QStringLiteral("has no space-switching key at entry 1"));
}

}  // namespace
