// The IK key: its angle channel, its reference records taken from the chain's rig keys or from
// given keys, and its copies.

#include "rig/tests/IKRigFixture.h"
#include "tests/support/MatrixCompare.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

namespace {

using rigtest::IKRigFixture;

// Exercises the IK key first as a bare object and then tied to a controller. The tests on bare
// keys need no rig; the others ask NewKey for a key already attached to the fixture's controller,
// fill its record array with SetRefArrayDefaultValues or SetRefArrayCurrentValues, and compare
// each record with the joint or the given key at the same index. The controller has to be set
// before the records are filled, since the defaults are read from its chain.
class KeyIKTest : public IKRigFixture {
 protected:
  // The list owns the key through a smart pointer; the returned raw pointer is only borrowed and
  // must not be used after TearDown.
  CKeyIK* NewKey() {
    auto* key = static_cast<CKeyIK*>(CKeyIK::SmartStructReg()->CreateValue());
    key->SetTargetControllerIK(_ik);
    _keys.emplace_back(key);
    return key;
  }
  void TearDown() override {
    // The keys refer to the fixture's controller, so they are released before the base class takes
    // the rig down.
    _keys.clear();
    IKRigFixture::TearDown();
  }

 private:
  std::vector<CSmartPointer<CKeyBase>> _keys;
};

TEST(KeyIKAngles, OnlyThePoleAngleIsAnAngleOfAnIKKey) {
  CKeyIK key;
  key.PoleAngle = 0.5f;
  struct Case {
    unsigned channel;
    bool answer;
    float read;
  };
  for (const Case& c : {Case{9, true, 0.5f}, Case{10, false, -7.f}, Case{11, false, -7.f},
                        Case{12, false, -7.f}, Case{0, false, -7.f}}) {
    SCOPED_TRACE(c.channel);
    // A starting value that no case could produce by reading: a refused channel must leave the
    // caller's variable at -7, not set it to 0.
    float value = -7.f;
    EXPECT_EQ(key.GetAngle(c.channel, value), c.answer);
    EXPECT_EQ(value, c.read);
  }
  // Refused writes must also leave the pole angle alone, so it is still 0.5 after both calls.
  EXPECT_FALSE(key.SetAngle(12, 1.f));
  EXPECT_FALSE(key.SetAngle(10, 1.f));
  EXPECT_EQ(key.PoleAngle, 0.5f);
  EXPECT_TRUE(key.SetAngle(9, -1.25f));
  EXPECT_EQ(key.PoleAngle, -1.25f);
}

TEST(KeyIKAngles, WithoutAControllerAKeyAnswersItsOwnValue) {
  CKeyIK key;
  const CMRSKey value(Vec3f(1.f, 2.f, 3.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(2.f));
  key.SetMRS(value);
  // The render key differs from the key's own value in translation and scale, so GetMRS would fail
  // the comparison if it answered with this one.
  key.RenderKey = CMRSKey(Vec3f(9.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
  EXPECT_TRUE(CMRSKey::IsEqual(key.GetMRS(), value));
  EXPECT_EQ(key.GetTargetControllerIK(), nullptr);
  EXPECT_EQ(key.Flags, 0u);
  EXPECT_TRUE(key.RefArray.empty());
}

TEST_F(KeyIKTest, DefaultRecordsAreTheChainsRigKeysAndExtraRecordsStay) {
  CKeyIK* key = NewKey();
  IKBaseRefInfo extra;
  extra.Translation = Vec4f(7.f, 7.f, 7.f, 1.f);
  // One record more than the chain has joints: indices 0 to 2 are to be overwritten, and index 3
  // shows that the array is not cut down.
  key->RefArray.assign(4, extra);
  key->SetRefArrayDefaultValues();
  ASSERT_EQ(key->RefArray.size(), 4u);
  const Vec4f expected[] = {{0.f, 10.f, 0.f, 1.f}, {3.f, 0.f, 0.f, 1.f}, {0.f, -3.f, 0.f, 1.f}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(key->RefArray[i].Translation, expected[i]);
    // A unit quaternion with w at 1 or -1 is the identity rotation, whichever sign the extraction
    // gives.
    EXPECT_NEAR(std::fabs(key->RefArray[i].Rotation.w), 1.f, 1e-6f);
    EXPECT_EQ(key->RefArray[i].Scale, Vec3f(1.f));
  }
  EXPECT_EQ(key->RefArray[3], extra);
}

// A scaled and turned joint of the rig: the record's rotation is the joint's rotation, of unit
// length, and the record keeps the joint's scale (the composed matrix's columns carry it).
TEST_F(KeyIKTest, AScaledRigKeepsItsRotationAndItsScaleInTheRecords) {
  const Quatf turn = glm::angleAxis(0.6f, glm::normalize(Vec3f(1.f, 2.f, 0.5f)));
  // The scale applies first, then the turn, then the move. The matrix's first three columns
  // therefore have lengths 2, 0.5 and 3, and a rotation read from them without dividing by those
  // lengths would be wrong.
  const Mat4f pose = glm::translate(Mat4f(1.f), Vec3f(3.f, 0.f, 0.f)) * glm::mat4_cast(turn) *
                     glm::scale(Mat4f(1.f), Vec3f(2.f, 0.5f, 3.f));
  CJoint* elbow = Joint("l_Elbow2", _shoulder, pose);
  CJoint* hand = Joint("l_Hand2", elbow, Vec3f(0.f, -3.f, 0.f));
  auto* ik = Make<CControllerIK>("IK2", _character);
  ik->Init(_shoulder, hand);
  Finalize("Scaled arm");
  auto* key = static_cast<CKeyIK*>(CKeyIK::SmartStructReg()->CreateValue());
  // Releases the key at the end of the test, also when a failed ASSERT returns early.
  CSmartPointer<CKeyBase> owner(key);
  key->SetTargetControllerIK(ik);
  key->SetRefArrayDefaultValues();
  ASSERT_EQ(key->RefArray.size(), 3u);
  const IKBaseRefInfo& record = key->RefArray[1];
  EXPECT_NEAR(glm::length(record.Rotation), 1.f, 1e-5f);
  EXPECT_NEAR(std::fabs(glm::dot(record.Rotation, turn)), 1.f, 1e-5f);
  EXPECT_NEAR(record.Scale.x, 2.f, 1e-5f);
  EXPECT_NEAR(record.Scale.y, 0.5f, 1e-5f);
  EXPECT_NEAR(record.Scale.z, 3.f, 1e-5f);
  EXPECT_EQ(record.Translation, Vec4f(3.f, 0.f, 0.f, 1.f));
  // The record rebuilds the joint's pose.
  const Mat4f rebuilt = glm::translate(Mat4f(1.f), Vec3f(record.Translation)) *
                        glm::mat4_cast(record.Rotation) * glm::scale(Mat4f(1.f), record.Scale);
  EXPECT_TRUE(pomtest::MatricesNear(rebuilt, pose, 1e-5f));
}

TEST_F(KeyIKTest, CurrentRecordsComeFromTheGivenKeys) {
  CKeyIK* key = NewKey();
  // With no keys given the array stays empty: the chain's defaults are not filled in.
  key->SetRefArrayCurrentValues({});
  EXPECT_TRUE(key->RefArray.empty());

  const std::vector<CMRSKey> keys = {
      CMRSKey(Vec3f(1.f, 2.f, 3.f), glm::angleAxis(0.3f, Vec3f(0.f, 0.f, 1.f)), Vec3f(1.f)),
      CMRSKey(Vec3f(4.f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(2.f)),
  };
  // Two keys for a chain of three joints: records 0 and 1 come from the keys.
  key->SetRefArrayCurrentValues(keys);
  // The array first took the chain's defaults: the end's record is its rig key.
  ASSERT_EQ(key->RefArray.size(), 3u);
  EXPECT_EQ(key->RefArray[0].Translation, Vec4f(1.f, 2.f, 3.f, 1.f));
  EXPECT_EQ(key->RefArray[0].Rotation, keys[0].rotation);
  EXPECT_EQ(key->RefArray[1].Scale, Vec3f(2.f));
  EXPECT_EQ(key->RefArray[2].Translation, Vec4f(0.f, -3.f, 0.f, 1.f));
}

TEST_F(KeyIKTest, ACopyKeepsTheIKPartAndTheController) {
  CKeyIK* key = NewKey();
  key->SetRefArrayDefaultValues();
  key->Flags = CKeyIK::FlagLocked | CKeyIK::FlagKeepEndRotation;
  key->PoleAngle = 0.4f;
  key->RefPoleAngle = 0.1f;
  key->RenderKey = CMRSKey(Vec3f(0.f, 1.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
  key->SetMRS(CMRSKey(Vec3f(5.f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  // Two ways of copying are held to the same result: the virtual CreateCopy and the copy
  // constructor.
  const CSmartPointer<CKeyBase> copy(key->CreateCopy());
  const CKeyIK byValue(*key);
  for (const CKeyIK* other : {static_cast<const CKeyIK*>(copy.Get()), &byValue}) {
    EXPECT_EQ(other->RefArray, key->RefArray);
    EXPECT_EQ(other->Flags, key->Flags);
    EXPECT_EQ(other->PoleAngle, 0.4f);
    EXPECT_EQ(other->RefPoleAngle, 0.1f);
    EXPECT_TRUE(CMRSKey::IsEqual(other->RenderKey, key->RenderKey));
    EXPECT_TRUE(CMRSKey::IsEqual(other->GetMRS(), key->GetMRS()));
    EXPECT_EQ(other->GetTargetControllerIK(), _ik);
  }
  // Asked through the base pointer, the copy still reports the IK key's type, which the
  // static_cast in the loop relies on.
  EXPECT_EQ(copy->SmartStructRegVirtual(), CKeyIK::SmartStructReg());
}

}  // namespace
