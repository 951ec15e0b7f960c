// The character's cache of mixed global transforms: what a frame holds, which entries and frames
// are kept or dropped, and how spaces in other characters are read.

#include "animation/AnimCacheManager.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixFn.h"
#include "scene/MRSKey.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <glm/ext/quaternion_geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

Vec3f TranslationOf(const Transform& transform) {
  return Vec3f(transform.matrix[3]);
}

class AnimCacheManagerTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    _runner = NewCharacter("Runner");
    _hip = Make<CJoint>("Hip", _runner);
    _knee = Make<CJoint>("Knee", _hip);
    Finalize("Build");
  }

  // A new animation of `character` with one layer per entry of `moves`: keys at 0 and 10 (closing
  // entry 20) where each object of the layer goes from translation x 0 to x `move`.
  struct LayerMove {
    CObject3D* object;
    float move;
  };
  CAnimation* NewAnimation(const char* name, CCharacter* character,
                           const std::vector<std::vector<LayerMove>>& layers,
                           const std::vector<int32_t>& times = {0, 10, 20}) {
    CAnimation* animation = Make<CAnimation>(name, character->GetAnimDummy());
    for (const std::vector<LayerMove>& moves : layers) {
      std::vector<CObject3D*> objects;
      for (const LayerMove& move : moves) objects.push_back(move.object);
      CAnimStack* stack = NewKeyedLayer(animation, times, objects);
      for (const LayerMove& move : moves) {
        CAnimTrackMRS* track = TrackIn(stack, move.object);
        track->SetValue(0, TrackTypeMRS::TranslateX, 0.f);
        track->SetValue(1, TrackTypeMRS::TranslateX, move.move);
      }
    }
    Finalize("Animate");
    return animation;
  }
  static CAnimTrackMRS* TrackOf(CObject3D* object, CAnimation* animation) {
    return TrackIn(animation->GetStackList()[0], object);
  }

  CCharacter* _runner = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
};

TEST_F(AnimCacheManagerTest, FrameHoldsEveryControllerChainedThroughItsParents) {
  // Hip moves 10 in the bottom layer; the top layer, half opaque, moves the knee 4. The character
  // itself stands at z 100.
  CAnimation* run = NewAnimation("Run", _runner, {{{_knee, 4.f}}, {{_hip, 10.f}}});
  SetMemberValue(run->GetStackList()[0], CAnimStack::__Opacity, 0.5f);
  _runner->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 100.f)));
  Finalize("Place");

  CAnimCacheManager* cache = CAnimCacheManager::Get(_runner);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(CAnimCacheManager::Get(_runner), cache);
  const Vec3f hip = TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, run, 5));
  EXPECT_NEAR(hip.x, 5.f, 1e-3f);
  EXPECT_NEAR(hip.z, 100.f, 1e-3f);
  const Vec3f knee = TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_knee, run, 5));
  EXPECT_NEAR(knee.x, 5.f + 1.f, 1e-3f);
  EXPECT_NEAR(knee.z, 100.f, 1e-3f);
  // One computation serves every controller of the frame.
  EXPECT_EQ(cache->GetComputedFrameCount(), 1u);
  // The frame matches the object's own evaluation, which walks its chain.
  const Transform direct = _knee->GetAnimGTT(run, 5);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(cache->GetOrUpdateCachedMixedGTT(_knee, run, 5)->matrix[c][r], direct.matrix[c][r], 1e-3f);

  // An object that is no controller of the character reads the identity, not another's slot.
  CJoint* loose = Make<CJoint>("Loose", _scene);
  Finalize("Loose");
  ASSERT_LT(loose->GetControllerIndex(), 0);
  EXPECT_EQ(cache->GetOrUpdateCachedMixedGTT(loose, run, 5)->matrix, Mat4f(1.f));
  EXPECT_EQ(cache->GetOrUpdateCachedMixedGTT(nullptr, run, 5)->matrix, Mat4f(1.f));

  // The range is 0 to 10: one element per frame.
  ASSERT_NE(cache->FindEntry(run), nullptr);
  EXPECT_EQ(cache->FindEntry(run)->firstFrame, 0);
  EXPECT_EQ(cache->FindEntry(run)->lastFrame, 10);
  EXPECT_EQ(cache->FindEntry(run)->frames.size(), 11u);
}

