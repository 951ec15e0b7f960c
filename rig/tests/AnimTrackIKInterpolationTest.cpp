// The IK track's per-frame values: the chain solved at every frame of its locked intervals, the pole
// angle with its tangents, the controller key that puts the controller at a wanted place, and the
// bake of the angles.

#include "rig/tests/IKRigFixture.h"

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using rigtest::IKRigFixture;

constexpr float kRadToDeg = 57.29578f;

class AnimTrackIKInterpolationTest : public IKRigFixture {
 protected:
  // Character-space positions of the chain's objects from one string cache entry.
  std::vector<Vec3f> Positions(const std::vector<CMRSKey>& entry, CAnimStack* stack) {
    std::vector<Vec3f> positions;
    Transform running;
    const std::vector<CObject3D*> chain = Chain();
    for (size_t i = 0; i < chain.size() && i < entry.size(); ++i) {
      CMRSKey local;
      local.Compose(chain[i]->GetUsefulLTKFromStack(chain[i]->DeduceBindOrRefPoseFromStack(stack)), entry[i]);
      Transform next;
      chain[i]->ComputeGTTfromGTTs_LTK(next, running, local);
      running = next;
      positions.push_back(Vec3f(running.matrix[3]));
    }
    return positions;
  }
  static void Clean(CAnimTrackIK_VK* track) {
    bool cleaned = false;
    track->CleanInterpolateCache(cleaned);
  }
  static bool Finite(const std::vector<CMRSKey>& keys) {
    for (const CMRSKey& key : keys) {
      std::vector<float> values;
      key.ConvertToChannelValues(values);
      for (float v : values)
        if (!std::isfinite(v)) return false;
    }
    return true;
  }
};

