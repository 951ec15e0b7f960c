// The IK track's keys: which intervals and frames its locks hold, how pastes, channel edits and
// resets change the keys, and the requests it leaves for the controller's next update.

#include "animeditors/ObjectKeyDataElementIK.h"
#include "app/preferences/TransformPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "rig/TangentInfoListIK.h"
#include "rig/tests/IKRigFixture.h"

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using rigtest::IKRigFixture;

class AnimTrackIKTest : public IKRigFixture {
 protected:
  // `locks`: one character per key, '1' locked.
  static void SetLocks(CAnimTrackIK_VK* track, const std::string& locks) {
    for (uint32_t i = 0; i < locks.size(); ++i)
      track->GetKeyIK(i)->Flags = locks[i] == '1' ? CKeyIK::FlagLocked : 0u;
  }
};

TEST_F(AnimTrackIKTest, LocksHoldIntervalsWhoseBothKeysAreLockedAndTheFramesBetween) {
  // Keys A, B, C, D at 0, 10, 20, 30 and the closing entry E at 40.
  CAnimStack* stack = NewArmLayer({0, 10, 20, 30, 40});
  Finalize("Layer");
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  struct Case {
    const char* name;
    const char* locks;  // A, B, C, D, E
    bool loop;
    int frame;
    bool locked;
  };
  const Case cases[] = {
      {"A and B: between them", "11000", false, 5, true},
      {"A and B: B to C is not", "11000", false, 15, false},
      {"A and B: before the first key takes A to B", "11000", false, -5, true},
      {"A alone: between A and B", "10000", false, 5, false},
      {"A alone: on A", "10000", false, 0, true},
      {"B alone: on B itself", "01000", false, 10, true},
      {"D and A: D to E takes A as its end", "10010", false, 35, true},
      {"D and E without A", "00011", false, 35, false},
      {"looping, last key and key 0", "10010", true, 35, true},
      {"looping, last key alone", "00011", true, 35, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLocks(track, c.locks);
    stack->ModifyFlags(c.loop ? CAnimStack::FlagLoop : 0u, c.loop ? 0u : CAnimStack::FlagLoop);
    EXPECT_EQ(track->IsLockedAtFrame(c.frame), c.locked);
  }
  // The interval rule by key: the interval from the closing entry on is that entry's own lock.
  SetLocks(track, "11010");
  EXPECT_TRUE(track->OverrideInterpolate(0));
  EXPECT_FALSE(track->OverrideInterpolate(1));
  EXPECT_FALSE(track->OverrideInterpolate(2));
  EXPECT_TRUE(track->OverrideInterpolate(3));
  EXPECT_FALSE(track->OverrideInterpolate(4));
  EXPECT_FALSE(track->IsLockedKey(7));
}

TEST_F(AnimTrackIKTest, ANewTrackHasThePoleChannelWithClampedAngleTangents) {
  CAnimStack* stack = NewArmLayer({0, 10, 20}, false, false);
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  // Translation, rotation and the pole angle; the controller asks its next update to re-place keys,
  // which the end of the edit serves: every key puts the controller on the hand.
  EXPECT_EQ(track->GetChannelMask(), 0x23Fu);
  EXPECT_EQ(track->GetUpdateRequests() & 0x20u, 0x20u);
  Finalize("Layer");
  EXPECT_EQ(track->GetUpdateRequests(), 0u);
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_LT(glm::distance(Vec3f(_ik->GetStackCTT(stack, k).matrix[3]), Vec3f(3.f, 7.f, 0.f)), 1e-5f) << k;
  for (uint32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const CTangentInfoListBase* list = track->GetTangentInfoList(k);
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->GetChannelCount(), 10u);
    // The pole angle Clamped in and out; the nine move/rotate/scale channels the controller's IK type.
    EXPECT_EQ(list->TangentInfoChannels[9].TangentMode & 0xFFu, 0x33u);
    EXPECT_EQ(list->TangentInfoChannels[0].TangentMode & 0xFFu, 0x44u);
    EXPECT_EQ(track->GetKeyIK(k)->GetTargetControllerIK(), _ik);
    EXPECT_EQ(dynamic_cast<CKeyIK*>(track->GetTInKey(k))->GetTargetControllerIK(), _ik);
  }
  std::set<unsigned> channels;
  track->GetChannelIndicesFromChannelFlag(channels, true, 0x1FFF);
  EXPECT_EQ(channels, (std::set<unsigned>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  channels.clear();
  track->GetChannelIndicesFromChannelFlag(channels, true, TrackTypeIK_RF::AllTracksAngle);
  EXPECT_EQ(channels, (std::set<unsigned>{9}));
  EXPECT_EQ(track->GetChannelGroupIndex(9), 3u);
  // The mixer's global-IK notice asks for every key to be taken as changed.
  track->OnMixerModification();
  EXPECT_EQ(track->GetUpdateRequests() & 0x04u, 0x04u);
}

TEST_F(AnimTrackIKTest, ThePoleChannelIsEditedInDegreesAndStoredInRadians) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  Finalize("Layer");
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  std::vector<float> values;
  track->ConvertKeyToChannelValues(1, values);
  ASSERT_EQ(values.size(), 10u);
  values[0] = 0.5f;
  values[9] = 90.f;
  track->BuildKeyFromChannelValues(1, values);
  Finalize("Edit");
  EXPECT_NEAR(track->GetKeyIK(1)->PoleAngle, 1.5707963f, 1e-6f);
  EXPECT_NEAR(track->GetKeyIK(1)->GetMRS().translationX, 0.5f, 1e-6f);
  values.clear();
  track->ConvertKeyToChannelValues(1, values);
  ASSERT_EQ(values.size(), 10u);
  EXPECT_NEAR(values[9], 90.f, 1e-4f);
  std::vector<float> angles;
  track->GetAnglesValues(1, angles);
  EXPECT_EQ(angles, std::vector<float>{track->GetKeyIK(1)->PoleAngle});
}

TEST_F(AnimTrackIKTest, APasteCarriesTheLockByThePreferenceAndMarksTheKeyForTheUpdate) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  Finalize("Layer");
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  CTransformPreferences* preferences = CTransformPreferences::Find();
  ASSERT_NE(preferences, nullptr);
  CDataObject* preferencesRoot = preferences->GetParent();
  struct Case {
    const char* name;
    bool elementLocked;
    bool keyLockedBefore;
    int preference;  // 1 on, 0 off, -1 no transform node
    unsigned mask;
    bool locked;
    float refPole;  // the key's "RefPoleAngle" after the paste
    uint32_t request;
  };
  // The key holds pole 0.2 and reference pole 0.1 before each paste; the element carries 0.7.
  const Case cases[] = {
      {"locked element", true, false, 1, 0x201, true, 0.7f, 0x100},
      {"unlocked element clears the lock", false, true, 1, 0x201, false, 0.1f, 0x100},
      {"locked element, preference off", true, false, 0, 0x201, false, 0.7f, 0x100},
      {"unlocked element, preference off", false, true, 0, 0x201, true, 0.1f, 0x100},
      {"no transform preferences", true, false, -1, 0x201, false, 0.7f, 0x100},
      {"pole angle alone", true, false, 1, 0x200, true, 0.7f, 0x20},
  };
  ObjectKeyDataElementIK element;
  element.value = CMRSKey(Vec3f(1.f, 2.f, 3.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
  element.poleAngle = 0.7f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKeyIK* key = track->GetKeyIK(1);
    key->Flags = c.keyLockedBefore ? CKeyIK::FlagLocked : 0u;
    key->PoleAngle = 0.2f;
    key->RefPoleAngle = 0.1f;
    const CMRSKey before(Vec3f(-0.5f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
    key->SetMRS(before);
    track->ClearKeyUpdateRequests(track->GetKeyCount());
    element.flag = c.elementLocked ? 1 : 0;
    if (c.preference >= 0)
      SetMemberValue(preferences, CTransformPreferences::__CopyPasteIKColor, c.preference == 1);
    else
      preferences->SetParent(nullptr);
    track->PasteClipboardKey(1, &element, c.mask, 1);
    if (c.preference < 0) {
      preferences->SetParent(preferencesRoot);
      ASSERT_EQ(CTransformPreferences::Find(), preferences);
    }
    EXPECT_EQ(key->IsLocked(), c.locked);
    EXPECT_FLOAT_EQ(key->PoleAngle, 0.7f);
    EXPECT_FLOAT_EQ(key->RefPoleAngle, c.refPole);
    EXPECT_EQ(track->GetKeyUpdateRequest(1), c.request);
    EXPECT_EQ(track->GetKeyUpdateRequest(0), 0u);
    // A paste with move/rotate/scale channels writes them; the pole angle alone leaves the value.
    const float x = c.mask & 0x1FF ? 1.f - _ik->GetUsefulLTK().translationX : before.translationX;
    EXPECT_NEAR(key->GetMRS().translationX, x, 1e-5f);
    // The key's records are taken from the chain when it has none.
    EXPECT_EQ(key->RefArray.size(), 3u);
  }
  SetMemberValue(preferences, CTransformPreferences::__CopyPasteIKColor, true);
}

TEST_F(AnimTrackIKTest, ResettingSelectedKeysClearsTheirLockAnglesAndChainKeys) {
  CAnimStack* stack = NewArmLayer({0, 10, 20, 30});
  Finalize("Layer");
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  const CMRSKey bent(Vec3f(0.f), glm::angleAxis(0.5f, Vec3f(0.f, 0.f, 1.f)), Vec3f(1.f));
  for (uint32_t k = 0; k < 3; ++k) {
    CKeyIK* key = track->GetKeyIK(k);
    key->Flags = CKeyIK::FlagLocked | CKeyIK::FlagKeepEndRotation;
    key->PoleAngle = 0.4f;
    key->RefPoleAngle = 0.3f;
    TrackIn(stack, _elbow)->GetKeyMRS(k)->SetMRS(bent);
  }
  Finalize("Keys");
  track->ClearKeyUpdateRequests(track->GetKeyCount());
  EXPECT_TRUE(track->ResetChannel(0, track, 0, {0, 1, 0, 0}));
  // The reset key asks the edit's end to put the controller back on the hand.
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(track->GetKeyUpdateRequest(k), k == 1 ? 0x20u : 0u) << k;
  Finalize("Reset");
  for (uint32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const bool reset = k == 1;
    const CKeyIK* key = track->GetKeyIK(k);
    EXPECT_EQ(key->Flags, reset ? 0u : uint32_t(CKeyIK::FlagLocked | CKeyIK::FlagKeepEndRotation));
    EXPECT_EQ(key->PoleAngle, reset ? 0.f : 0.4f);
    EXPECT_EQ(key->RefPoleAngle, reset ? 0.f : 0.3f);
    EXPECT_EQ(track->GetKeyUpdateRequest(k), 0u);
    EXPECT_EQ(CMRSKey::IsEqual(TrackIn(stack, _elbow)->GetKeyMRS(k)->GetMRS(), CMRSKey()), reset);
  }
  EXPECT_LT(glm::distance(Vec3f(_ik->GetStackCTT(stack, 1).matrix[3]), Vec3f(3.f, 7.f, 0.f)), 1e-5f);
}

TEST_F(AnimTrackIKTest, TheSpinnerGreysTheControllerWhenALayerAboveHoldsAChainObject) {
  // The upper layer (first in the list) keys the elbow alone, fully over the arm's layer.
  _animation = Make<CAnimation>("Reach", _character->GetAnimDummy());
  _character->SetCurrentAnim(_animation);
  CAnimStack* upper = NewKeyedLayer(_animation, {0, 10, 20}, {_elbow});
  CAnimStack* lower = NewArmLayer({0, 10, 20});
  Finalize("Layers");
  ASSERT_EQ(_animation->GetStackList().GetAt(0), upper);
  CAnimTrackIK_VK* track = IKTrack(lower);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(TrackIn(lower, _elbow)->Spinner_MustGrayManipulator());
  EXPECT_TRUE(track->Spinner_MustGrayManipulator());
  // Hidden, the upper layer greys nothing.
  upper->ModifyFlags(0, CAnimStack::FlagVisible);
  EXPECT_FALSE(track->Spinner_MustGrayManipulator());

  // A layer of another animation keying the hand alone: the shoulder and the elbow, without a track
  // there, are passed over.
  auto* other = Make<CAnimation>("Wave", _character->GetAnimDummy());
  CAnimStack* handOnly = NewKeyedLayer(other, {0, 10, 20}, {_hand});
  _ik->CreateTrack(handOnly);
  handOnly->CleanTrackList();
  Finalize("Other");
  ASSERT_NE(IKTrack(handOnly), nullptr);
  EXPECT_FALSE(IKTrack(handOnly)->Spinner_MustGrayManipulator());
}

}  // namespace
