// Animated transforms of 3D objects: local keys from layers, keys and interpolation, and transforms
// chained through the spaces a node has at a frame, checked against glm products of the poses.

#include "animation/TangentInfo.h"
#include "objectmodel/FileObject.h"
#include "scene/CharacterPose.h"
#include "animation/tests/SpaceSwitchFixture.h"
#include "tests/support/MatrixCompare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scenetest::SpaceSwitchFixture;

constexpr float kHalfTurn = 1.5707964f;
const Vec3f kZ(0.f, 0.f, 1.f);

class ObjectAnimTransformsTest : public SpaceSwitchFixture {
 public:
  void SetUp() override {
    SpaceSwitchFixture::SetUp();
    // The spine turns a quarter about Z at 10 on the top layer and moves by 2 in x.
    SetKey(_spine, _top, 0, Move(0.f, 0.f, 0.f));
    SetKey(_spine, _top, 1, Turn(kHalfTurn, kZ, Vec3f(2.f, 0.f, 0.f)));
    Finalize();
  }

  static Vec3f Position(const Transform& t) { return Vec3f(t.matrix[3]); }
};

TEST_F(ObjectAnimTransformsTest, KeysOfALayerComposeUpToTheCharacter) {
  // The spine's key 1 applies onto its reference pose (0, 5, 0).
  EXPECT_TRUE(CMRSKey::IsEqual(_spine->GetLTK(_top, 1u), Turn(kHalfTurn, kZ, Vec3f(2.f, 5.f, 0.f))));
  // The hand has no track in the layer: its reference pose, composed through the spine's key.
  const Mat4f hand = T(0.f, 10.f, 0.f) * T(2.f, 5.f, 0.f) * R(kHalfTurn, kZ) * T(3.f, 0.f, 0.f);
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetStackCTT(_top, 1).matrix, hand, 1e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetStackCTT(_bottom, 1).matrix, T(3.f, 15.f, 0.f), 1e-4f));
  // All layers mixed at 10: the top layer alone keys the spine.
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetAnimCTT(_walk, 10).matrix, hand, 1e-4f));
  // Placed by the character's own matrix in the scene.
  const Mat4f placement = T(0.f, 0.f, 50.f) * R(0.3f, Vec3f(0.f, 1.f, 0.f));
  _hero->SetLTM(placement);
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetAnimGTT(_walk, 10).matrix, placement * hand, 1e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetStackGTT(_top, 1).matrix, placement * hand, 1e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetAnimCTT(_walk, 10).matrix, hand, 1e-4f));
  // The character itself ends the chain.
  EXPECT_TRUE(pomtest::MatricesNear(_hero->GetAnimCTT(_walk, 10).matrix, Mat4f(1.f), 0.f));
  EXPECT_TRUE(pomtest::MatricesNear(_hero->GetAnimGTT(_walk, 10).matrix, placement, 1e-5f));
}

TEST_F(ObjectAnimTransformsTest, ARotationOnlyTrackKeepsTheUsefulTranslationAndScale) {
  CAnimTrackMRS* track = Track(_spine, _top);
  SetMemberValue(track, CAnimTrackBase::__ChannelMask, 0x38u);
  const CMRSKey key = _spine->GetLTK(track, 1);
  EXPECT_EQ(key.GetTranslation(), Vec3f(0.f, 5.f, 0.f));
  EXPECT_EQ(key.GetScale(), Vec3f(1.f));
  EXPECT_TRUE(CMRSKey::IsEqual(key, Turn(kHalfTurn, kZ, Vec3f(0.f, 5.f, 0.f))));
}

TEST_F(ObjectAnimTransformsTest, PartiallyMixedKeyOnAndBetweenKeys) {
  SetKey(_spine, _top, 1, Move(4.f, 0.f, 0.f));
  Finalize();
  EXPECT_TRUE(CMRSKey::IsEqual(_spine->GetPartiallyMixedLTK(_top, 10), Move(4.f, 5.f, 0.f)));
  const CMRSKey halfway = _spine->GetPartiallyMixedLTK(_top, 5);
  EXPECT_GT(halfway.translationX, 0.5f);
  EXPECT_LT(halfway.translationX, 3.5f);
  EXPECT_FLOAT_EQ(halfway.translationY, 5.f);
  EXPECT_TRUE(CMRSKey::IsEqual(halfway, _spine->GetLTKInterpol(_top, 5)));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetPartiallyMixedCTT(_top, 5).matrix,
                                    T(0.f, 10.f, 0.f) * halfway.Compose() * T(3.f, 0.f, 0.f), 1e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetStackCTTInterpol(_top, 5).matrix,
                                    T(0.f, 10.f, 0.f) * halfway.Compose() * T(3.f, 0.f, 0.f), 1e-4f));
  // Outside characters: the "LTM".
  CJoint* loose = Make<CJoint>("Loose", _scene);
  loose->SetLTM(T(1.f, 2.f, 3.f));
  EXPECT_TRUE(CMRSKey::IsEqual(loose->GetPartiallyMixedLTK(_top, 5), Move(1.f, 2.f, 3.f)));
  EXPECT_TRUE(pomtest::MatricesNear(loose->GetAnimGTT(_walk, 5).matrix, T(1.f, 2.f, 3.f), 1e-6f));
}

