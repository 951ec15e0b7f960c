// The IK track's per-frame values: the chain solved at every frame of its locked intervals, the pole
// angle with its tangents, the controller key that puts the controller at a wanted place, and the
// bake of the angles.

#include "animation/AnimTrackElementsAccessor.h"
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
  // The controller moves from the hand (3, 7, 0) at key 1 to (1.5, 8, 0.5), every key locked,
  // written as an edit writes them: the edit's end solves the locked keys.
  {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
    for (uint32_t k = 0; k < 3; ++k) {
      keys.MarkElement(k);
      track->GetKeyIK(k)->Flags = CKeyIK::FlagLocked;
      track->GetKeyIK(k)->SetRefArrayDefaultValues();
    }
    track->GetKeyIK(1)->SetMRS(CMRSKey(Vec3f(-1.5f, 1.f, 0.5f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  }
  Finalize("Keys");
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
