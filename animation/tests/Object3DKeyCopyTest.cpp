// Mirroring a 3D object's keys onto its symmetrical object, and merging the mixer's layers into a
// new track of an object.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/MRSKey.h"
#include "animation/NodeMergeInfo.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/Scene.h"
#include "scene/SymmetricalInfo.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/MatrixCompare.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>

// A track of another kind than move/rotate/scale, which takes its place in the layer only when
// asked to, and counts its destructions.
class COtherTrackForTest : public CAnimTrackBase {
  POM_DATA_OBJECT(COtherTrackForTest)

 public:
  void SetupAdditionalInfo(CDataObject* stack, CObject3D*) override {
    if (placed) SetParent(stack);
  }
  ~COtherTrackForTest() override { ++destroyed; }
  static inline bool placed = false;
  static inline int destroyed = 0;
};
POM_DATA_OBJECT_CLASS(COtherTrackForTest, CAnimTrackBase, "OtherTrackForTest", 0, "");

// A joint whose tracks are of that other kind.
class COtherTrackJointForTest : public CJoint {
  POM_DATA_OBJECT(COtherTrackJointForTest)

 public:
  CAnimTrackBase* CreateTrackVirtual(CAnimStack*) override { return COtherTrackForTest::Create_(); }
};
POM_DATA_OBJECT_CLASS(COtherTrackJointForTest, CJoint, "OtherTrackJointForTest", 0, "");

namespace {

using scenetest::SceneKeysFixture;

// Hero > Hips > Spine > {LeftArm, RightArm, LeftHand, RightHand}, and Hips > {LeftFoot, RightFoot};
// the left side at +X, the right side mirrored at -X. One layer keyed at 0, 10 and 20.
class Object3DKeyCopyTest : public SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    _hero = NewCharacter("Héros");
    _hips = Joint("Hips", _hero, Vec3f(0.f, 10.f, 0.f));
    _spine = Joint("Spine", _hips, Vec3f(0.f, 5.f, 0.f));
    _leftArm = Joint("LeftArm", _spine, Vec3f(5.f, 1.f, 0.f));
    _rightArm = Joint("RightArm", _spine, Vec3f(-5.f, 1.f, 0.f));
    _leftHand = Joint("LeftHand", _spine, Vec3f(9.f, 0.f, 2.f));
    _rightHand = Joint("RightHand", _spine, Vec3f(-9.f, 0.f, 2.f));
    _leftFoot = Joint("LeftFoot", _hips, Vec3f(3.f, -10.f, 0.f));
    _rightFoot = Joint("RightFoot", _hips, Vec3f(-3.f, -10.f, 0.f));
    _walk = Make<CAnimation>("Marche", _hero->GetAnimDummy());
    _hero->SetCurrentAnim(_walk);
    _layer = NewKeyedLayer(_walk, {0, 10, 20}, {_leftArm, _rightArm, _leftFoot, _rightFoot});
    _match = CMirrorPreferences::BuildMirrorMatch(
        CMirrorPreferences::DefaultSuffixList, CMirrorPreferences::DefaultPrefixList,
        CMirrorPreferences::DefaultPatternList, CMirrorPreferences::DefaultPatternList2,
        CMirrorPreferences::DefaultPrefixListUpDown);
    Finalize("Build");
  }
  CMRSKey RefCTM(const CObject3D* object) const { return CMRSKey::Decompose(_hero->GetRefPoseCTM(object)); }
  CObject3D* Parent(const CObject3D* object) const { return static_cast<CObject3D*>(object->GetParent()); }

  // The symmetrical-keys command for key 1 of `source`, mirrored onto its counterpart.
  void MirrorKey1(CObject3D* source) {
    CObject3D* target = _hero->FindSymmetrical(source, _match);
    ASSERT_NE(target, nullptr);
    std::vector<SymmetricalInfo> infos(1);
    infos[0].source = source;
    infos[0].target = target;
    infos[0].channelMask = TrackTypeMRS::AllTracksMRS;
    infos[0].controllerFlag = 1;
    std::vector<Controller3DInfo> controllers;
    const std::vector<unsigned> keys = {1};
    source->CopyInfosToMirror(infos, _layer, TrackIn(_layer, source), controllers, keys,
                              RefCTM(Parent(source)), RefCTM(source).Inverse(), _hero, _match, true);
    EXPECT_EQ(infos[0].controllerFlag, 0u);
    _lastInfo = infos[0];
    target->ApplyMirrorSelectedKeysToSymmetricalObject(
        infos[0], _layer, TrackIn(_layer, target), controllers, keys, infos[0].channelMask,
        target->GetRefPoseLTK(), RefCTM(target), RefCTM(Parent(target)).Inverse(), source);
  }

  CCharacter* _hero = nullptr;
  CJoint* _hips = nullptr;
  CJoint* _spine = nullptr;
  CJoint* _leftArm = nullptr;
  CJoint* _rightArm = nullptr;
  CJoint* _leftHand = nullptr;
  CJoint* _rightHand = nullptr;
  CJoint* _leftFoot = nullptr;
  CJoint* _rightFoot = nullptr;
  CAnimation* _walk = nullptr;
  CAnimStack* _layer = nullptr;
  CMirrorMatch _match;
  SymmetricalInfo _lastInfo;
};