TEST_F(AnimCacheManagerTest, EveryFrameMatchesEachControllersOwnMixUpItsSpaces) {
  // Under the hip: a hand (switched by keys into the space of the foot, placed after it), then the
  // knee and its foot. Three layers: full values on the hip and knee; an additive layer at 0.6 on
  // the knee's rotation alone and the foot; a half-opaque layer scaling the knee unevenly.
  CJoint* hand = Make<CJoint>("Hand", _hip);
  _knee->SetParent(_runner);
  _knee->SetParent(_hip);
  CJoint* foot = Make<CJoint>("Foot", _knee);
  Finalize("Limbs");
  ASSERT_EQ(*_hip->GetChildren().begin(), hand);
  CAnimation* run = Make<CAnimation>("Run", _runner->GetAnimDummy());
  const std::vector<int32_t> times = {0, 6, 13, 20};
  CAnimStack* full = NewKeyedLayer(run, times, {_hip, _knee, hand});
  CAnimStack* added = NewKeyedLayer(run, times, {_knee, foot});
  CAnimStack* scaled = NewKeyedLayer(run, times, {_knee});
  for (uint32_t key = 0; key < 3; ++key) {
    const float k = static_cast<float>(key);
    TrackIn(full, _hip)->SetValue(key, TrackTypeMRS::TranslateX, 3.f * k);
    TrackIn(full, _hip)->SetValue(key, TrackTypeMRS::RotateY, 25.f * k);
    TrackIn(full, _knee)->SetValue(key, TrackTypeMRS::TranslateY, 5.f + k);
    TrackIn(full, _knee)->SetValue(key, TrackTypeMRS::RotateX, -30.f * k);
    TrackIn(full, hand)->SetValue(key, TrackTypeMRS::TranslateZ, 1.f + k);
    TrackIn(added, _knee)->SetValue(key, TrackTypeMRS::RotateZ, 40.f - 15.f * k);
    TrackIn(added, _knee)->SetValue(key, TrackTypeMRS::TranslateX, 50.f);
    TrackIn(added, foot)->SetValue(key, TrackTypeMRS::TranslateY, 4.f * k);
    TrackIn(scaled, _knee)->SetValue(key, TrackTypeMRS::ScaleX, 1.f + 0.5f * k);
    TrackIn(scaled, _knee)->SetValue(key, TrackTypeMRS::ScaleZ, 2.f - 0.3f * k);
  }
  TrackIn(added, _knee)->EnableOrDisableChannel(false, TrackTypeMRS::TranslateXYZ | TrackTypeMRS::ScaleXYZ);
  added->ModifyFlags(CAnimStack::FlagAdditive, 0);
  SetMemberValue(added, CAnimStack::__Opacity, 0.6f);
  SetMemberValue(scaled, CAnimStack::__Opacity, 0.5f);
  // The hand lives in the foot's space from key 1 on.
  for (uint32_t key : {1u, 2u}) {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(TrackIn(full, hand), CAnimTrackBase::__KeyList);
    keys.MarkElement(key);
    TrackIn(full, hand)->GetKeyMRS(key)->SetSpace(foot);
  }
  _runner->SetCurrentAnim(run);
  Finalize("Run");

  CAnimCacheManager* cache = CAnimCacheManager::Get(_runner);
  const auto expectFrame = [&](int frame) {
    const std::pair<CObject3D*, const char*> objects[] = {
        {_hip, "hip"}, {hand, "hand"}, {_knee, "knee"}, {foot, "foot"}};
    for (const auto& [object, name] : objects) {
      SCOPED_TRACE(testing::Message() << name << " at " << frame);
      const Transform direct = object->GetAnimGTT(run, frame);
      const Transform* cached = cache->GetOrUpdateCachedMixedGTT(object, run, frame);
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
          ASSERT_NEAR(cached->matrix[c][r], direct.matrix[c][r], 1e-3f) << c << "," << r;
      for (int i = 0; i < 4; ++i)
        ASSERT_NEAR(std::fabs(glm::dot(cached->rotation, direct.rotation)), 1.f, 1e-4f);
    }
  };
  // In order (as playback asks, computed a few at a time), then out of order, then after a key
  // and a layer change.
  for (int frame = 0; frame <= 20; ++frame) expectFrame(frame);
  EXPECT_EQ(hand->GetSpaceFromFrame(run, 13, nullptr), foot) << "the hand was placed in the foot's space";
  EXPECT_EQ(hand->GetSpaceFromFrame(run, 3, nullptr), _hip);
  for (const int frame : {17, 3, 6, 11, -2, 25}) expectFrame(frame);
  TrackIn(added, foot)->SetValue(1, TrackTypeMRS::TranslateY, -9.f);
  Finalize("Key");
  for (const int frame : {5, 6, 7, 8}) expectFrame(frame);
  SetMemberValue(full, CAnimStack::__Flags, full->GetFlags() & ~CAnimStack::FlagVisible);
  Finalize("Hide");
  for (const int frame : {6, 7, 8, 9}) expectFrame(frame);
}

