// The reverse-foot key and track: the foot angles on channels 10 to 12, whether the sole lies flat,
// the key's reference record of the controller relative to the ball joint, new keys' tangents, the
// clipboard element's copy and paste, the reset, and the per-frame caches of the angles and of the
// shoe locators' keys.

#include "animation/AnimTrackElementsAccessor.h"
#include "animation/TangentInfoListBase.h"
#include "animeditors/ObjectKeyDataElementReverseFoot.h"
#include "objectmodel/AccessorBase.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/tests/ReverseFootTestFixture.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

using rigtest::ReverseFootFixture;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// Exercises the track that the add command puts on a four-key layer, through the same steps an
// editor takes. A test writes key fields through an accessor inside an open step, closes the step
// with Finalize so that dependent values are updated, then reads back keys, update requests,
// cached curves or copied clipboard elements. Everything hangs on the one track that SetUp fetches
// for the fixture's layer, and key k of it stands at frame 10 * k. Where a test checks an update
// request, it reads it before the next Finalize.
class ReverseFootTrackTest : public ReverseFootFixture {
 protected:
  void SetUp() override {
    ReverseFootFixture::SetUp();
    BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
    AddFoot();
    ASSERT_NE(_foot, nullptr);
    // The controller hands out one track per layer as a base type, hence the cast. A failed
    // assertion in SetUp keeps the test body from running, so the tests use the track without
    // checking it again.
    _track = dynamic_cast<CAnimTrackReverseFoot_VK*>(_foot->GetTrack(_stack));
    ASSERT_NE(_track, nullptr);
    ASSERT_EQ(_track->GetKeyCount(), 4u);
  }
  CKeyReverseFoot* Key(uint32_t k) const { return _track->GetKeyReverseFoot(k); }
  // Writes the foot angles (and the lock) of key `k` as an edit does, in an open step.
  void WriteAngles(uint32_t k, float roll, float twist, float bank, bool locked = false) {
    // The element is marked before its fields change, as in the other edits here. The accessor
    // ends with this function, and the caller must still call Finalize before reading anything
    // derived from the angles.
    KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
    keys.MarkElement(k);
    CKeyReverseFoot* key = Key(k);
    key->RollAngle = roll;
    key->TwistAngle = twist;
    key->BankAngle = bank;
    // The lock is written both ways: a call that leaves out `locked` also unlocks a key that an
    // earlier call locked.
    if (locked)
      key->Flags |= CKeyIK::FlagLocked;
    else
      key->Flags &= ~uint32_t(CKeyIK::FlagLocked);
  }
  // Places one key of a plain transform track (a joint's or a shoe locator's) with the same
  // mark-then-write order as WriteAngles; the caller closes the step.
  static void Move(CAnimTrackMRS* track, uint32_t k, const CMRSKey& value) {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(k);
    track->GetKeyMRS(k)->SetMRS(value);
  }
  static void ExpectMatrixNear(const Mat4f& actual, const Mat4f& expected, float tolerance = 1e-4f) {
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << c << "," << r;
  }
  // Composes a stored record back into a matrix, so that records compare by the transform they
  // stand for and not by the sign of their quaternion. The translation has four components; the
  // fourth is dropped here and checked on its own where it matters.
  static Mat4f RecordMatrix(const IKBaseRefInfo& record) {
    return CMRSKey(Vec3f(record.Translation), record.Rotation, record.Scale).Compose();
  }
  // The controller relative to the ball joint in the bind (or build) pose.
  static Mat4f BindOffset(const CObject3D& ball, const CObject3D& controller) {
    Mat4f b(1.f);
    Mat4f c(1.f);
    ball.GetBindPoseOrBuildPoseCTM(b);
    controller.GetBindPoseOrBuildPoseCTM(c);
    // Solves ball * offset = controller for the offset, so multiplying the ball joint's pose by
    // the result gives the controller's pose again.
    return glm::inverse(b) * c;
  }

  CAnimTrackReverseFoot_VK* _track = nullptr;
};

