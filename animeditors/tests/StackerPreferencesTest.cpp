// The Stacker preference node: its registration and defaults, found through the preferences
// document.

#include "app/preferences/Preferences.h"
#include "app/preferences/StackerPreferences.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <gtest/gtest.h>

namespace {

class StackerPreferencesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void TearDown() override { CPreferences::Release(); }
};

TEST_F(StackerPreferencesTest, RegisteredUnderOrderKeyEightWithItsDefaults) {
  const auto& registrations = CPreferences::GetRegistrations();
  ASSERT_EQ(registrations.count(8.0f), 1u);
  EXPECT_EQ(registrations.at(8.0f)->GetDataObjectReg(), CStackerPreferences::ClassReg());

  const CStackerPreferences* node = CStackerPreferences::Find();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetFlags(), 1u);
  EXPECT_EQ(node->GetNbPreviousGhosts(), 10);
  EXPECT_EQ(node->GetNbNextGhosts(), 10);
  EXPECT_EQ(node->GetGhostsType(), CStackerPreferences::GhostsAtKeys);
  EXPECT_EQ(node->GetIncreaseDecreaseTiming(), 100);
  EXPECT_EQ(node->GetIncreaseDecreaseFrame(), 4);
  EXPECT_EQ(node->GetLabel().GetId(), 431);
}

}  // namespace