TEST_F(AnimCacheManagerTest, ChildrenOfASwitchedControllerWaitForItInEveryFrameOfABatch) {
  // The hand, under the hip, lives from key 1 on in the space of the foot, which is placed after
  // it; its finger and the finger's tip follow it. Frames asked in order are computed together, in
  // batches where the hand waits for the foot in some frames and not in others.
  CJoint* hand = Make<CJoint>("Hand", _hip);
  _knee->SetParent(_runner);
  _knee->SetParent(_hip);
  CJoint* foot = Make<CJoint>("Foot", _knee);
  CJoint* finger = Make<CJoint>("Finger", hand);
  CJoint* tip = Make<CJoint>("Tip", finger);
  Finalize("Limbs");
  CAnimation* run = Make<CAnimation>("Run", _runner->GetAnimDummy());
  CAnimStack* layer = NewKeyedLayer(run, {0, 6, 13, 20}, {_hip, _knee, foot, hand, finger, tip});
  for (uint32_t key = 0; key < 3; ++key) {
    const float k = static_cast<float>(key);
    TrackIn(layer, _hip)->SetValue(key, TrackTypeMRS::RotateY, 40.f * k);
    TrackIn(layer, _knee)->SetValue(key, TrackTypeMRS::TranslateY, 5.f + k);
    TrackIn(layer, foot)->SetValue(key, TrackTypeMRS::RotateX, 30.f - 20.f * k);
    TrackIn(layer, foot)->SetValue(key, TrackTypeMRS::TranslateZ, 2.f);
    TrackIn(layer, hand)->SetValue(key, TrackTypeMRS::TranslateZ, 1.f + k);
    TrackIn(layer, finger)->SetValue(key, TrackTypeMRS::RotateZ, 25.f * k);
    TrackIn(layer, finger)->SetValue(key, TrackTypeMRS::TranslateX, 1.f);
    TrackIn(layer, tip)->SetValue(key, TrackTypeMRS::TranslateX, 0.5f + k);
  }
  for (uint32_t key : {1u, 2u}) {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(TrackIn(layer, hand),
                                                              CAnimTrackBase::__KeyList);
    keys.MarkElement(key);
    TrackIn(layer, hand)->GetKeyMRS(key)->SetSpace(foot);
  }
  _runner->SetCurrentAnim(run);
  Finalize("Run");
  ASSERT_EQ(hand->GetSpaceFromFrame(run, 5, nullptr), _hip);
  ASSERT_EQ(hand->GetSpaceFromFrame(run, 6, nullptr), foot);

  CAnimCacheManager* cache = CAnimCacheManager::Get(_runner);
  for (int frame = 0; frame <= 20; ++frame) {
    const std::pair<CObject3D*, const char*> objects[] = {{hand, "hand"}, {finger, "finger"}, {tip, "tip"}};
    for (const auto& [object, name] : objects) {
      SCOPED_TRACE(testing::Message() << name << " at " << frame);
      const Transform direct = object->GetAnimGTT(run, frame);
      const Transform* cached = cache->GetOrUpdateCachedMixedGTT(object, run, frame);
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
          ASSERT_NEAR(cached->matrix[c][r], direct.matrix[c][r], 1e-3f) << c << "," << r;
      ASSERT_NEAR(std::fabs(glm::dot(cached->rotation, direct.rotation)), 1.f, 1e-4f);
    }
  }
}