TEST_F(ReverseFootTrackTest, TheFootAnglesAreChannelsTenToTwelve) {
  struct Case {
    unsigned channel;
    bool known;
    float CKeyReverseFoot::*member;  // null for the pole angle and unknown channels
  } const cases[] = {
      {8, false, nullptr},
      {9, true, nullptr},
      {10, true, &CKeyReverseFoot::RollAngle},
      {11, true, &CKeyReverseFoot::TwistAngle},
      {12, true, &CKeyReverseFoot::BankAngle},
      {13, false, nullptr},
  };
  // Each case starts from a new key, so any angle other than the one written must still be 0. That
  // catches a channel that writes into a neighbour's field.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    CKeyReverseFoot key;
    EXPECT_EQ(key.SetAngle(c.channel, 0.5f), c.known);
    // Starts at a value no case writes, so a GetAngle that returns true without filling its output
    // fails the comparison with 0.5.
    float read = -1.f;
    EXPECT_EQ(key.GetAngle(c.channel, read), c.known);
    if (c.known) {
      EXPECT_EQ(read, 0.5f);
    }
    const float expectedPole = c.channel == 9 ? 0.5f : 0.f;
    EXPECT_EQ(key.PoleAngle, expectedPole);
    // For channels 8, 9 and 13 the case's member is null and equals none of the three, so all
    // three angles are expected to stay 0.
    for (float CKeyReverseFoot::*member :
         {&CKeyReverseFoot::RollAngle, &CKeyReverseFoot::TwistAngle, &CKeyReverseFoot::BankAngle})
      EXPECT_EQ(key.*member, member == c.member ? 0.5f : 0.f);
    EXPECT_EQ(key.LocalDrivingRefPoleAngle, 0.f);
  }

  std::set<unsigned> indices;
  _track->GetChannelIndicesFromChannelFlag(indices, true, TrackTypeIK_RF::AllTracksAngle);
  EXPECT_EQ(indices, (std::set<unsigned>{9, 10, 11, 12}));
  indices.clear();
  // With false, the pole angle's channel 9 drops out of the same mask and only the three foot
  // angles remain.
  _track->GetChannelIndicesFromChannelFlag(indices, false, TrackTypeIK_RF::AllTracksAngle);
  EXPECT_EQ(indices, (std::set<unsigned>{10, 11, 12}));
  indices.clear();
  // Passing true does not add channel 9 by itself: the mask has to ask for it. Here it names one
  // translation channel and the bank, which gives 0 and 12 alone.
  _track->GetChannelIndicesFromChannelFlag(indices, true,
                                           TrackTypeMRS::TranslateX | TrackTypeIK_RF::BankAngle);
  EXPECT_EQ(indices, (std::set<unsigned>{0, 12}));
  // 0x1C0 is bits 6, 7 and 8, the channels closed to the user; 0x1FFF below is bits 0 to 12, the
  // full set of 13 channels.
  EXPECT_EQ(_track->UserForbiddenChannelMask(), 0x1C0u);
  EXPECT_EQ(_track->GetChannelMask(), 0x1FFFu);
}

TEST_F(ReverseFootTrackTest, TheSoleIsGluedOnlyWhenRollTwistAndBankAreAllWithinTheEpsilon) {
  struct Case {
    float roll, twist, bank;
    bool glued;
  } const cases[] = {
      {0.f, 0.f, 0.f, true},    {0.f, 0.f, 0.00002f, false}, {0.000009f, -0.000009f, 0.f, true},
      {1e-5f, 0.f, 0.f, false}, {0.f, -1e-5f, 0.f, false},   {0.f, 0.3f, 0.f, false},
      {-0.2f, 0.f, 0.f, false},
  };
  // The bound is exclusive and applies to the absolute value of each angle: 0.000009 and -0.000009
  // still count as flat, while exactly 1e-5 or -1e-5 in a single angle does not.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.roll) + " " + std::to_string(c.twist) + " " + std::to_string(c.bank));
    WriteAngles(1, c.roll, c.twist, c.bank);
    Finalize("Angles");
    EXPECT_EQ(_track->IsSoleGlued(1), c.glued);
  }
  // The track has keys 0 to 3, so index 7 names no key and the answer is false instead of a read
  // past the end.
  EXPECT_FALSE(_track->IsSoleGlued(7));

  // -1 is the current key: none between two keys.
  WriteAngles(1, 0.3f, 0.f, 0.f);
  Finalize("Angles");
  CScene* scene = scenedocument::SceneOf(_character);
  ASSERT_NE(scene, nullptr);
  SetMemberValue(scene, CScene::__InterfaceContextIndex, static_cast<uint8_t>(1));
  for (const auto& [time, glued] :
       std::vector<std::pair<int32_t, bool>>{{0, true}, {5, false}, {10, false}}) {
    SCOPED_TRACE(time);
    // The animation's and the scene's time are set to the same frame, so both agree on the current
    // key. Frame 0 holds key 0 with its angles still at 0, frame 5 has no key, and frame 10 holds
    // key 1, which fails on its roll of 0.3.
    SetMemberValue(_animation, CAnimation::__CurrentTime, time);
    SetMemberValue(scene, CScene::__Time, time);
    EXPECT_EQ(_track->IsSoleGlued(-1), glued);
  }
  Finalize("Time");
}

