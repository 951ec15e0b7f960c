// Solving an IK controller's key in a document: the chain's keys are written so that the chain's
// end reaches the controller, relative to each joint's rig key, in one undo step, and every key
// written is finite even for a degenerate chain.

#include "objectmodel/AccessorBase.h"
#include "rig/tests/IKRigFixture.h"
#include "tests/support/MatrixCompare.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using rigtest::IKRigFixture;

class ControllerIKSolveTest : public IKRigFixture {
 protected:
  // A layer keying the arm and the controller; key 1 of the controller is moved by `offset` from
  // its rig key (where the hand is), locked, with its reference records taken from the rig.
  void KeyTheController(const Vec3f& offset, float pole = 0.f) {
    _stack = NewArmLayer({0, 10, 20});
    _track = IKTrack(_stack);
    ASSERT_NE(_track, nullptr);
    CKeyIK* key = _track->GetKeyIK(1);
    ASSERT_EQ(key->GetTargetControllerIK(), _ik);
    key->SetMRS(CMRSKey(offset, Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
    key->Flags = CKeyIK::FlagLocked;
    key->PoleAngle = pole;
    key->SetRefArrayDefaultValues();
    _track->CleanCache();
    Finalize("Key the controller");
  }
  void Solve(unsigned flags = 0) {
    _ik->Solve(_track, *_track->GetKeyIK(1), 1, flags);
    Finalize("Solve");
  }
  Vec3f PositionAtKey1(CObject3D* object) const { return Vec3f(object->GetStackCTT(_stack, 1).matrix[3]); }
  static bool Finite(const CMRSKey& key) {
    std::vector<float> values;
    key.ConvertToChannelValues(values);
    for (float v : values)
      if (!std::isfinite(v)) return false;
    return std::isfinite(key.rotation.w);
  }

  CAnimStack* _stack = nullptr;
  CAnimTrackIK_VK* _track = nullptr;
};

TEST_F(ControllerIKSolveTest, TheHandReachesTheControllerAndTheBonesKeepTheirLengths) {
  // The hand moves from (3, 7, 0) to (1.5, 8, 0.5), within the arm's reach of 6.
  KeyTheController(Vec3f(-1.5f, 1.f, 0.5f));
  const Vec3f goal = PositionAtKey1(_ik);
  ASSERT_TRUE(glm::all(glm::epsilonEqual(goal, Vec3f(1.5f, 8.f, 0.5f), 1e-5f)))
      << goal.x << " " << goal.y << " " << goal.z;
  Solve();
  EXPECT_LT(glm::distance(PositionAtKey1(_hand), goal), 1e-3f);
  EXPECT_NEAR(glm::distance(PositionAtKey1(_shoulder), PositionAtKey1(_elbow)), 3.f, 1e-4f);
  EXPECT_NEAR(glm::distance(PositionAtKey1(_elbow), PositionAtKey1(_hand)), 3.f, 1e-4f);
  EXPECT_TRUE(glm::all(glm::epsilonEqual(PositionAtKey1(_shoulder), Vec3f(0.f, 10.f, 0.f), 1e-5f)));
  // Flags 0: the hand turns as the controller does.
  const Quatf hand = _hand->GetStackCTT(_stack, 1).rotation;
  const Quatf controller = _ik->GetStackCTT(_stack, 1).rotation;
  EXPECT_NEAR(std::fabs(glm::dot(hand, controller)), 1.f, 1e-4f);
  // Keys at other times are left alone.
  EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(_stack, _elbow)->GetKeyMRS(0)->GetMRS(), CMRSKey()));
}

TEST_F(ControllerIKSolveTest, OneUndoRestoresTheChainAndTheControllerKeys) {
  KeyTheController(Vec3f(-2.f, 2.f, 0.f));
  std::vector<CMRSKey> before;
  for (CObject3D* object : Chain()) before.push_back(TrackIn(_stack, object)->GetKeyMRS(1)->GetMRS());
  before.push_back(_track->GetKeyIK(1)->GetMRS());
  // The controller turned: its solved rotation replaces the key's.
  _track->GetKeyIK(1)->SetMRS(
      CMRSKey(Vec3f(-2.f, 2.f, 0.f), glm::angleAxis(0.4f, Vec3f(0.f, 0.f, 1.f)), Vec3f(1.f)));
  _track->CleanCache();
  Finalize("Turn");
  before.back() = _track->GetKeyIK(1)->GetMRS();

  Solve();
  EXPECT_FALSE(CMRSKey::IsEqual(TrackIn(_stack, _elbow)->GetKeyMRS(1)->GetMRS(), before[1]));
  Undo(_character);
  std::vector<CMRSKey> after;
  for (CObject3D* object : Chain()) after.push_back(TrackIn(_stack, object)->GetKeyMRS(1)->GetMRS());
  after.push_back(_track->GetKeyIK(1)->GetMRS());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(CMRSKey::IsEqual(after[i], before[i]));
  }
  Redo(_character);
  EXPECT_LT(glm::distance(PositionAtKey1(_hand), PositionAtKey1(_ik)), 1e-3f);
}

