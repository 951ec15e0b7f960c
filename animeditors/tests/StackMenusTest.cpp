// The keyed layer's context menus on the time bar and in the Mixer.

#include "animeditors/StackMenus.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<unsigned>;

TEST(StackMenusTest, TimelineMenuFollowsThePlaceAndTheKeysFades) {
  struct Case {
    bool emptyPlace;
    bool fadeIn;
    bool fadeOut;
    Entries expected;
  };
  const Case cases[] = {
      {false, false, false, {1484, 1488, 1477, 1478, 0}},
      {false, true, true, {1484, 1488, 1482, 1483, 0}},
      {false, true, false, {1484, 1488, 1482, 1478, 0}},
      {false, false, true, {1484, 1488, 1477, 1483, 0}},
      // An empty place offers only key creation, whatever the fades of the key index passed.
      {true, true, true, {1479, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.emptyPlace << c.fadeIn << c.fadeOut);
    Entries entries = {7, 8, 9};  // a previous menu is replaced, not extended
    StackMenus::SetupTimelineMenu(c.emptyPlace, c.fadeIn, c.fadeOut, entries);
    EXPECT_EQ(entries, c.expected);
  }
}

TEST(StackMenusTest, MixerMenuOffersOverrideThirdForAnAdditiveFirstLayer) {
  Entries entries;
  StackMenus::SetupMixerMenu(false, entries);
  EXPECT_EQ(entries, (Entries{1047, 1057, 354, 0xFFFFFFFFu, 1076, 0}));

  entries.clear();
  StackMenus::SetupMixerMenu(true, entries);
  EXPECT_EQ(entries, (Entries{1047, 1057, 355, 0xFFFFFFFFu, 1076, 0}));
}

TEST(StackMenusTest, MixerMenuAppendsAfterEntriesAlreadyThere) {
  Entries entries = {42};
  StackMenus::SetupMixerMenu(true, entries);
  EXPECT_EQ(entries, (Entries{42, 1047, 1057, 355, 0xFFFFFFFFu, 1076, 0}));
}

}  // namespace
