// Keys re-expressed between spaces: the neighbouring keys a track interpolates between, a key whose
// space is deleted, and the translation-only conversion of additive layers.

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animation/tests/SpaceSwitchFixture.h"
#include "tests/support/MatrixCompare.h"

#include <gtest/gtest.h>

namespace {

const Vec3f kZ(0.f, 0.f, 1.f);

class KeySpaceConversionTest : public scenetest::SpaceSwitchFixture {
 public:
  void SetUp() override {
    SpaceSwitchFixture::SetUp();
    // A peg on the hip, 7 forward and turned half a radian about Z; the hand is keyed on the top
    // layer: in its spine at 0, on the peg at 10.
    _peg = Joint("Peg", _hip, T(0.f, 0.f, 7.f) * R(0.5f, kZ));
    SetKey(_hand, _top, 0, Move(0.f, 0.f, 0.f));
    SetKey(_hand, _top, 1, Turn(0.4f, Vec3f(1.f, 1.f, 0.f), Vec3f(1.f, 2.f, 3.f)), _peg);
    Finalize("Peg");
  }

  // The hand on the peg at 10: hip, peg, then the hand's reference offset and its key.
  Mat4f HandOnPeg() const {
    return T(0.f, 10.f, 0.f) * T(0.f, 0.f, 7.f) * R(0.5f, kZ) * T(4.f, 2.f, 3.f) *
           R(0.4f, Vec3f(1.f, 1.f, 0.f));
  }

  CJoint* _peg = nullptr;
};

TEST_F(KeySpaceConversionTest, DeletingAKeysSpaceKeepsTheGlobalTransformAndUndoRestoresIt) {
  ASSERT_TRUE(pomtest::MatricesNear(_hand->GetAnimGTT(_walk, 10).matrix, HandOnPeg(), 1e-4f));
  const CMRSKey stored = Track(_hand, _top)->GetKeyMRS(1)->GetMRS();

  _peg->Erase();
  Finalize("Delete peg");
  const CKeyMRS* key = Track(_hand, _top)->GetKeyMRS(1);
  EXPECT_EQ(key->GetSpace(), nullptr);
  EXPECT_EQ(_hand->GetSpaceFromFrame(_walk, 10, nullptr), _spine);
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetAnimGTT(_walk, 10).matrix, HandOnPeg(), 1e-4f));
  // The other key stays as it was.
  EXPECT_TRUE(CMRSKey::IsEqual(Track(_hand, _top)->GetKeyMRS(0)->GetMRS(), Move(0.f, 0.f, 0.f)));

  Undo(_hand);
  key = Track(_hand, _top)->GetKeyMRS(1);
  ASSERT_NE(key->GetSpace(), nullptr);
  EXPECT_EQ(key->GetSpace()->GetName(), CAtom("Peg"));
  EXPECT_TRUE(CMRSKey::IsEqual(key->GetMRS(), stored));
  EXPECT_TRUE(pomtest::MatricesNear(_hand->GetAnimGTT(_walk, 10).matrix, HandOnPeg(), 1e-4f));
}

TEST_F(KeySpaceConversionTest, AnAdditiveKeyConvertsOnlyItsTranslation) {
  _top->ModifyFlags(CAnimStack::FlagAdditive, 0);
  Finalize("Additive");
  const CMRSKey stored = Track(_hand, _top)->GetKeyMRS(1)->GetMRS();
  CMRSKey key = stored;
  // From the peg (turned 0.5 about Z) into the spine (not turned): the offset turns with the peg.
  CAnimation::ConvertKeyToNewSpace(key, _hand, _top, 1, nullptr, nullptr);
  const Vec3f expected = glm::angleAxis(0.5f, kZ) * Vec3f(1.f, 2.f, 3.f);
  EXPECT_NEAR(key.translationX, expected.x, 1e-4f);
  EXPECT_NEAR(key.translationY, expected.y, 1e-4f);
  EXPECT_NEAR(key.translationZ, expected.z, 1e-4f);
  EXPECT_EQ(key.rotation, stored.rotation);
  EXPECT_EQ(key.GetScale(), stored.GetScale());
}

TEST_F(KeySpaceConversionTest, AKeyInAnotherSpaceIsReExpressedBeforeInterpolating) {
  // Key 1 holds the hand where key 0 leaves it, (3, 15, 0), though on the peg: in the peg's frame
  // the hand's offset is the world offset turned back by the peg's half radian.
  const Vec3f onPeg = glm::angleAxis(-0.5f, kZ) * (Vec3f(3.f, 15.f, 0.f) - Vec3f(0.f, 10.f, 7.f));
  SetKey(_hand, _top, 1, Move(onPeg.x - 3.f, onPeg.y, onPeg.z), _peg);
  Finalize("Still");
  ASSERT_TRUE(
      pomtest::MatricesNear(_hand->GetAnimGTT(_walk, 10).matrix, T(3.f, 15.f, 0.f) * R(0.5f, kZ), 1e-4f));
  // Between the keys the hand stays in the spine's space, where both keys put it at (3, 15, 0).
  for (int frame : {2, 5, 8}) {
    const Mat4f global = _hand->GetAnimGTT(_walk, frame).matrix;
    EXPECT_NEAR(global[3].x, 3.f, 1e-3f) << frame;
    EXPECT_NEAR(global[3].y, 15.f, 1e-3f) << frame;
    EXPECT_NEAR(global[3].z, 0.f, 1e-3f) << frame;
  }
}

}  // namespace