TEST_F(ReverseFootTrackTest, KeysHoldTheChainRecordsAndTheControllerRelativeToTheBallJoint) {
  // The add command's keys: four chain records and record 4, the controller on the ball joint.
  const CKeyReverseFoot* key = Key(2);
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->RefArray.size(), 5u);
  // The add command's update solved the leg once: within the solver's tolerance.
  ExpectMatrixNear(RecordMatrix(key->RefArray[4]), BindOffset(*_ball, *_foot), 2e-3f);
  EXPECT_EQ(key->RefArray[4].Translation.w, 1.f);

  // Current values fill the chain's records and leave record 4 where the defaults put it.
  CKeyReverseFoot fresh;
  // Record 4 is measured from the controller and its ball joint, so the key needs its target
  // before the records are filled.
  fresh.SetTargetControllerIK(_foot);
  // One value per chain joint from hip to ball. The second has a rotation and the third a scale,
  // so a record that loses either part no longer composes to its input.
  const std::vector<CMRSKey> values = {
      CMRSKey(Vec3f(1.f, 2.f, 3.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)),
      CMRSKey(Vec3f(0.f, -5.f, 0.f), glm::angleAxis(0.3f, Vec3f(1.f, 0.f, 0.f)), Vec3f(1.f)),
      CMRSKey(Vec3f(0.f, -4.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(2.f)),
      CMRSKey(Vec3f(0.f, -1.f, 10.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f))};
  fresh.SetRefArrayCurrentValues(values);
  ASSERT_EQ(fresh.RefArray.size(), 5u);
  for (size_t i = 0; i < values.size(); ++i)
    ExpectMatrixNear(RecordMatrix(fresh.RefArray[i]), values[i].Compose());
  // No solve has touched this key, so the default tolerance of 1e-4 holds here, unlike for the add
  // command's key above.
  ExpectMatrixNear(RecordMatrix(fresh.RefArray[4]), BindOffset(*_ball, *_foot));
  fresh.SetTargetControllerIK(nullptr);
}

TEST_F(ReverseFootTrackTest, TheControllerRecordKeepsTheScaleOfAScaledBallJoint) {
  // A second leg whose ball joint is turned and scaled in its rig pose: the record composes back to
  // the offset instead of carrying the scale in its rotation.
  CCharacter* other = NewCharacter("Scaled");
  CJoint* hip = Joint("hip", other, Vec3f(0.f, 10.f, 0.f));
  CJoint* knee = Joint("knee", hip, Vec3f(0.f, -5.f, 0.f));
  CJoint* ankle = Joint("ankle", knee, Vec3f(0.f, -4.f, 0.f));
  // Applied to a point, this scales by 2, turns by 0.4 about the vertical axis and then
  // translates. The scale is uniform, so the inverse splits exactly into a rotation and a scale.
  const Mat4f ballPose = glm::scale(
      glm::rotate(glm::translate(Mat4f(1.f), Vec3f(0.f, -1.f, 8.f)), 0.4f, Vec3f(0.f, 1.f, 0.f)), Vec3f(2.f));
  CJoint* ball = Joint("ball_R", ankle, ballPose);
  Finalize("Rig");
  CControllerReverseFoot* foot = CActionAddReverseFoot::PublicExecute(hip, ball);
  ASSERT_NE(foot, nullptr);
  Finalize("Add reverse foot");
  CKeyReverseFoot key;
  key.SetTargetControllerIK(foot);
  key.SetRefArrayDefaultValues();
  ASSERT_EQ(key.RefArray.size(), 5u);
  const Mat4f offset = BindOffset(*ball, *foot);
  ExpectMatrixNear(RecordMatrix(key.RefArray[4]), offset);
  // The offset contains the inverse of the ball joint's pose: a joint scaled by 2 gives 1 / 2 =
  // 0.5 on each axis. The unit length checked next shows that none of it ended up in the
  // quaternion.
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(key.RefArray[4].Scale[axis], 0.5f, 1e-5f);
  EXPECT_NEAR(glm::length(key.RefArray[4].Rotation), 1.f, 1e-5f);
  key.SetTargetControllerIK(nullptr);
}