// The left arm's key, mirrored onto the right arm: the character-space change has translation X
// and rotations Y and Z negated (a reflection S across the YZ plane), and the right arm's local
// transform is the reflection of the left arm's, S·L·S, seen from the (central) spine.
TEST_F(Object3DKeyCopyTest, ALeftKeyMirroredOntoTheRightIsItsReflection) {
  const CMRSKey value(Vec3f(1.f, 2.f, 3.f), glm::angleAxis(0.7f, glm::normalize(Vec3f(1.f, 2.f, 3.f))),
                      Vec3f(1.f));
  TrackIn(_layer, _leftArm)->GetKeyMRS(1)->SetMRS(value);
  TrackIn(_layer, _leftArm)->CleanCache();
  MirrorKey1(_leftArm);

  const Mat4f reflect = glm::scale(Mat4f(1.f), Vec3f(-1.f, 1.f, 1.f));
  const Mat4f parent = _hero->GetRefPoseCTM(_spine);
  const Mat4f leftLocal = glm::translate(Mat4f(1.f), Vec3f(5.f, 1.f, 0.f) + value.GetTranslation()) *
                          glm::mat4_cast(value.rotation);
  const Mat4f change = parent * leftLocal * glm::inverse(_hero->GetRefPoseCTM(_leftArm));
  ASSERT_EQ(_lastInfo.channelValues.size(), 1u);
  ASSERT_EQ(_lastInfo.channelValues[0].size(), 9u);
  EXPECT_TRUE(pomtest::MatricesNear(CMRSKey::BuildFromChannelValues(_lastInfo.channelValues[0]).Compose(),
                                    reflect * change * reflect, 1e-4f));
  std::vector<float> unmirrored;
  CMRSKey::Decompose(change).ConvertToChannelValues(unmirrored);
  for (int channel : {0, 4, 5}) EXPECT_NEAR(_lastInfo.channelValues[0][channel], -unmirrored[channel], 1e-3f);
  for (int channel : {1, 2, 3}) EXPECT_NEAR(_lastInfo.channelValues[0][channel], unmirrored[channel], 1e-3f);

  const CMRSKey right = TrackIn(_layer, _rightArm)->GetKeyMRS(1)->GetMRS();
  const Mat4f rightLocal = glm::translate(Mat4f(1.f), Vec3f(-5.f, 1.f, 0.f) + right.GetTranslation()) *
                           glm::mat4_cast(right.rotation);
  EXPECT_TRUE(pomtest::MatricesNear(rightLocal, glm::inverse(parent) * reflect * parent * leftLocal * reflect,
                                    1e-4f));
  // The source's key is read, not changed.
  EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(_layer, _leftArm)->GetKeyMRS(1)->GetMRS(), value));
}

// A key in the left hand's space ends in the right hand's: converted when the source sits deeper
// in the hierarchy, set directly when its parent is the character's child. The source key keeps
// its value and space.
TEST_F(Object3DKeyCopyTest, AKeyInTheLeftHandsSpaceEndsInTheRightHands) {
  for (CJoint* source : {_leftArm, _leftFoot}) {
    SCOPED_TRACE(source->GetName().GetName().toStdString());
    CAnimTrackMRS* track = TrackIn(_layer, source);
    track->GetKeyMRS(1)->SetMRS(
        CMRSKey(Vec3f(0.f, 1.f, 0.f), glm::angleAxis(0.3f, Vec3f(0.f, 0.f, 1.f)), Vec3f(1.f)));
    track->GetKeyMRS(1)->SetSpace(_leftHand);
    track->CleanCache();
    const CMRSKey before = track->GetKeyMRS(1)->GetMRS();
    MirrorKey1(source);
    CObject3D* target = _hero->FindSymmetrical(source, _match);
    EXPECT_EQ(TrackIn(_layer, target)->GetKeyMRS(1)->GetSpace(), _rightHand);
    EXPECT_EQ(track->GetKeyMRS(1)->GetSpace(), _leftHand);
    EXPECT_TRUE(CMRSKey::IsEqual(track->GetKeyMRS(1)->GetMRS(), before));
  }
}