TEST_F(ControllerIKSolveTest, ChannelsOutsideAChainTracksMaskKeepTheirValues) {
  KeyTheController(Vec3f(-1.f, 2.f, 0.f));
  CAnimTrackMRS* elbow = TrackIn(_stack, _elbow);
  SetMemberValue(elbow, CAnimTrackBase::__ChannelMask, TrackTypeMRS::RotateXYZ | TrackTypeMRS::ScaleXYZ);
  const CMRSKey marked(Vec3f(0.25f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
  elbow->GetKeyMRS(1)->SetMRS(marked);
  Finalize("Mask");
  Solve();
  const CMRSKey solved = elbow->GetKeyMRS(1)->GetMRS();
  EXPECT_EQ(solved.translationX, 0.25f);
  EXPECT_FALSE(CMRSKey::IsEqual(CMRSKey(Vec3f(0.f), solved.rotation, Vec3f(1.f)), CMRSKey()));
}

// Scaled joints: a joint that compensates its parent's scale passes on its own scale only, and the
// solver builds its chain the same way as the document places the joints.
TEST_F(ControllerIKSolveTest, ScaledJointsReachTheGoalWhetherTheyCompensateOrNot) {
  struct Case {
    const char* name;
    uint32_t elbowFlags;
  };
  for (const Case& c :
       {Case{"inheriting", 0u}, Case{"compensating", uint32_t(CObject3D::FlagCompensateScale)}}) {
    SCOPED_TRACE(c.name);
    CJoint* shoulder =
        Joint("r_Shoulder", _character,
              glm::translate(Mat4f(1.f), Vec3f(0.f, 10.f, 5.f)) * glm::scale(Mat4f(1.f), Vec3f(2.f)));
    CJoint* elbow =
        Joint("r_Elbow", shoulder,
              glm::translate(Mat4f(1.f), Vec3f(1.5f, 0.f, 0.f)) * glm::scale(Mat4f(1.f), Vec3f(0.5f)));
    CJoint* hand = Joint("r_Hand", elbow, Vec3f(0.f, -3.f, 0.f));
    elbow->ModifyFlags(c.elbowFlags, 0);
    auto* ik = Make<CControllerIK>("IK", _character);
    ik->Init(shoulder, hand);
    Finalize("Scaled arm");
    if (!_animation) {
      _animation = Make<CAnimation>("Reach", _character->GetAnimDummy());
      _character->SetCurrentAnim(_animation);
    }
    CAnimStack* stack = NewKeyedLayer(_animation, {0, 10}, {shoulder, elbow, hand});
    ik->CreateTrack(stack);
    stack->CleanTrackList();
    Settle();
    CAnimTrackIK_VK* track = ik->GetIKTrack(stack);
    ASSERT_NE(track, nullptr);
    const Vec3f start = Vec3f(hand->GetStackCTT(stack, 0).matrix[3]);
    CKeyIK* key = track->GetKeyIK(0);
    key->SetMRS(CMRSKey(Vec3f(-0.5f, 0.8f, 0.3f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
    key->Flags = CKeyIK::FlagLocked;
    key->SetRefArrayDefaultValues();
    track->CleanCache();
    Finalize("Key");
    const Vec3f goal = Vec3f(ik->GetStackCTT(stack, 0).matrix[3]);
    EXPECT_GT(glm::distance(start, goal), 0.5f);
    ik->Solve(track, *key, 0, 0);
    Finalize("Solve");
    EXPECT_LT(glm::distance(Vec3f(hand->GetStackCTT(stack, 0).matrix[3]), goal), 1e-3f);
    // The joints keep their rig scale.
    EXPECT_NEAR(TrackIn(stack, elbow)->GetKeyMRS(0)->GetMRS().scaleX, 1.f, 1e-5f);
    ik->Erase();
    shoulder->Erase();
    Finalize("Clean");
  }
}

// A chain whose elbow sits on its shoulder (a bone of no length) and a goal on the root: no key
// written may hold a NaN (Solve asserts it; the test build keeps assertions).
TEST_F(ControllerIKSolveTest, ADegenerateChainWritesFiniteKeys) {
  CJoint* shoulder = Joint("c_Shoulder", _character, Vec3f(0.f, 10.f, 5.f));
  CJoint* elbow = Joint("c_Elbow", shoulder, Vec3f(0.f, 0.f, 0.f));
  CJoint* hand = Joint("c_Hand", elbow, Vec3f(2.f, 0.f, 0.f));
  auto* ik = Make<CControllerIK>("IK", _character);
  ik->Init(shoulder, hand);
  Finalize("Degenerate arm");
  _animation = Make<CAnimation>("Reach", _character->GetAnimDummy());
  _character->SetCurrentAnim(_animation);
  CAnimStack* stack = NewKeyedLayer(_animation, {0, 10}, {shoulder, elbow, hand});
  ik->CreateTrack(stack);
  stack->CleanTrackList();
  CAnimTrackIK_VK* track = ik->GetIKTrack(stack);
  ASSERT_NE(track, nullptr);
  CKeyIK* key = track->GetKeyIK(0);
  // The goal on the shoulder itself.
  key->SetMRS(CMRSKey(Vec3f(-2.f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  key->Flags = CKeyIK::FlagLocked;
  key->SetRefArrayDefaultValues();
  track->CleanCache();
  Finalize("Key");
  ik->Solve(track, *key, 0, 0);
  Finalize("Solve");
  for (CObject3D* object :
       {static_cast<CObject3D*>(shoulder), static_cast<CObject3D*>(elbow), static_cast<CObject3D*>(hand)})
    EXPECT_TRUE(Finite(TrackIn(stack, object)->GetKeyMRS(0)->GetMRS()));
  EXPECT_TRUE(Finite(track->GetKeyIK(0)->GetMRS()));
}

}  // namespace