TEST_F(ReverseFootTrackTest, NewKeysTakeTheControllersAngleTangentTypeOnTheFourAngleChannels) {
  for (uint32_t k = 0; k < _track->GetKeyCount(); ++k) {
    SCOPED_TRACE(k);
    const CTangentInfoListBase* list = _track->GetTangentInfoList(k);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(dynamic_cast<const CTangentInfoListReverseFoot*>(list), nullptr);
    ASSERT_EQ(list->GetChannelCount(), 13u);
    // Only the low byte of the mode is compared; higher bits may differ without failing the test.
    // Channels 9 to 12 are the pole angle and the three foot angles.
    for (unsigned channel = 9; channel <= 12; ++channel)
      EXPECT_EQ(list->TangentInfoChannels[channel].TangentMode & 0xFFu, 0x33u) << channel;
    EXPECT_EQ(Key(k)->RefArray.size(), 5u);
    EXPECT_EQ(Key(k)->GetTargetControllerIK(), _foot);
  }
}

TEST_F(ReverseFootTrackTest, APasteWritesTheAngleChannelsOfItsMaskAndAsksTheControllerForWhatItLacks) {
  ObjectKeyDataElementReverseFoot element;
  element.value = CMRSKey(Vec3f(1.f, 0.5f, -2.f), glm::angleAxis(0.2f, Vec3f(0.f, 1.f, 0.f)), Vec3f(1.f));
  element.poleAngle = 0.4f;
  element.rollAngle = 0.1f;
  element.twistAngle = 0.2f;
  element.bankAngle = 0.3f;
  element.flag = 1;
  // Mask bits are channel numbers: 0x800 is bit 11, the twist alone, 0x1FFF is bits 0 to 12, and
  // 0x1E00 is bits 9 to 12. The expected request is 0x100 when the element brings the transform
  // too, and 0x50 when the controller has to supply it.
  struct Case {
    const char* name;
    const ObjectKeyDataElementReverseFoot* element;
    unsigned mask;
    float pole, roll, twist, bank;
    uint32_t request;
    bool valuePasted;
    bool locked;
  } const cases[] = {
      {"twist alone", &element, 0x800, 0.f, 0.f, 0.2f, 0.f, 0x50, false, true},
      {"every channel", &element, 0x1FFF, 0.4f, 0.1f, 0.2f, 0.3f, 0x100, true, true},
      {"no element", nullptr, 0x1E00, 0.f, 0.f, 0.f, 0.f, 0x50, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
      keys.MarkElement(1);
      CKeyReverseFoot* key = Key(1);
      // Every case starts with zero angles and the lock set. An angle outside the mask must
      // therefore read 0 afterwards, and the unlocked result of the case without an element can
      // only come from the paste.
      key->PoleAngle = key->RollAngle = key->TwistAngle = key->BankAngle = 0.f;
      key->Flags = CKeyIK::FlagLocked;
    }
    Finalize("Clear");
    // Taken anew in each case, because the paste of every channel moves the key and the next case
    // must compare with the moved value.
    const CMRSKey before = Key(1)->CKeyMRS::GetMRS();
    _track->PasteObjectKeyDataElementBase(1, c.element, c.mask, true);
    // Read while the step is still open, before Finalize lets the update act on the request.
    EXPECT_EQ(_track->GetKeyUpdateRequest(1), c.request);
    const CKeyReverseFoot* key = Key(1);
    EXPECT_FLOAT_EQ(key->PoleAngle, c.pole);
    EXPECT_FLOAT_EQ(key->RollAngle, c.roll);
    EXPECT_FLOAT_EQ(key->TwistAngle, c.twist);
    EXPECT_FLOAT_EQ(key->BankAngle, c.bank);
    EXPECT_EQ(key->IsLocked(), c.locked);
    // Pasting a locked key also makes its pole angle the new reference, so the two must match
    // exactly.
    if (c.locked) {
      EXPECT_EQ(key->RefPoleAngle, key->PoleAngle);
    }
    // The transform must change when the mask covers it and stay as it was when only angle
    // channels are pasted.
    EXPECT_EQ(CMRSKey::IsEqual(key->CKeyMRS::GetMRS(), before), !c.valuePasted);
    Finalize("Paste");
  }
}

