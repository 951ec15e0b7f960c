// The Stacker's key-time arithmetic on plain times: the displayed unit, the timing edits with the
// time bar's frame following its entry, and the orders and times of key moves and copies.

#include "animeditors/StackerKeyTimes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Times = std::vector<int32_t>;
using Bytes = std::vector<uint8_t>;
using Order = std::vector<uint32_t>;
namespace K = StackerKeyTimes;

TEST(StackerKeyTimesTest, DisplayUnitRoundsBothWaysInFloat) {
  EXPECT_FLOAT_EQ(K::UnitFactor(1, 24), 1.f);
  EXPECT_FLOAT_EQ(K::UnitFactor(0, 24), 1000.f / 24.f);
  EXPECT_FLOAT_EQ(K::UnitFactor(0, 0), 1.f);  // no frame rate: frames
  const float ms24 = K::UnitFactor(0, 24);
  // 100 / 41.67 + 0.5 = 2.9: two frames, shown again as 83 ms.
  EXPECT_EQ(K::ToFrames(100, ms24), 2);
  EXPECT_EQ(K::ToDisplay(2, ms24), 83);
  EXPECT_EQ(K::ToDisplay(10, ms24), 417);
  EXPECT_EQ(K::ToFrames(40, K::UnitFactor(0, 25)), 1);
  EXPECT_EQ(K::ToFrames(50, K::UnitFactor(0, 30)), 2);
  // Below zero halves round up too: a negative frame shows as itself, -2.4 frames reads as -2.
  EXPECT_EQ(K::ToDisplay(-3, 1.f), -3);
  EXPECT_EQ(K::ToFrames(-9999, 1.f), -9999);
  EXPECT_EQ(K::ToFrames(-100, ms24), -2);
  EXPECT_EQ(K::ToDisplay(-2, ms24), -83);
  // Values beyond the 32-bit range saturate instead of wrapping.
  EXPECT_EQ(K::ToDisplay(int64_t{1} << 40, ms24), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(K::ToFrames(std::numeric_limits<int32_t>::min(), 0.001f), std::numeric_limits<int32_t>::min());
}

TEST(StackerKeyTimesTest, SetKeyTimeMovesTheTailAndTheTimeBarWithIt) {
  struct Case {
    Times before;
    uint32_t index;
    int32_t time;
    int32_t current;
    Times after;
    int32_t currentAfter;
  } cases[] = {
      {{0, 10, 20, 30, 40}, 2, 25, 30, {0, 10, 25, 35, 45}, 35},
      // Not after the previous entry: one frame after it.
      {{0, 10, 20, 30, 40}, 2, 5, 0, {0, 10, 11, 21, 31}, 0},
      // Entry 0 may go below zero; a current frame between keys stays.
      {{0, 10, 20}, 0, -5, 4, {-5, 5, 15}, 4},
      // The frame follows one entry only, even when it lands on the next entry's old time.
      {{0, 10, 20}, 1, 20, 10, {0, 20, 30}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " to " << c.time);
    Times times = c.before;
    int32_t current = c.current;
    ASSERT_TRUE(K::SetKeyTime(times, c.index, c.time, current));
    EXPECT_EQ(times, c.after);
    EXPECT_EQ(current, c.currentAfter);
  }
  Times times = {0, 10};
  int32_t current = 0;
  EXPECT_FALSE(K::SetKeyTime(times, 2, 5, current));
  // A tail pushed past the 32-bit range is refused whole.
  times = {0, 10, std::numeric_limits<int32_t>::max() - 5};
  EXPECT_FALSE(K::SetKeyTime(times, 1, 100, current));
  EXPECT_EQ(times, (Times{0, 10, std::numeric_limits<int32_t>::max() - 5}));
}

TEST(StackerKeyTimesTest, SetKeyGapGivesTheSelectedKeysTheSameGap) {
  const Times before = {0, 5, 15, 30, 50};
  const Bytes selection = {0, 1, 0, 1, 1};
  struct Case {
    uint32_t gapIndex;
    const Bytes* selection;
    Times after;
  } cases[] = {
      // Gap of entry 3 (selected): entries 1, 3 and 4 all take 8; gap 2 (10) stays.
      {2, &selection, {0, 8, 18, 26, 34}},
      // Gap of entry 2 (not selected): only its own.
      {1, &selection, {0, 5, 13, 28, 48}},
      {2, nullptr, {0, 5, 15, 23, 43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << c.gapIndex);
    Times times = before;
    int32_t current = 15;
    ASSERT_TRUE(K::SetKeyGap(times, c.gapIndex, 8, c.selection, current));
    EXPECT_EQ(times, c.after);
    EXPECT_EQ(current, c.after[2]);
  }
  // A gap below one frame (possible from a replayed log) becomes one frame: times stay ascending.
  Times times = before;
  int32_t current = 0;
  ASSERT_TRUE(K::SetKeyGap(times, 0, -4, nullptr, current));
  EXPECT_EQ(times, (Times{0, 1, 11, 26, 46}));
  Times single = {7};
  EXPECT_FALSE(K::SetKeyGap(single, 0, 3, nullptr, current));
}

TEST(StackerKeyTimesTest, StepKeyGapsStopsAtTheFirstGapThatWouldFallBelowOne) {
  int32_t current = 0;
  // Increase by 4 frames on gaps 3 and 8.
  Times times = {0, 3, 11, 20};
  ASSERT_TRUE(K::StepKeyGaps(times, {1, 2}, 4, 1.f, current));
  EXPECT_EQ(times, (Times{0, 7, 19, 28}));
  // Decrease by 4 on gaps 10 and 2: the 10 becomes 6 and the 2 stops it; later keys keep theirs.
  times = {0, 10, 12, 20, 23};
  ASSERT_TRUE(K::StepKeyGaps(times, {1, 2, 4}, -4, 1.f, current));
  EXPECT_EQ(times, (Times{0, 6, 8, 16, 19}));
  // Key 0 has no gap of its own and is skipped; a first stop changes nothing.
  times = {0, 2, 4};
  EXPECT_FALSE(K::StepKeyGaps(times, {0, 1}, -4, 1.f, current));
  EXPECT_EQ(times, (Times{0, 2, 4}));
  // In milliseconds at 24 fps: 2 frames show as 83, + 100 = 183 ms, read back as 4 frames.
  times = {0, 2, 5};
  current = 5;
  ASSERT_TRUE(K::StepKeyGaps(times, {1}, 100, K::UnitFactor(0, 24), current));
  EXPECT_EQ(times, (Times{0, 4, 7}));
  EXPECT_EQ(current, 7);
}

TEST(StackerKeyTimesTest, GapSumScalesTheSelectedGapsInSixtyFourBits) {
  const Bytes selected = {0, 1, 1, 0};
  struct Case {
    Times before;
    int32_t total;
    Times after;
  } cases[] = {
      {{0, 10, 30, 35}, 30, {0, 10, 30, 35}},
      {{0, 10, 30, 35}, 10, {0, 3, 9, 14}},
      {{0, 10, 30, 35}, 1, {0, 1, 2, 7}},
      // gap * total = 1e9 * 1.5e9 would wrap in 32 bits.
      {{0, 1000000000, 2000000000, 2000000001}, 1500000000, {0, 750000000, 1500000000, 1500000001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "total " << c.total);
    Times times = c.before;
    int32_t current = c.before[3];
    ASSERT_TRUE(K::SetKeyGapSum(times, &selected, c.total, current));
    EXPECT_EQ(times, c.after);
    EXPECT_EQ(current, c.after[3]);
  }
  // Without a selected gap, or with one entry, nothing changes.
  Times times = {0, 10, 30};
  int32_t current = 0;
  EXPECT_FALSE(K::SetKeyGapSum(times, nullptr, 10, current));
  const Bytes firstOnly = {1, 0, 0};
  EXPECT_FALSE(K::SetKeyGapSum(times, &firstOnly, 10, current));
  Times single = {4};
  EXPECT_FALSE(K::SetKeyGapSum(single, &selected, 10, current));
}

TEST(StackerKeyTimesTest, KeyListsOfMovesAndCopiesMustBeAscendingAndBeforeTheFinalEntry) {
  struct Case {
    uint32_t count;
    uint32_t target;
    Order keys;
    bool valid;
  } cases[] = {
      {6, 4, {1, 2}, true},  {6, 5, {0}, true},
      {6, 0, {4}, true},     {6, 4, {}, false},
      {6, 4, {2, 1}, false}, {6, 4, {1, 1}, false},
      {6, 4, {5}, false},    {6, 6, {1}, false},
      {1, 0, {0}, false},    {6, 4, {0xFFFFFFFFu}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " target " << c.target);
    EXPECT_EQ(K::IsValidKeyList(c.count, c.target, c.keys), c.valid);
  }
}

TEST(StackerKeyTimesTest, MovedKeysCarryTheirGapsAndTheFirstTimeStays) {
  // Gaps 5, 6, 7, 8 on entries 1 to 4, final gap 10.
  const Times times = {0, 5, 11, 18, 26, 36};
  Order order = K::MoveOrder(6, 4, {1, 2});
  EXPECT_EQ(order, (Order{0, 3, 1, 2, 4, 5}));
  Times retimed = K::RetimeInOrder(times, order);
  EXPECT_EQ(retimed, (Times{0, 7, 12, 18, 26, 36}));
  // Key 0 moved away takes the gap of key 1; the new first key starts at the old first time.
  const Times shifted = {100, 105, 111, 118, 126, 136};
  order = K::MoveOrder(6, 3, {0});
  EXPECT_EQ(order, (Order{1, 2, 0, 3, 4, 5}));
  EXPECT_EQ(K::RetimeInOrder(shifted, order), (Times{100, 106, 111, 118, 126, 136}));
  // A target past every remaining key puts the keys last, before the final entry.
  EXPECT_EQ(K::MoveOrder(6, 5, {1}), (Order{0, 2, 3, 4, 1, 5}));
}

TEST(StackerKeyTimesTest, CopiedKeysAreInsertedBeforeTheTargetWithTheirGaps) {
  const Times times = {0, 5, 11, 18};
  const Order order = K::CopyOrder(4, 1, {1, 2});
  EXPECT_EQ(order, (Order{0, 1, 2, 1, 2, 3}));
  EXPECT_EQ(K::RetimeInOrder(times, order), (Times{0, 5, 11, 16, 22, 29}));
  EXPECT_EQ(K::CopyOrder(4, 3, {0}), (Order{0, 1, 2, 0, 3}));
}

}  // namespace
