// Keys moved into another space by the space-switching dialog's command: the animated object
// keeps its global transform, the key records the new space, and one undo step restores both.

#include "animation/SpaceSwitchingDialog.h"
#include "animation/tests/SpaceSwitchFixture.h"
#include "tests/support/MatrixCompare.h"

#include <gtest/gtest.h>

namespace {

class SpaceSwitchingDialogTest : public scenetest::SpaceSwitchFixture {
 public:
  void SetUp() override {
    SpaceSwitchFixture::SetUp();
    // The hand keyed on the top layer in its parent's space at 0 and 10, in the prop's at 20.
    SetKey(_hand, _top, 0, Move(1.f, 0.f, 0.f));
    SetKey(_hand, _top, 1, Turn(0.4f, Vec3f(1.f, 1.f, 0.f), Vec3f(1.f, 2.f, 3.f)));
    SetKey(_hand, _top, 2, Move(0.f, 0.f, 2.f), _prop);
    Finalize("Keys");
  }

  Mat4f HandAt(int frame) const { return _hand->GetAnimGTT(_walk, frame).matrix; }
  CKeyMRS* HandKey(uint32_t index) const { return Track(_hand, _top)->GetKeyMRS(index); }
};

TEST_F(SpaceSwitchingDialogTest, KeysMoveIntoTheNewSpaceKeepingThePoseAndUndoAsOneStep) {
  const Mat4f at0 = HandAt(0);
  const Mat4f at10 = HandAt(10);
  const CMRSKey stored = HandKey(1)->GetMRS();

  CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(_prop, {0, 1}, {Track(_hand, _top)}, nullptr, true,
                                                   nullptr);
  Finalize("Into prop");
  EXPECT_EQ(HandKey(0)->GetSpace(), _prop);
  EXPECT_EQ(HandKey(1)->GetSpace(), _prop);
  EXPECT_FALSE(CMRSKey::IsEqual(HandKey(1)->GetMRS(), stored));
  EXPECT_TRUE(pomtest::MatricesNear(HandAt(0), at0, 1e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(HandAt(10), at10, 1e-4f));

  Undo(_hand);
  EXPECT_EQ(HandKey(1)->GetSpace(), nullptr);
  EXPECT_TRUE(CMRSKey::IsEqual(HandKey(1)->GetMRS(), stored));
  EXPECT_TRUE(pomtest::MatricesNear(HandAt(10), at10, 1e-4f));
}

TEST_F(SpaceSwitchingDialogTest, NoNewSpaceMeansTheParentAndLeavesTheKeysSpaceEmpty) {
  const Mat4f at20 = HandAt(20);
  CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(nullptr, {2}, {Track(_hand, _top)}, nullptr, true,
                                                   nullptr);
  Finalize("Into parent");
  EXPECT_EQ(HandKey(2)->GetSpace(), nullptr);
  EXPECT_EQ(_hand->GetSpaceFromFrame(_walk, 20, nullptr), _spine);
  EXPECT_TRUE(pomtest::MatricesNear(HandAt(20), at20, 1e-4f));
}

TEST_F(SpaceSwitchingDialogTest, AnOldSpaceEqualToTheNewOneOnlyRecordsTheSpace) {
  // Callers that already hold the value in the new space (a mirrored key) only name the space.
  const CMRSKey stored = HandKey(1)->GetMRS();
  CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(_prop, {1}, {Track(_hand, _top)}, _prop, false, nullptr);
  Finalize("Name prop");
  EXPECT_EQ(HandKey(1)->GetSpace(), _prop);
  EXPECT_TRUE(CMRSKey::IsEqual(HandKey(1)->GetMRS(), stored));
}

TEST_F(SpaceSwitchingDialogTest, SkipsNullTracksAndIndicesPastTheKeys) {
  const Mat4f at10 = HandAt(10);
  const Mat4f prop10 = _prop->GetAnimGTT(_walk, 10).matrix;
  // The prop's own track is keyed too; both tracks move their key 1 into the hip.
  SetKey(_prop, _top, 1, Move(0.f, 1.f, 0.f));
  Finalize("Prop key");
  const Mat4f propKeyed = _prop->GetAnimGTT(_walk, 10).matrix;
  EXPECT_FALSE(pomtest::MatricesNear(propKeyed, prop10, 1e-4f));

  CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(
      _hip, {1, 99}, {nullptr, Track(_hand, _top), Track(_prop, _top)}, nullptr, true, nullptr);
  Finalize("Into hip");
  EXPECT_EQ(HandKey(1)->GetSpace(), _hip);
  // The prop's parent is the hip: its key names no space and keeps its value.
  EXPECT_EQ(Track(_prop, _top)->GetKeyMRS(1)->GetSpace(), nullptr);
  EXPECT_TRUE(pomtest::MatricesNear(HandAt(10), at10, 1e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(_prop->GetAnimGTT(_walk, 10).matrix, propKeyed, 1e-4f));
}

}  // namespace