TEST_F(ReverseFootTrackTest, ACopyCarriesTheInterpolatedAnglesAndTheLockAtTheFrame) {
  WriteAngles(1, 0.4f, -0.2f, 0.1f, true);
  WriteAngles(2, 0.2f, 0.f, 0.f, true);
  {
    KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
    keys.MarkElement(1);
    Key(1)->PoleAngle = 0.25f;
  }
  Finalize("Keys");
  struct Case {
    int frame;
    float pole, roll, twist, bank;
    uint8_t flag;
  } const cases[] = {{10, 0.25f, 0.4f, -0.2f, 0.1f, 1}, {20, 0.f, 0.2f, 0.f, 0.f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    ObjectKeyDataElementBase* copied = nullptr;
    bool created = false;
    _track->CopyObjectKeyDataElementBase(c.frame, copied, created);
    // The copy allocates the element and leaves it to the caller to delete, so it is owned before
    // an assertion can leave the test.
    std::unique_ptr<ObjectKeyDataElementBase> owner(copied);
    ASSERT_TRUE(created);
    const auto* foot = dynamic_cast<const ObjectKeyDataElementReverseFoot*>(copied);
    ASSERT_NE(foot, nullptr);
    EXPECT_NEAR(foot->poleAngle, c.pole, 1e-5f);
    EXPECT_NEAR(foot->rollAngle, c.roll, 1e-5f);
    EXPECT_NEAR(foot->twistAngle, c.twist, 1e-5f);
    EXPECT_NEAR(foot->bankAngle, c.bank, 1e-5f);
    EXPECT_EQ(foot->flag, c.flag);
  }
  // Between the locked keys 1 and 2 the interpolated roll lies between theirs; before key 1 the
  // interval from the unlocked key 0 is not locked.
  ObjectKeyDataElementBase* between = nullptr;
  bool created = false;
  _track->CopyObjectKeyDataElementBase(15, between, created);
  std::unique_ptr<ObjectKeyDataElementBase> owner(between);
  const auto* middle = dynamic_cast<const ObjectKeyDataElementReverseFoot*>(between);
  ASSERT_NE(middle, nullptr);
  // Only the bounds are checked: the value at frame 15 depends on the tangents and need not be the
  // midpoint 0.3.
  EXPECT_GT(middle->rollAngle, 0.2f);
  EXPECT_LT(middle->rollAngle, 0.4f);
  EXPECT_EQ(middle->flag, 1);
  ObjectKeyDataElementBase* before = nullptr;
  created = false;
  _track->CopyObjectKeyDataElementBase(5, before, created);
  std::unique_ptr<ObjectKeyDataElementBase> beforeOwner(before);
  EXPECT_EQ(dynamic_cast<const ObjectKeyDataElementReverseFoot*>(before)->flag, 0);
}

TEST_F(ReverseFootTrackTest, AResetClearsTheFootAnglesAndReturnsTheShoeAndTheLegToTheBindPose) {
  const CMRSKey turned(Vec3f(0.5f, 0.f, 0.f), glm::angleAxis(0.3f, Vec3f(1.f, 0.f, 0.f)), Vec3f(1.f));
  WriteAngles(1, 0.3f, 0.2f, 0.1f, true);
  WriteAngles(2, 0.3f, 0.2f, 0.1f, true);
  {
    KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
    keys.MarkElement(1);
    Key(1)->PoleAngle = 0.4f;
    // The reference differs from the pole angle of 0.4 on purpose, so the reset has to clear both
    // fields to pass.
    Key(1)->RefPoleAngle = 0.1f;
  }
  Finalize("Keys");
  // The shoe was placed at the key's pole angle.
  EXPECT_EQ(Key(1)->LocalDrivingRefPoleAngle, 0.4f);
  // Locator 3 is the shoe. It and the knee are moved after the angles were finalized, so both hold
  // a value away from the bind pose when the reset runs.
  Move(TrackIn(_stack, _foot->GetLocator(3)), 1, turned);
  Move(TrackIn(_stack, _knee), 1, turned);
  Finalize("Moves");

  // The last argument has one entry per key: {0, 1, 0, 0} selects key 1 alone, which is why key 2
  // must keep its roll of 0.3.
  EXPECT_TRUE(_track->ResetChannel(TrackTypeIK_RF::AllTracksMRSAndAngle, nullptr, 0, {0, 1, 0, 0}));
  EXPECT_EQ(_track->GetKeyUpdateRequest(1), 0x50u);
  const CKeyReverseFoot* key = Key(1);
  EXPECT_EQ(key->RollAngle, 0.f);
  EXPECT_EQ(key->TwistAngle, 0.f);
  EXPECT_EQ(key->BankAngle, 0.f);
  EXPECT_EQ(key->PoleAngle, 0.f);
  EXPECT_EQ(key->RefPoleAngle, 0.f);
  EXPECT_FALSE(key->IsLocked());
  // The reset leaves this value alone: it still records the pole angle at which the shoe was last
  // placed, until an update places it again.
  EXPECT_EQ(key->LocalDrivingRefPoleAngle, 0.4f);
  // Layer values are relative to the bind pose, so a default key means that the locator or joint
  // is back in it.
  EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(_stack, _foot->GetLocator(3))->GetKeyMRS(1)->GetMRS(), CMRSKey()));
  EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(_stack, _knee)->GetKeyMRS(1)->GetMRS(), CMRSKey()));
  // The unselected key keeps its angles.
  EXPECT_EQ(Key(2)->RollAngle, 0.3f);
  Finalize("Reset");
}

