// The timeline preference node: its registration, defaults and the unified-timeline switch read
// through the preferences document.

#include "app/preferences/Preferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <gtest/gtest.h>

namespace {

// Releasing the preferences after each test keeps the unified switch, set to true by one test,
// from reaching the test of the defaults, whatever order they run in.
class TimelinePreferencesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void TearDown() override { CPreferences::Release(); }
};

TEST_F(TimelinePreferencesTest, RegisteredUnderOrderKeyNineWithItsDefaults) {
  const auto& registrations = CPreferences::GetRegistrations();
  ASSERT_EQ(registrations.count(9.0f), 1u);
  EXPECT_EQ(registrations.at(9.0f)->GetDataObjectReg(), CTimelinePreferences::ClassReg());

  CTimelinePreferences* node = CTimelinePreferences::Find();
  // A fatal check, since every line after it reads through the pointer.
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->GetUnifiedTimeline());
  EXPECT_EQ(node->GetNbVisibleStacks(), 4);
  EXPECT_EQ(node->GetTimeUnit(), 1);
  EXPECT_EQ(node->GetPlaySpeed(), 1.f);
  EXPECT_EQ(node->GetAudioScrubDuration(), 150);
  EXPECT_EQ(node->GetLabel().GetId(), 432);
}

TEST_F(TimelinePreferencesTest, UnifiedTimelineFollowsTheFirstNode) {
  EXPECT_FALSE(CTimelinePreferences::IsTimelineUnified());
  // The switch is written on the node that Find returns and read back through the static function,
  // so the test fails if the two use different nodes.
  SetMemberValue(CTimelinePreferences::Find(), CTimelinePreferences::__UnifiedTimeline, true);
  EXPECT_TRUE(CTimelinePreferences::IsTimelineUnified());
}

}  // namespace
