// The Stacker preference node: its registration and defaults, found through the preferences
// document.

#include "app/preferences/Preferences.h"
#include "app/preferences/StackerPreferences.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "ui/pages/InterfaceInformation.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

// Checks the Stacker preference node in two steps: first its registration and default values, then
// the rows of its interface page against a table. The suite finalizes the class registrations once
// before its first test, and the preferences are released after each test, so no test sees values
// left by the one before.
class StackerPreferencesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void TearDown() override { CPreferences::Release(); }
};

TEST_F(StackerPreferencesTest, RegisteredUnderOrderKeyEightWithItsDefaults) {
  const auto& registrations = CPreferences::GetRegistrations();
  // The map is keyed by float; 8 has an exact float form, so the lookup by equality is reliable.
  // Stopping here keeps at() below from throwing on a missing key.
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

// The page lists its seven rows in order, the two check boxes showing their own texts.
TEST_F(StackerPreferencesTest, PageRowsBindTheMembersInOrder) {
  CInterfaceInformation::InitInterfaceInformation();
  const CInterfaceInformation* page = CStackerPreferences::ClassReg()->GetInterfaceInformation();
  ASSERT_NE(page, nullptr);
  using C = CStackerPreferences;
  // The first two rows bind the same flags member, so only their text ids tell them apart.
  const struct {
    int text;
    const CMemberAtomBase* member;
    unsigned flags;
  } rows[] = {
      {1267, &C::__Flags, CInterfaceInformation::NoLabel},
      {1259, &C::__Flags, CInterfaceInformation::NoLabel},
      {1266, &C::__NbPreviousGhosts, 0},
      {1265, &C::__NbNextGhosts, 0},
      {1260, &C::__GhostsType, 0},
      {1264, &C::__IncreaseDecreaseTiming, 0},
      {1263, &C::__IncreaseDecreaseFrame, 0},
  };
  const std::vector<CInterfaceInformation::Entry>& entries = page->GetEntries();
  // Must stop on a mismatch: the loop runs over the entries, and an eighth one would read rows[7],
  // past the table's end.
  ASSERT_EQ(entries.size(), std::size(rows));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(rows[i].text);
    EXPECT_EQ(entries[i].label.GetId(), rows[i].text);
    // Compares addresses, so an entry has to refer to the class's own member object, not an equal
    // one.
    EXPECT_EQ(entries[i].member, rows[i].member);
    EXPECT_EQ(entries[i].flags, rows[i].flags);
  }
}

}  // namespace