TEST_F(AnimTrackIKInterpolationTest, LockedIntervalsAreSolvedAtEveryFrameAfterTheirFirstKey) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  // The controller moves from the hand (3, 7, 0) at key 0 to (1.5, 8, 0.5) at key 1.
  track->GetKeyIK(1)->SetMRS(CMRSKey(Vec3f(-1.5f, 1.f, 0.5f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  Finalize("Keys");
  struct Case {
    const char* name;
    std::vector<bool> locks;
    bool filled;
  };
  const Case cases[] = {{"keys 0 and 1 locked", {true, true, false}, true},
                        {"all unlocked", {false, false, false}, false},
                        {"key 0 alone locked", {true, false, false}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t k = 0; k < 3; ++k) track->GetKeyIK(k)->Flags = c.locks[k] ? CKeyIK::FlagLocked : 0u;
    Clean(track);
    const CAnimTrackIK_VK::StringCache* cache = track->GetInterpolationCacheString(11);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->size(), 11u);
    // Frame 0 is key 0's own: the joints keep their keys there.
    EXPECT_TRUE((*cache)[0].empty());
    for (size_t f = 1; f <= 10; ++f) {
      SCOPED_TRACE(f);
      ASSERT_EQ((*cache)[f].size(), c.filled ? 3u : 0u);
      if (!c.filled) continue;
      const std::vector<Vec3f> positions = Positions((*cache)[f], stack);
      const Vec3f goal(_ik->GetPartiallyMixedCTT(stack, static_cast<int>(f)).matrix[3]);
      EXPECT_LT(glm::distance(positions[2], goal), 1e-3f);
      EXPECT_NEAR(glm::distance(positions[0], positions[1]), 3.f, 1e-3f);
      EXPECT_NEAR(glm::distance(positions[1], positions[2]), 3.f, 1e-3f);
    }
  }
}

TEST_F(AnimTrackIKInterpolationTest, ACacheAskedForAnotherFrameCountIsRebuiltAndHoldsTheLastKeyPastIt) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  track->GetKeyIK(1)->SetMRS(CMRSKey(Vec3f(-1.f, 1.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  for (uint32_t k = 0; k < 2; ++k) track->GetKeyIK(k)->Flags = CKeyIK::FlagLocked;
  Finalize("Keys");
  ASSERT_EQ(track->GetInterpolationCacheString(11)->size(), 11u);
  // A longer reader: the frames past the layer's last key hold that key's solution.
  std::vector<CMRSKey> frames(21);
  track->ComputeStringOverride(1, frames);
  const CAnimTrackIK_VK::StringCache* cache = track->GetInterpolationCacheString(21);
  ASSERT_EQ(cache->size(), 21u);
  for (size_t f = 11; f < 21; ++f) {
    SCOPED_TRACE(f);
    ASSERT_EQ((*cache)[f].size(), 3u);
    EXPECT_TRUE(Finite((*cache)[f]));
    const std::vector<Vec3f> held = Positions((*cache)[f], stack);
    const std::vector<Vec3f> last = Positions((*cache)[10], stack);
    for (size_t i = 0; i < 3; ++i) EXPECT_LT(glm::distance(held[i], last[i]), 1e-4f) << i;
    EXPECT_TRUE(CMRSKey::IsEqual(frames[f], (*cache)[f][1]));
  }
  // And a shorter one again.
  std::vector<CMRSKey> shorter(11);
  track->ComputeStringOverride(1, shorter);
  EXPECT_EQ(track->GetInterpolationCacheString(11)->size(), 11u);
  EXPECT_TRUE(CMRSKey::IsEqual(shorter[5], (*track->GetInterpolationCacheString(11))[5][1]));
}

TEST_F(AnimTrackIKInterpolationTest, AStepKeyHoldsItsChainReferenceThroughTheInterval) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  // At key 1 the arm is turned a quarter turn about the shoulder-to-hand line: the hand stays where
  // the controller is, the elbow leaves the arm's plane.
  const Vec3f axis = glm::normalize(Vec3f(3.f, -3.f, 0.f));
  TrackIn(stack, _shoulder)
      ->GetKeyMRS(1)
      ->SetMRS(CMRSKey(Vec3f(0.f), glm::angleAxis(1.5707964f, axis), Vec3f(1.f)));
  for (uint32_t k = 0; k < 2; ++k) track->GetKeyIK(k)->Flags = CKeyIK::FlagLocked;
  Finalize("Keys");
  const Vec3f rigElbow(3.f, 10.f, 0.f);
  for (bool step : {true, false}) {
    SCOPED_TRACE(step ? "step" : "spline");
    track->SetTangentOutType(0, 0, step ? 5u : 0u);
    Finalize("Tangent");
    Clean(track);
    const CAnimTrackIK_VK::StringCache* cache = track->GetInterpolationCacheString(11);
    ASSERT_EQ((*cache)[5].size(), 3u);
    const std::vector<Vec3f> positions = Positions((*cache)[5], stack);
    EXPECT_LT(glm::distance(positions[2], Vec3f(3.f, 7.f, 0.f)), 1e-3f);
    if (step)
      EXPECT_LT(glm::distance(positions[1], rigElbow), 1e-3f);
    else
      EXPECT_GT(glm::distance(positions[1], rigElbow), 1.f);
  }
}

TEST_F(AnimTrackIKInterpolationTest, PoleAngleTangentsFollowTheirTypes) {
  CAnimStack* stack = NewArmLayer({0, 10, 20, 30});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  Finalize("Layer");
  struct Case {
    const char* name;
    unsigned type;
    float first;  // key 0's angle; keys 1 and 2 hold 1 and 3
    float in;
    float out;
  };
  const Case cases[] = {
      {"linear", 1, 0.f, 1.f, 2.f},
      {"spline", 0, 0.f, 1.5f, 1.5f},
      {"clamped", 3, 0.f, 1.5f, 1.5f},
      {"clamped, previous key within 0.1", 3, 0.95f, 0.f, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    track->SetAngleValue(9, 0, c.first);
    track->SetAngleValue(9, 1, 1.f);
    track->SetAngleValue(9, 2, 3.f);
    track->SetTangentInType(1, 9, c.type);
    track->SetTangentOutType(1, 9, c.type);
    Finalize("Tangents");
    std::vector<float> in;
    std::vector<float> out;
    track->ConvertTangentKeyToChannelValues(1, true, in);
    track->ConvertTangentKeyToChannelValues(1, false, out);
    ASSERT_EQ(in.size(), 10u);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_NEAR(in[9] / kRadToDeg, c.in, 1e-5f);
    EXPECT_NEAR(out[9] / kRadToDeg, c.out, 1e-5f);
  }
}

TEST_F(AnimTrackIKInterpolationTest, TheAngleCacheHoldsAStepKeyAndATwoEntryLayersKey) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  track->SetAngleValue(9, 0, 0.25f);
  track->SetAngleValue(9, 1, 1.f);
  track->SetTangentOutType(0, 0, 5);
  Finalize("Step");
  const std::vector<float>* cache = track->GetInterpolationCacheAngle(9);
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(cache->size(), 11u);
  for (size_t f = 0; f < 10; ++f) EXPECT_EQ((*cache)[f], 0.25f) << f;
  EXPECT_EQ(track->GetInterpolationCacheAngle(10), nullptr);
  EXPECT_EQ(track->GetInterpolAngle(3, 9), 0.25f);
  EXPECT_EQ(track->GetInterpolAngle(3, 2), 0.f);

  CAnimStack* two = NewArmLayer({0, 10});
  CAnimTrackIK_VK* short_ = IKTrack(two);
  ASSERT_NE(short_, nullptr);
  short_->SetAngleValue(9, 0, 0.6f);
  Finalize("Two entries");
  const std::vector<float>* single = short_->GetInterpolationCacheAngle(9);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(*single, std::vector<float>{0.6f});
}

TEST_F(AnimTrackIKInterpolationTest, AnAngleCacheIsRebuiltWhenTheLayerChangesItsLength) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  track->SetAngleValue(9, 0, 1.f);
  track->SetAngleValue(9, 1, 1.f);
  Finalize("Angles");
  ASSERT_EQ(track->GetInterpolationCacheAngle(9)->size(), 11u);
  // Looping, the layer's frames run to the closing entry.
  stack->ModifyFlags(CAnimStack::FlagLoop, 0);
  Finalize("Loop");
  const std::vector<float>* cache = track->GetInterpolationCacheAngle(9);
  ASSERT_EQ(cache->size(), 21u);
  EXPECT_FLOAT_EQ(_ik->GetInterpolValueAngle(9, stack, 25), (*cache)[5]);
}

TEST_F(AnimTrackIKInterpolationTest, ResolvingAWantedPlaceBetweenKeysEditsTheLowerKey) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  for (uint32_t k = 0; k < 3; ++k) {
    track->GetKeyIK(k)->Flags = CKeyIK::FlagLocked;
    track->GetKeyIK(k)->SetRefArrayDefaultValues();
  }
  Finalize("Keys");
  const CMRSKey keyOneBefore = track->GetKeyIK(1)->GetMRS();
  const Vec3f wanted(2.f, 8.f, 1.f);
  Mat4f gtt(1.f);
  gtt[3] = Vec4f(wanted, 1.f);
  const CMRSKey result = track->ResolveStackMRS(CMRSKey(), Transform(gtt, Vec3f(1.f)), 5);
  Finalize("Resolve");
  EXPECT_TRUE(CMRSKey::IsEqual(track->GetKeyIK(0)->GetMRS(), result));
  EXPECT_TRUE(CMRSKey::IsEqual(track->GetKeyIK(1)->GetMRS(), keyOneBefore));
  // The controller's key at key 0 puts it where the solved chain's end is: at the wanted place.
  EXPECT_LT(glm::distance(Vec3f(_ik->GetStackCTT(stack, 0).matrix[3]), wanted), 1e-3f);

  // A layer keying the hand alone: the shoulder and the elbow stay as they are and the controller
  // goes where the hand can go from there.
  auto* other = Make<CAnimation>("Wave", _character->GetAnimDummy());
  CAnimStack* handOnly = NewKeyedLayer(other, {0, 10, 20}, {_hand});
  _ik->CreateTrack(handOnly);
  handOnly->CleanTrackList();
  Finalize("Other");
  CAnimTrackIK_VK* partial = IKTrack(handOnly);
  ASSERT_NE(partial, nullptr);
  const CMRSKey partialResult = partial->ResolveStackMRS(CMRSKey(), Transform(gtt, Vec3f(1.f)), 15);
  Finalize("Resolve partial");
  EXPECT_TRUE(CMRSKey::IsEqual(partial->GetKeyIK(1)->GetMRS(), partialResult));
  EXPECT_TRUE(Finite({partialResult}));
}

