// The frame range and frame elements of an animation's cached transforms.

#include "animation/AnimCacheInfo.h"
#include "animation/AnimStackKey.h"

#include <gtest/gtest.h>

namespace {

std::vector<CAnimStackKey> Times(const std::vector<int32_t>& frames) {
  std::vector<CAnimStackKey> times;
  for (int32_t f : frames) {
    CAnimStackKey key;
    key.Time = f;
    times.push_back(key);
  }
  return times;
}

TEST(AnimCacheInfo, RangeOverLayers) {
  const auto a = Times({5, 20, 30});   // not looping: last usable key 20
  const auto b = Times({-3, 10, 25});  // looping: the loop key 25 counts
  const auto single = Times({40});     // no usable key: its first time
  struct Case {
    const char* name;
    std::vector<AnimCacheLayerTimes> layers;
    int32_t first, last;
    size_t frames;
  };
  const Case cases[] = {
      {"one layer", {{&a, false}}, 5, 20, 16},
      {"two layers", {{&a, false}, {&b, true}}, -3, 25, 29},
      {"single entry", {{&a, false}, {&single, false}}, 5, 40, 36},
      {"no layer", {}, INT32_MAX, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    AnimCacheInfo info;
    InitMixedCacheRange(info, c.layers);
    EXPECT_EQ(info.firstFrame, c.first) << c.name;
    EXPECT_EQ(info.lastFrame, c.last) << c.name;
    EXPECT_EQ(info.frames.size(), c.frames) << c.name;
  }
}

TEST(AnimCacheInfo, ExtremeRangesAllocateNothingLargeAndUseTheSpare) {
  const auto extreme = Times({INT32_MIN, INT32_MAX, INT32_MAX});
  const auto million = Times({0, 999999, 1000000});
  const auto overMillion = Times({0, 1000000, 1000001});
  EXPECT_EQ(FrameRangeSpan(INT32_MIN, INT32_MAX), int64_t{1} << 32);
  EXPECT_EQ(FrameRangeSpan(INT32_MAX, INT32_MIN), 0);

  AnimCacheInfo none;
  InitMixedCacheRange(none, {});
  EXPECT_TRUE(none.frames.empty());
  EXPECT_EQ(SelectFrameCacheInfo(none, 0), &none.spare);

  AnimCacheInfo info;
  InitMixedCacheRange(info, {{&extreme, false}});
  EXPECT_EQ(info.firstFrame, INT32_MIN);
  EXPECT_EQ(info.lastFrame, INT32_MAX);
  EXPECT_TRUE(info.frames.empty());
  EXPECT_EQ(SelectFrameCacheInfo(info, 12), &info.spare);
  EXPECT_EQ(info.spareFrame, 12);

  InitMixedCacheRange(info, {{&million, false}});
  EXPECT_EQ(info.frames.size(), 1000000u);
  InitMixedCacheRange(info, {{&overMillion, false}});
  EXPECT_TRUE(info.frames.empty());
  EXPECT_EQ(SelectFrameCacheInfo(info, 500), &info.spare);
}

TEST(AnimCacheInfo, SpareServesOneOutsideFrameAtATime) {
  const auto times = Times({10, 20, 30});
  AnimCacheInfo info;
  InitMixedCacheRange(info, {{&times, false}});
  ASSERT_EQ(info.frames.size(), 11u);
  FrameCacheInfo* inside = SelectFrameCacheInfo(info, 13);
  EXPECT_EQ(inside, &info.frames[3]);
  inside->computed = true;
  EXPECT_TRUE(SelectFrameCacheInfo(info, 13)->computed);

  // Alternating just outside both ends recomputes the spare each time; one frame twice does not.
  for (int32_t frame : {9, 21, 9, 21}) {
    FrameCacheInfo* spare = SelectFrameCacheInfo(info, frame);
    EXPECT_EQ(spare, &info.spare);
    EXPECT_FALSE(spare->computed) << frame;
    spare->computed = true;
  }
  EXPECT_TRUE(SelectFrameCacheInfo(info, 21)->computed);

  // Dropping keeps the transforms of the spare and of every frame, to be computed again in place,
  // but marks everything for recomputation.
  info.spare.transforms.resize(4);
  info.frames[3].transforms.resize(4);
  DropFrameCacheInfo(info, {{&times, false}});
  EXPECT_EQ(info.spareFrame, INT32_MAX);
  EXPECT_FALSE(info.spare.computed);
  EXPECT_EQ(info.spare.transforms.size(), 4u);
  EXPECT_FALSE(SelectFrameCacheInfo(info, 13)->computed);
  EXPECT_EQ(info.frames[3].transforms.size(), 4u);
}

}  // namespace