TEST_F(AnimCacheManagerTest, SpareServesOneFrameOutsideTheRange) {
  CAnimation* run = NewAnimation("Run", _runner, {{{_hip, 10.f}}});
  CAnimCacheManager* cache = CAnimCacheManager::Get(_runner);
  cache->GetOrUpdateCachedMixedGTT(_hip, run, 5);
  ASSERT_EQ(cache->GetComputedFrameCount(), 1u);
  // First - 1 and last + 1 alternately: each query recomputes the spare.
  for (int i = 0; i < 4; ++i) {
    const int frame = i % 2 ? 11 : -1;
    const Vec3f hip = TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, run, frame));
    EXPECT_NEAR(hip.x, i % 2 ? 10.f : 0.f, 1e-3f) << frame;
    EXPECT_EQ(cache->GetComputedFrameCount(), 2u + static_cast<unsigned>(i));
    EXPECT_EQ(cache->FindEntry(run)->spareFrame, frame);
  }
  // The same outside frame twice is computed once; frames inside stay computed meanwhile.
  cache->GetOrUpdateCachedMixedGTT(_hip, run, 11);
  cache->GetOrUpdateCachedMixedGTT(_hip, run, 5);
  EXPECT_EQ(cache->GetComputedFrameCount(), 5u);
}

TEST_F(AnimCacheManagerTest, FourthAnimationEvictsTheFirstCreated) {
  std::vector<CAnimation*> animations;
  for (const char* name : {"A", "B", "C", "D"})
    animations.push_back(NewAnimation(name, _runner, {{{_hip, 1.f}}}));
  CAnimCacheManager* cache = CAnimCacheManager::Get(_runner);
  for (size_t i = 0; i < 3; ++i) cache->GetOrUpdateCachedMixedGTT(_hip, animations[i], 5);
  // Querying the first again does not make it the newest.
  cache->GetOrUpdateCachedMixedGTT(_hip, animations[0], 6);
  CAnimStack* firstStack = animations[0]->GetStackList()[0];
  ASSERT_NE(TrackOf(_hip, animations[0])->GetCache(firstStack), nullptr);
  ASSERT_NE(firstStack->GetTrackList(), nullptr);
  EXPECT_EQ(cache->GetCachedAnimations(),
            (std::vector<CAnimation*>{animations[2], animations[1], animations[0]}));

  cache->GetOrUpdateCachedMixedGTT(_hip, animations[3], 5);
  EXPECT_EQ(cache->GetCachedAnimations(),
            (std::vector<CAnimation*>{animations[3], animations[2], animations[1]}));
  EXPECT_EQ(cache->FindEntry(animations[0]), nullptr);
  // The evicted animation's layers dropped their caches: a new read rebuilds them.
  const CMRSKey* before = TrackOf(_hip, animations[1])->GetInterpolValue(animations[1]->GetStackList()[0], 5);
  EXPECT_NEAR(TrackOf(_hip, animations[0])->GetInterpolValue(firstStack, 5)->translationX, 0.5f, 1e-4f);
  EXPECT_EQ(TrackOf(_hip, animations[1])->GetInterpolValue(animations[1]->GetStackList()[0], 5), before);

  // Deleting a cached animation removes its entry.
  animations[2]->Erase();
  Finalize("Delete");
  EXPECT_EQ(cache->FindEntry(animations[2]), nullptr);
  EXPECT_EQ(cache->GetCachedAnimations().size(), 2u);
}

