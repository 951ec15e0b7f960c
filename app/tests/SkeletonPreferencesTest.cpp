// The skeleton preference node: registration and defaults, and the axis members kept consistent
// (signed axes, reversal bits, never the same axis twice), also after a stored file disagrees.
#include "app/preferences/Preferences.h"
#include "app/preferences/SkeletonPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <gtest/gtest.h>

namespace {

constexpr int FlagsWithUpReversed = 6;

class SkeletonPreferencesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    _node = CSkeletonPreferences::Find();
    ASSERT_NE(_node, nullptr);
  }
  void TearDown() override { CPreferences::Release(); }

  void ExpectAxes(int aim, int up, int aimInt, int upInt, int flags) {
    EXPECT_EQ(_node->GetJointAim(), aim);
    EXPECT_EQ(_node->GetJointUp(), up);
    EXPECT_EQ(_node->GetJointAimInt(), aimInt);
    EXPECT_EQ(_node->GetJointUpInt(), upInt);
    EXPECT_EQ(_node->GetFlags(), flags);
  }

  CSkeletonPreferences* _node = nullptr;
};

TEST_F(SkeletonPreferencesTest, RegisteredUnderOrderKeyFourWithItsDefaults) {
  const auto& registrations = CPreferences::GetRegistrations();
  ASSERT_EQ(registrations.count(4.0f), 1u);
  EXPECT_EQ(registrations.at(4.0f)->GetDataObjectReg(), CSkeletonPreferences::ClassReg());
  ExpectAxes(2, 1, 2, 1, 4);
  EXPECT_EQ(_node->GetSnapAxisPixelThreshold(), 10);
  EXPECT_EQ(_node->GetLabel().GetId(), 427);
}

TEST_F(SkeletonPreferencesTest, AxisEditsKeepTheMembersConsistent) {
  struct Step {
    const char* name;
    const CMemberStructAtom<uint8_t>* byteMember;
    const CMemberStructAtom<int32_t>* intMember;
    int value;
    int aim, up, aimInt, upInt, flags;
  } steps[] = {
      {"aim X", &CSkeletonPreferences::__JointAim, nullptr, 0, 0, 1, 0, 1, 4},
      {"up chosen equal to the aim swaps", &CSkeletonPreferences::__JointUp, nullptr, 0, 1, 0, 1, 0, 4},
      {"aim chosen equal to the up swaps", &CSkeletonPreferences::__JointAim, nullptr, 0, 0, 1, 0, 1, 4},
      {"reversed aim through the flags", nullptr, nullptr, 5, 0, 1, 3, 1, 5},
      {"signed up -Z", nullptr, &CSkeletonPreferences::__JointUpInt, 5, 0, 2, 3, 5, 7},
      {"signed aim +Z equal to the up swaps", nullptr, &CSkeletonPreferences::__JointAimInt, 2, 2, 0, 2, 3,
       6},
      {"signed up +Y clears the reversal", nullptr, &CSkeletonPreferences::__JointUpInt, 1, 2, 1, 2, 1, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.byteMember)
      SetMemberValue(_node, *step.byteMember, static_cast<uint8_t>(step.value));
    else if (step.intMember)
      SetMemberValue(_node, *step.intMember, static_cast<int32_t>(step.value));
    else
      SetMemberValue(_node, CSkeletonPreferences::__Flags, static_cast<uint8_t>(step.value));
    ExpectAxes(step.aim, step.up, step.aimInt, step.upInt, step.flags);
  }
}

TEST_F(SkeletonPreferencesTest, LoadedSignedAxesThatDisagreeAreRepaired) {
  // A node outside any document hears of no change, as while a file loads.
  CSkeletonPreferences* loaded = CSkeletonPreferences::Create_();
  SetMemberValue(loaded, CSkeletonPreferences::__JointAimInt, int32_t(0));
  SetMemberValue(loaded, CSkeletonPreferences::__JointUpInt, int32_t(5));
  SetMemberValue(loaded, CSkeletonPreferences::__Flags, static_cast<uint8_t>(FlagsWithUpReversed));
  loaded->OnObjectLoaded();
  // The 8-bit axes and the flags win.
  EXPECT_EQ(loaded->GetJointAimInt(), 2);
  EXPECT_EQ(loaded->GetJointUpInt(), 4);
  EXPECT_EQ(loaded->GetJointAim(), 2);
  EXPECT_EQ(loaded->GetJointUp(), 1);
  loaded->Destroy();
}

TEST_F(SkeletonPreferencesTest, TheAimComboSignIsBitZeroAndAnAxisChosenTwiceSwaps) {
  // The aim combo's items: 0 X, 1 Y, 2 Z, 3 -X, 4 -Y, 5 -Z.
  SetMemberValue(_node, CSkeletonPreferences::__JointAimInt, int32_t(3));  // "-X"
  ExpectAxes(0, 1, 3, 1, 5);
  SetMemberValue(_node, CSkeletonPreferences::__JointAimInt, int32_t(1));  // "Y", the second axis
  // Bit 0 clears; the second axis takes the aim's previous value, -X, with its sign.
  ExpectAxes(1, 0, 1, 3, 6);
  // "-Z" as second axis while the aim is Z: the aim takes the second axis's previous value.
  SetMemberValue(_node, CSkeletonPreferences::__JointAimInt, int32_t(2));
  ExpectAxes(2, 0, 2, 3, 6);
  SetMemberValue(_node, CSkeletonPreferences::__JointUpInt, int32_t(5));
  ExpectAxes(0, 2, 3, 5, 7);
}

TEST_F(SkeletonPreferencesTest, AStoredAxisBeyondZGivesBothAxesTheirDefaults) {
  struct Case {
    const char* name;
    uint8_t aim, up, flags;
    int aimInt, upInt;
  } const cases[] = {
      {"aim 3", 3, 0, 4, 2, 1},
      {"second axis 200, reversed aim kept", 0, 200, 5, 5, 1},
      {"both beyond, reversed second axis kept", 7, 9, 6, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSkeletonPreferences* loaded = CSkeletonPreferences::Create_();
    SetMemberValue(loaded, CSkeletonPreferences::__JointAim, c.aim);
    SetMemberValue(loaded, CSkeletonPreferences::__JointUp, c.up);
    SetMemberValue(loaded, CSkeletonPreferences::__Flags, c.flags);
    loaded->OnObjectLoaded();
    EXPECT_EQ(loaded->GetJointAim(), 2);
    EXPECT_EQ(loaded->GetJointUp(), 1);
    EXPECT_EQ(loaded->GetJointAimInt(), c.aimInt);
    EXPECT_EQ(loaded->GetJointUpInt(), c.upInt);
    EXPECT_EQ(loaded->GetFlags(), c.flags);
    loaded->Destroy();
  }
}

}  // namespace