TEST_F(AnimTrackIKInterpolationTest, BakedKeysTakeThePoleAnglesTheAngleCacheHeld) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  track->SetAngleValue(9, 0, 0.2f);
  track->SetAngleValue(9, 1, 1.f);
  Finalize("Angles");
  std::vector<float> before;
  for (int f = 0; f < 12; ++f) before.push_back(_ik->GetInterpolValueAngle(9, stack, f));
  ASSERT_GT(before[5], 0.2f);
  ASSERT_LT(before[5], 1.f);
  stack->Bake();
  Finalize("Bake");
  ASSERT_EQ(stack->GetTimeArraySize(), 12u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(track->GetKeyIK(i)->PoleAngle, before[i]) << i;
}

TEST_F(AnimTrackIKInterpolationTest, BakedJointKeysPlaceTheChainAsTheControllerDroveIt) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  // The controller moves from the hand (3, 7, 0) at key 0 to (1.5, 8, 0.5) at key 1, both locked.
  track->GetKeyIK(1)->SetMRS(CMRSKey(Vec3f(-1.5f, 1.f, 0.5f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  for (uint32_t k = 0; k < 3; ++k) {
    track->GetKeyIK(k)->Flags = CKeyIK::FlagLocked;
    track->GetKeyIK(k)->SetRefArrayDefaultValues();
  }
  // Every key taken as changed: the next update solves the locked keys.
  track->AddUpdateRequests(0x04);
  track->InvalidateMember(CAnimTrackBase::__KeyList);
  Finalize("Keys");
  track->DoUpdateMemberValue(CAnimTrackBase::__KeyList);
  Finalize("Solve");
  const std::vector<CObject3D*> chain = Chain();
  std::vector<std::vector<Vec3f>> before;
  for (int f = 0; f < 12; ++f) {
    std::vector<Vec3f>& positions = before.emplace_back();
    for (CObject3D* object : chain) positions.push_back(Vec3f(object->GetAnimCTT(_animation, f).matrix[3]));
  }
  // Between the keys the hand follows the controller.
  ASSERT_LT(glm::distance(before[5][2], Vec3f(_ik->GetPartiallyMixedCTT(stack, 5).matrix[3])), 1e-3f);
  stack->Bake();
  Finalize("Bake");
  ASSERT_EQ(stack->GetTimeArraySize(), 12u);
  const float length = 6.f;
  for (int f = 0; f < 12; ++f) {
    SCOPED_TRACE(f);
    for (size_t i = 0; i < chain.size(); ++i)
      EXPECT_LT(glm::distance(Vec3f(chain[i]->GetAnimCTT(_animation, f).matrix[3]), before[f][i]),
                1e-4f * length)
          << i;
  }
}

}  // namespace