// The symmetrical-keys command is one undo step: the target's key, converted into its parent's
// space, written and converted into the mirrored space, gets back its value and space; the
// source's key, converted into its parent's space and back to be read, keeps its own.
TEST_F(Object3DKeyCopyTest, AMirrorAcrossSpacesUndoesAsOneStep) {
  CAnimTrackMRS* source = TrackIn(_layer, _leftArm);
  CAnimTrackMRS* target = TrackIn(_layer, _rightArm);
  source->GetKeyMRS(1)->SetMRS(
      CMRSKey(Vec3f(0.f, 1.f, 2.f), glm::angleAxis(0.5f, glm::normalize(Vec3f(1.f, 0.f, 1.f))), Vec3f(1.f)));
  source->GetKeyMRS(1)->SetSpace(_leftHand);
  target->GetKeyMRS(1)->SetMRS(CMRSKey(Vec3f(-2.f, 0.f, 1.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  target->GetKeyMRS(1)->SetSpace(_leftFoot);
  source->CleanCache();
  target->CleanCache();
  Finalize("Keys");
  const CMRSKey sourceBefore = source->GetKeyMRS(1)->GetMRS();
  const CMRSKey targetBefore = target->GetKeyMRS(1)->GetMRS();

  MirrorKey1(_leftArm);
  Finalize("Mirror");
  ASSERT_EQ(target->GetKeyMRS(1)->GetSpace(), _rightHand);
  ASSERT_FALSE(CMRSKey::IsEqual(target->GetKeyMRS(1)->GetMRS(), targetBefore));

  Undo(_scene);
  EXPECT_EQ(target->GetKeyMRS(1)->GetSpace(), _leftFoot);
  EXPECT_TRUE(CMRSKey::IsEqual(target->GetKeyMRS(1)->GetMRS(), targetBefore));
  EXPECT_EQ(source->GetKeyMRS(1)->GetSpace(), _leftHand);
  EXPECT_TRUE(CMRSKey::IsEqual(source->GetKeyMRS(1)->GetMRS(), sourceBefore));
  Redo(_scene);
  EXPECT_EQ(target->GetKeyMRS(1)->GetSpace(), _rightHand);
}

// Merging with no frames writes the channel mask only; with frames, one key per frame of the
// relative mix. Either way the record is gone (the leak check sees it).
TEST_F(Object3DKeyCopyTest, AMergeWritesTheMaskAndOneKeyPerFrame) {
  TrackIn(_layer, _leftArm)
      ->GetKeyMRS(1)
      ->SetMRS(CMRSKey(Vec3f(4.f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  TrackIn(_layer, _leftArm)->CleanCache();
  CAnimStack* empty = NewKeyedLayer(_walk, {0, 10, 20}, {});
  NodeMergeInfo* info = nullptr;
  TrackIn(_layer, _leftArm)->Mixer_CreateNodeMergeInfo(info, TrackTypeMRS::TranslateXYZ);
  EXPECT_TRUE(_leftArm->Mixer_Merge(info, {}, empty));
  CAnimTrackMRS* merged = TrackIn(empty, _leftArm);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->GetChannelMask(), TrackTypeMRS::TranslateXYZ);
  for (uint32_t key = 0; key < merged->GetKeyCount(); ++key)
    EXPECT_TRUE(CMRSKey::IsEqual(merged->GetKeyMRS(key)->GetMRS(), CMRSKey()));

  CAnimStack* full = NewKeyedLayer(_walk, {0, 10, 20}, {});
  TrackIn(_layer, _leftArm)->Mixer_CreateNodeMergeInfo(info, TrackTypeMRS::AllTracksMRS);
  const std::set<int> frames = {0, 10};
  _leftArm->Mixer_ComputeRelativeMixedKeys(info, frames, _walk, {_layer});
  ASSERT_EQ(info->keys.size(), 2u);
  const std::vector<CMRSKey> keys = info->keys;
  EXPECT_FALSE(CMRSKey::IsEqual(keys[0], keys[1]));
  EXPECT_TRUE(_leftArm->Mixer_Merge(info, frames, full));
  merged = TrackIn(full, _leftArm);
  ASSERT_NE(merged, nullptr);
  EXPECT_TRUE(CMRSKey::IsEqual(merged->GetKeyMRS(0)->GetMRS(), keys[0]));
  EXPECT_TRUE(CMRSKey::IsEqual(merged->GetKeyMRS(1)->GetMRS(), keys[1]));
}

// An object whose track is not a move/rotate/scale track receives nothing: the track made for the
// merge is erased from the layer (or destroyed when it found no place there) and the record
// deleted.
TEST_F(Object3DKeyCopyTest, AMergeOntoAnotherKindOfTrackLeavesNothing) {
  auto* other = Make<COtherTrackJointForTest>("Autre", _spine);
  CAnimStack* target = NewKeyedLayer(_walk, {0, 10}, {});
  Finalize("Other");
  for (bool placed : {true, false}) {
    SCOPED_TRACE(placed);
    COtherTrackForTest::placed = placed;
    const int destroyed = COtherTrackForTest::destroyed;
    auto* info = new NodeMergeInfoMRS(TrackTypeMRS::AllTracksMRS);
    info->keys.resize(1);
    EXPECT_FALSE(other->Mixer_Merge(info, {0}, target));
    for (CDataObject* child : target->GetChildren())
      EXPECT_EQ(dynamic_cast<COtherTrackForTest*>(child), nullptr);
    if (!placed) {
      EXPECT_EQ(COtherTrackForTest::destroyed, destroyed + 1);
    }
  }
}

}  // namespace
