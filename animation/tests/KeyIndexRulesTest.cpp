// Counting keys and frames of a time array, and mapping neighbouring key indices into it, looping or
// not.

#include "animation/KeyIndexRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pins the frame and key counts and the index mapping with plain values; the last entry of a time
// array ends the range and is no usable key.
TEST(KeyIndexRules, CountsKeysAndFrames) {
  const std::vector<int32_t> keys{0, 10, 20};
  // Without looping the frames run from 0 through the last usable key at 10, so 11; looping runs
  // on to the end entry at 20, so 21.
  EXPECT_EQ(NbFramesOfTimes(keys.data(), keys.size(), false), 11u);
  EXPECT_EQ(NbFramesOfTimes(keys.data(), keys.size(), true), 21u);
  const int32_t two[] = {0, 40};
  for (bool loop : {false, true}) {
    EXPECT_EQ(NbFramesOfTimes(two, 2, loop), 1u);
    EXPECT_EQ(NbFramesOfTimes(two, 1, loop), 0u);
    EXPECT_EQ(NbFramesOfTimes(two, 0, loop), 0u);
  }
  EXPECT_EQ(NbKeysConsideringLoop(1, false), 0u);
  EXPECT_EQ(NbKeysConsideringLoop(1, true), 1u);
  EXPECT_EQ(NbKeysConsideringLoop(0, true), 0u);
}

TEST(KeyIndexRules, MapsNeighbouringKeyIndicesIntoTheUsableKeys) {
  struct Case {
    int index;
    uint32_t looping, clamped;
  };
  // Five entries: keys 0 to 3.
  const Case cases[] = {{-1, 3, 0}, {4, 0, 3}, {-5, 3, 0}, {7, 3, 3}, {2, 2, 2}, {-4, 0, 0}};
  for (const Case& c : cases) {
    // Looping wraps by the four usable keys: -5 + 8 gives 3.
    EXPECT_EQ(ConvertPotentialOutsideToInsideArrayKeyIndex(c.index, 5, true), c.looping) << c.index;
    EXPECT_EQ(ConvertPotentialOutsideToInsideArrayKeyIndex(c.index, 5, false), c.clamped) << c.index;
  }
  for (int index : {-3, 0, 9}) EXPECT_EQ(ConvertPotentialOutsideToInsideArrayKeyIndex(index, 1, true), 0u);
  // Without looping a single entry leaves no usable key, and index 9 comes back unchanged.
  EXPECT_EQ(ConvertPotentialOutsideToInsideArrayKeyIndex(9, 1, false), 9u);
}

}  // namespace
