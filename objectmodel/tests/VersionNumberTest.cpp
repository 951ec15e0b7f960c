/*
 * Pins the saved form, the valid range and the ordering of version numbers. One test saves the
 * current version to a stream, checks the raw bytes and loads them back from position 0. The
 * others run the range check and the comparison on fixed values, including a headerless version.
 */
#include "objectmodel/BufferStream.h"
#include "objectmodel/VersionNumber.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VersionNumber, CurrentHeaderBytes) {
  CBufferStream stream;
  VersionNumber::SaveVersionNumber(stream);
  const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetLength());
  // Five values of two bytes each, low byte first, so 20, 0 reads as 20.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{20, 0, 3, 0, 13, 0, 0, 0, 0, 0}));
  stream.SetPosition(0);
  // Platform starts at 9 so that the 0 expected below can only come from the load.
  VersionNumber read{0, 0, 0, 0, 9};
  VersionNumber::LoadVersionNumber(stream, read.year, read.package, read.minor, read.wip, read.platform);
  EXPECT_TRUE(read.IsValidHeader());
  EXPECT_TRUE(read.IsSameVersionAs(VersionNumber::Current()));
  EXPECT_EQ(read.platform, 0);
}

TEST(VersionNumber, HeaderRangeTest) {
  // Year may go down to -1, the other checked parts only to 0, and 30 is the top for all four.
  // Platform 99 passes because it is not range-checked.
  const struct {
    VersionNumber version;
    bool valid;
  } cases[] = {
      {{-1, 0, 0, 0, 0}, true},  {{30, 30, 30, 30, 99}, true}, {{-2, 0, 0, 0, 0}, false},
      {{31, 0, 0, 0, 0}, false}, {{1, -1, 0, 0, 0}, false},    {{1, 0, 31, 0, 0}, false},
      {{1, 0, 0, 31, 0}, false}, {{1, 0, 0, -1, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version.year << "." << c.version.package << "." << c.version.minor
                                    << "." << c.version.wip);
    EXPECT_EQ(c.version.IsValidHeader(), c.valid);
  }
}

TEST(VersionNumber, StrictlyPreviousComparesInOrderIgnoringPlatform) {
  const VersionNumber file{1, 2, 0, 0, 7};
  EXPECT_FALSE(file.IsStrictlyPreviousTo(1, 2, 0, 0));
  EXPECT_TRUE(file.IsStrictlyPreviousTo(1, 2, 0, 1));
  EXPECT_TRUE(file.IsStrictlyPreviousTo(1, 3, 0, 0));
  // Package decides first: 2 is above 1, so the two 30s after it no longer count.
  EXPECT_FALSE(file.IsStrictlyPreviousTo(1, 1, 30, 30));
  EXPECT_TRUE(file.IsStrictlyPreviousTo(2, 0, 0, 0));
  const VersionNumber headerless = VersionNumber::Headerless();
  EXPECT_TRUE(headerless.IsStrictlyPreviousTo(1, 2, 0, 0));
  // A headerless version sorts before even this one, whose year is the lowest a valid header may
  // hold.
  EXPECT_TRUE(headerless.IsStrictlyPreviousTo(-1, 3, 6, 5));
  EXPECT_TRUE(headerless.IsStrictlyPreviousTo(19, 3, 1, 0));
}

}  // namespace