TEST_F(AnimCacheManagerTest, ChangesDropOnlyTheFramesTheyAffect) {
  CAnimation* run = NewAnimation("Run", _runner, {{{_hip, 10.f}}});
  CAnimation* walk = NewAnimation("Walk", _runner, {{{_hip, 2.f}}});
  _runner->SetCurrentAnim(walk);
  Finalize("Current");
  CAnimCacheManager* cache = CAnimCacheManager::Get(_runner);
  const auto computed = [&](CAnimation* animation, int frame) {
    const AnimCacheInfo* info = cache->FindEntry(animation);
    return info && info->frames[static_cast<size_t>(frame - info->firstFrame)].computed;
  };
  const auto queryBoth = [&] {
    cache->GetOrUpdateCachedMixedGTT(_hip, run, 5);
    cache->GetOrUpdateCachedMixedGTT(_hip, walk, 5);
  };
  queryBoth();

  // A key time of Run's layer: only Run recomputes, over its new range.
  run->GetStackList()[0]->TimeArraySetKeyTime(2, 40);
  run->GetStackList()[0]->TimeArraySetKeyTime(1, 20);
  Finalize("Retime");
  EXPECT_FALSE(computed(run, 5));
  EXPECT_TRUE(computed(walk, 5));
  EXPECT_EQ(cache->FindEntry(run)->lastFrame, 20);
  EXPECT_NEAR(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, run, 5)).x, 2.5f, 1e-3f);

  struct Change {
    const char* name;
    std::function<void()> apply;
    bool runDropped, walkDropped;
  };
  const Change changes[] = {
      {"a key value", [&] { TrackOf(_hip, walk)->SetValue(1, TrackTypeMRS::TranslateX, 3.f); }, false, true},
      {"a layer's opacity", [&] { SetMemberValue(run->GetStackList()[0], CAnimStack::__Opacity, 0.5f); },
       true, false},
      {"a layer's flags", [&] { run->GetStackList()[0]->ModifyFlags(CAnimStack::FlagAdditive, 0); }, true,
       false},
      // The character moving drops its current animation only.
      {"the character's placement",
       [&] { _runner->SetLTM(glm::translate(Mat4f(1.f), Vec3f(1.f, 0.f, 0.f))); }, false, true},
      // A new controller drops every entry; the next query sizes the frame to the new count.
      {"a new controller", [&] { Make<CJoint>("Foot", _knee); }, true, true},
  };
  for (const Change& change : changes) {
    queryBoth();
    change.apply();
    Finalize(change.name);
    EXPECT_EQ(computed(run, 5), !change.runDropped) << change.name;
    EXPECT_EQ(computed(walk, 5), !change.walkDropped) << change.name;
  }
  queryBoth();
  EXPECT_EQ(cache->FindEntry(run)->frames[5].transforms.size(), _runner->GetControllers().GetCount());
  EXPECT_NEAR(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, walk, 5)).x, 1.f + 1.5f, 1e-3f);
}

TEST_F(AnimCacheManagerTest, AKeyEditAfterTheCharacterChangedShowsInFramesAskedInOrder) {
  // Frames asked in order are computed in batches from the layers' bound tracks and keys; a change
  // of the character alone drops the frames but not those bindings, which a later key edit must
  // still renew, on the key's own frame as between keys.
  CAnimation* run = NewAnimation("Run", _runner, {{{_hip, 10.f}, {_knee, 4.f}}, {{_knee, -2.f}}});
  _runner->SetCurrentAnim(run);
  Finalize("Current");
  CAnimCacheManager* cache = CAnimCacheManager::Get(_runner);
  const auto expectFramesMatchTheMix = [&](const char* when) {
    for (int frame = 0; frame <= 14; ++frame) {
      for (CJoint* joint : {_hip, _knee}) {
        const Vec3f cached = TranslationOf(*cache->GetOrUpdateCachedMixedGTT(joint, run, frame));
        const Vec3f mixed = TranslationOf(joint->GetAnimGTT(run, frame));
        EXPECT_NEAR(cached.x, mixed.x, 1e-4f)
            << when << ", frame " << frame << ", " << (joint == _hip ? "hip" : "knee");
      }
    }
  };
  expectFramesMatchTheMix("first fill");
  CAnimCacheManager::NotifyCharacterChanged(_runner);
  expectFramesMatchTheMix("after the character changed");
  CAnimCacheManager::NotifyCharacterChanged(_runner);
  TrackOf(_hip, run)->SetValue(1, TrackTypeMRS::TranslateX, 30.f);
  TrackIn(run->GetStackList()[1], _knee)->SetValue(1, TrackTypeMRS::TranslateX, 6.f);
  Finalize("Keys");
  expectFramesMatchTheMix("after the key edits");
  EXPECT_NEAR(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, run, 10)).x,
              TranslationOf(_hip->GetAnimGTT(run, 10)).x, 1e-4f);
  EXPECT_GT(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, run, 10)).x, 20.f);
}