TEST_F(ReverseFootTrackTest, TheShoeCacheHoldsTheLocatorsKeysOfLockedFramesAndFollowsTheFrameCount) {
  WriteAngles(1, 0.4f, 0.1f, -0.1f, true);
  WriteAngles(2, 0.2f, 0.f, 0.1f, true);
  Finalize("Keys");
  // The three curves are copied, not referenced: they serve as input for the expected shoe keys
  // below, and the caches behind them are recomputed once the layer changes. The index is the
  // frame, so 21 entries cover frames 0 to 20.
  const std::vector<float> roll = *_track->GetInterpolationCacheAngle(TrackTypeIndexIK_RF::RollAngle);
  const std::vector<float> twist = *_track->GetInterpolationCacheAngle(TrackTypeIndexIK_RF::TwistAngle);
  const std::vector<float> bank = *_track->GetInterpolationCacheAngle(TrackTypeIndexIK_RF::BankAngle);
  // Frames 0 to 20: the layer does not loop, the last key's frame ends it.
  ASSERT_EQ(roll.size(), 21u);
  EXPECT_NEAR(roll[10], 0.4f, 1e-6f);
  EXPECT_NEAR(twist[10], 0.1f, 1e-6f);
  EXPECT_NEAR(bank[20], 0.1f, 1e-6f);

  const CAnimTrackReverseFoot_VK::ShoeCache* cache = _track->GetInterpolationCacheShoe(21);
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(cache->size(), 21u);
  // Only the interval from key 1 to key 2 is locked at both ends; key 1's own frame ends the
  // interval before it.
  for (size_t b : {0u, 5u, 9u, 10u}) EXPECT_TRUE((*cache)[b].empty()) << b;
  for (size_t b : {11u, 15u, 20u}) {
    SCOPED_TRACE(b);
    const std::vector<CMRSKey>& entry = (*cache)[b];
    ASSERT_EQ(entry.size(), 7u);
    std::vector<CMRSKey> expected;
    // Repeats the cache's work by hand for one frame: the three angles give a transform for each
    // of the seven locators, and each is then turned into a layer key relative to that locator's
    // own matrix. Entry i of a frame belongs to locator i.
    _foot->AnglesToControllerChain(expected, roll[b], twist[b], bank[b]);
    for (unsigned i = 0; i < 7; ++i) {
      CMRSKey stackKey;
      CMRSKey::ComputeKey(stackKey, expected[i], _foot->GetLocator(i)->GetUsefulLTK(),
                          TrackTypeMRS::AllTracksMRS);
      EXPECT_TRUE(CMRSKey::IsEqual(entry[i], stackKey)) << i;
    }
  }
  // The layer's last key moved on: the angle caches follow its new length.
  _stack->TimeArraySetKeyTime(2, 25);
  Finalize("Retime");
  const std::vector<float>* longerRoll = _track->GetInterpolationCacheAngle(TrackTypeIndexIK_RF::RollAngle);
  ASSERT_NE(longerRoll, nullptr);
  ASSERT_EQ(longerRoll->size(), 26u);
  EXPECT_NEAR((*longerRoll)[25], 0.2f, 1e-6f);
  // Asked for another frame count, the cache is rebuilt for it instead of keeping the first.
  const CAnimTrackReverseFoot_VK::ShoeCache* longer = _track->GetInterpolationCacheShoe(41);
  ASSERT_NE(longer, nullptr);
  EXPECT_EQ(longer->size(), 41u);
  // A locator's own values follow the cache where it has an entry.
  std::vector<CMRSKey> values(21, CMRSKey(Vec3f(9.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  _track->ComputeShoeOverride(3, values);
  EXPECT_TRUE(CMRSKey::IsEqual(values[5], CMRSKey(Vec3f(9.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f))));
  EXPECT_TRUE(CMRSKey::IsEqual(values[15], (*_track->GetInterpolationCacheShoe(21))[15][3]));
}

TEST_F(ReverseFootTrackTest, KeysKeepTheirAnglesAndRecordsThroughASaveAndReload) {
  WriteAngles(1, 0.3f, -0.2f, 0.1f, true);
  {
    KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
    keys.MarkElement(1);
    Key(1)->PoleAngle = 0.25f;
  }
  Finalize("Keys");
  // Copied by value, so that the comparison after the load does not depend on the key in the first
  // scene.
  const CKeyReverseFoot saved(*Key(1));
  std::vector<CAnimTrackReverseFoot_VK*> before;
  scenedocument::SceneOf(_character)->GetChildrenOfKindRec(before);
  // Pointers mean nothing across a reload, so the track is recognized by its position among the
  // scene's tracks of this kind; this relies on the order surviving the save. If the track were
  // not found, the index would equal the size and the next assertion would stop the test.
  const size_t index = static_cast<size_t>(std::find(before.begin(), before.end(), _track) - before.begin());
  ASSERT_LT(index, before.size());
  CScene* scene = LoadBytes(SaveBytes());
  ASSERT_NE(scene, nullptr);
  std::vector<CAnimTrackReverseFoot_VK*> tracks;
  scene->GetChildrenOfKindRec(tracks);
  ASSERT_EQ(tracks.size(), before.size());
  const CKeyReverseFoot* key = tracks[index]->GetKeyReverseFoot(1);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->RollAngle, saved.RollAngle);
  EXPECT_EQ(key->TwistAngle, saved.TwistAngle);
  EXPECT_EQ(key->BankAngle, saved.BankAngle);
  EXPECT_EQ(key->PoleAngle, 0.25f);
  EXPECT_EQ(key->LocalDrivingRefPoleAngle, saved.LocalDrivingRefPoleAngle);
  EXPECT_TRUE(key->IsLocked());
  ASSERT_EQ(key->RefArray.size(), 5u);
  // The record is compared exactly, without a tolerance: saving must not round it, nor may loading
  // recompute it.
  EXPECT_EQ(key->RefArray[4], saved.RefArray[4]);
  EXPECT_NE(dynamic_cast<const CTangentInfoListReverseFoot*>(tracks[index]->GetTangentInfoList(1)), nullptr);
}

TEST_F(ReverseFootTrackTest, ARigPoseRecomputationIsLeftToTheControllersUpdate) {
  // Requests are compared as a whole mask below, so those left over from SetUp are cleared first.
  _track->ClearUpdateRequests();
  // Returning true tells the caller that the track takes care of the recomputation itself; all it
  // does here is raise requests for the later update.
  EXPECT_TRUE(_track->SelfHandlesRecomputeAnimation());
  EXPECT_EQ(_track->GetUpdateRequests(), 0x70u);
}

}  // namespace