TEST_F(ObjectAnimTransformsTest, ASpaceOfAnotherCharacterIsReadInThatCharactersAnimation) {
  // From 10 the hand hangs on the other character's handle, one unit further than its pose in x.
  SetKey(_hand, _top, 1, Move(1.f, 0.f, 0.f), _handle);
  SetKey(_handle, _idleStack, 1, Move(0.f, 0.f, 2.f));
  Finalize();
  const Mat4f handle = T(100.f, 0.f, 0.f) * T(0.f, 20.f, 2.f);
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetAnimCTT(_walk, 10).matrix, handle * T(4.f, 0.f, 0.f), 1e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetSpaceAnimCTT(_walk, 10).matrix, handle, 1e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetSpaceAnimTransformRender(_walk, 10).matrix, handle, 1e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetStackCTT(_top, 1).matrix, handle * T(4.f, 0.f, 0.f), 1e-4f));
  // Before the switch the hand follows its spine.
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetSpaceAnimCTT(_walk, 0).matrix, T(0.f, 15.f, 0.f), 1e-4f));

  // The current getters read the document's frame in the animation context.
  _hand->GetFileRoot()->SetCurrentFrame(10);
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetCurrentGTT().matrix, handle * T(4.f, 0.f, 0.f), 1e-4f));
  EXPECT_TRUE(CMRSKey::IsEqual(_spine->GetCurrentLTK(), Turn(kHalfTurn, kZ, Vec3f(2.f, 5.f, 0.f))));
  _hand->GetFileRoot()->SetCurrentFrame(0);
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetCurrentGTT().matrix, T(3.f, 15.f, 0.f), 1e-4f));
}

TEST_F(ObjectAnimTransformsTest, InTheRiggingContextTheRigLayerMixesWithoutACurrentPose) {
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{0});
  CAnimation* rig = _hero->GetRigPseudoAnim();
  ASSERT_NE(rig, nullptr);
  ASSERT_GT(rig->GetStackList().GetCount(), 0u);
  CAnimStack* rigLayer = rig->GetStackList()[0];
  ASSERT_GT(rigLayer->GetTimeArraySize(), 0u);
  SetKey(_spine, rigLayer, 0, Move(1.f, 0.f, 0.f));
  // A current pose holds the spine at its slot.
  ASSERT_NE(_hero->GetCurrentPose(), nullptr);
  EXPECT_TRUE(CMRSKey::IsEqual(_spine->GetCurrentLTK(),
                               CMRSKey::Decompose(_hero->GetCurrentPose()->GetMatrixOrLTM(_spine))));
  SetMemberValue(_hero, CCharacter::__CurrentPose, nullptr);
  Finalize("Rig key");
  // The rig layer's key applies onto the reference pose, whatever the animation's layers hold.
  EXPECT_TRUE(CMRSKey::IsEqual(_spine->GetCurrentLTK(), Move(1.f, 5.f, 0.f)));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetCurrentGTT().matrix, T(4.f, 15.f, 0.f), 1e-5f));
  // Outside the animation context the hierarchy parent stays the space, even for a switched key.
  SetKey(_hand, _top, 0, Move(0.f, 0.f, 0.f), _prop);
  Finalize("Switch");
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetCurrentGTT().matrix, T(4.f, 15.f, 0.f), 1e-5f));
}

TEST_F(ObjectAnimTransformsTest, SpacesLeadingBackToTheNodeEndTheWalks) {
  // The hand keyed in the prop's space and the prop in the hand's at frame 0.
  SetKey(_hand, _top, 0, Move(1.f, 0.f, 0.f), _prop);
  SetKey(_prop, _top, 0, Move(0.f, 1.f, 0.f), _hand);
  ASSERT_EQ(_hand->GetSpaceFromFrame(_walk, 0, nullptr), _prop);
  ASSERT_EQ(_prop->GetSpaceFromFrame(_walk, 0, nullptr), _hand);

  const Transform hand = _hand->GetAnimGTT(_walk, 0);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(hand.matrix[c][r]));
  std::vector<CObject3D*> spaces;
  _hand->GetAscendingSpacesAndAscendingSpacesConstraints(spaces, _walk, 0);
  EXPECT_EQ(spaces, (std::vector<CObject3D*>{_prop}));
  // Frame 10 has no switch: the hand chains through its parents as usual.
  spaces.clear();
  _hand->GetAscendingSpacesAndAscendingSpacesConstraints(spaces, _walk, 10);
  EXPECT_EQ(spaces, (std::vector<CObject3D*>{_spine, _hip}));
}

}  // namespace