TEST_F(AnimCacheManagerTest, SpacesInAnotherCharacterFollowItsCurrentAnimationOrTheParent) {
  // The carrier's prop moves 20 along x in its current animation; the runner's hip is switched to
  // the prop by Run, and not by Walk; the hip's own keys do not move it.
  CCharacter* carrier = NewCharacter("Carrier");
  CJoint* prop = Make<CJoint>("Prop", carrier);
  Finalize("Carrier");
  CAnimation* carry = NewAnimation("Carry", carrier, {{{prop, 20.f}}});
  carrier->SetCurrentAnim(carry);
  CAnimation* run = NewAnimation("Run", _runner, {{{_hip, 0.f}}});
  CAnimation* walk = NewAnimation("Walk", _runner, {{{_hip, 0.f}}});
  // Both keys in the prop's space: the hip sits on the prop.
  for (uint32_t key : {0u, 1u}) {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(TrackOf(_hip, run), CAnimTrackBase::__KeyList);
    keys.MarkElement(key);
    TrackOf(_hip, run)->GetKeyMRS(key)->SetSpace(prop);
  }
  _runner->SetCurrentAnim(run);
  Finalize("Switch");

  CAnimCacheManager* cache = CAnimCacheManager::Get(_runner);
  // Kind 0: the hip follows the prop as the carrier's current animation places it, also when
  // another animation of the runner is cached (the runner's current animation decides spaces).
  EXPECT_NEAR(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, run, 5)).x, 10.f, 1e-3f);
  EXPECT_NEAR(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_knee, run, 5)).x, 10.f, 1e-3f);
  EXPECT_NEAR(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, walk, 5)).x, 10.f, 1e-3f);

  // Kind 1: the cached animation decides the runner's spaces, and a space in another character
  // gives way to the parent.
  cache->ModifyCacheType(1);
  EXPECT_EQ(cache->GetCacheType(), 1u);
  EXPECT_FALSE(cache->FindEntry(run)->frames[5].computed);
  EXPECT_NEAR(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, walk, 5)).x, 0.f, 1e-3f);
  EXPECT_NEAR(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, run, 5)).x, 0.f, 1e-3f);
  cache->ModifyCacheType(0);
  EXPECT_NEAR(TranslationOf(*cache->GetOrUpdateCachedMixedGTT(_hip, run, 5)).x, 10.f, 1e-3f);
}

TEST_F(AnimCacheManagerTest, ExtremeKeyTimesAllocateNoFrameElements) {
  struct Case {
    const char* name;
    std::vector<int32_t> times;
    int64_t frames;
  };
  const Case cases[] = {
      {"over a million frames", {0, 2000000, 2000010}, 0},
      {"extreme times", {INT32_MIN, INT32_MAX - 1, INT32_MAX}, 0},
      {"a single entry", {7}, 1},
  };
  CAnimCacheManager* cache = CAnimCacheManager::Get(_runner);
  for (const Case& c : cases) {
    CAnimation* animation = NewAnimation(c.name, _runner, {{}}, c.times);
    cache->GetOrUpdateCachedMixedGTT(_hip, animation, 3);
    EXPECT_EQ(static_cast<int64_t>(cache->FindEntry(animation)->frames.size()), c.frames) << c.name;
    // Every frame is served, through the spare when the range keeps no element.
    EXPECT_TRUE(cache->GetOrUpdateCachedMixedGTT(_hip, animation, 12345) != nullptr) << c.name;
  }
  // An animation without layers has an empty range.
  CAnimation* empty = Make<CAnimation>("Empty", _runner->GetAnimDummy());
  Finalize("Empty");
  cache->GetOrUpdateCachedMixedGTT(_hip, empty, 0);
  EXPECT_GT(cache->FindEntry(empty)->firstFrame, cache->FindEntry(empty)->lastFrame);
  EXPECT_TRUE(cache->FindEntry(empty)->frames.empty());
}

}  // namespace
