// The editors' frame and millisecond conversions: a table of the cases animators meet, and every
// integer from -10,000 to 10,000 at 24, 25 and 30 frames a second against an independent numpy
// float32 transcription of the rules (reference/time_unit_reference.py). Runs Debian's python3 and
// fails, naming the package, when it or numpy is missing.

#include "app/preferences/TimelinePreferences.h"
#include "tests/support/NumpyRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using C = CTimelinePreferences;

TEST(TimeUnit, FramesAndMillisecondsRoundHalfUp) {
  EXPECT_EQ(C::TimeUnitFactor(1, 24), 1.f);
  EXPECT_EQ(C::TimeUnitFactor(0, 0), 1.f);  // no rate: frames
  const float at24 = C::TimeUnitFactor(0, 24);
  struct Case {
    float factor;
    int32_t frames;
    int32_t shown;
  };
  const Case shown[] = {
      {at24, 2, 83},     // 83.33
      {at24, 3, 125},    // 125.0
      {at24, -2, -83},   // -83.33: negative times round like positive ones
      {at24, -3, -125},  // -125.0 exactly, not -124
      {1.f, -7, -7},     // frames stay frames
      {1.f, 0, 0},
  };
  for (const Case& c : shown) {
    SCOPED_TRACE(c.frames);
    EXPECT_EQ(C::FramesToShown(c.frames, c.factor), c.shown);
  }
  struct Typed {
    float factor;
    int32_t value;
    int32_t frames;
  };
  const Typed typed[] = {
      {at24, 100, 2},  // 2.4 frames
      {at24, 125, 3},  // 3.0
      {at24, 21, 1},   // 0.504: half a frame and more goes up
      {at24, 20, 0},   // 0.48
      {at24, -100, -2}, {1.f, -7, -7},
  };
  for (const Typed& c : typed) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(C::ShownToFrames(c.value, c.factor), c.frames);
  }
  // Beyond the 32-bit range the result is clamped, not undefined.
  EXPECT_EQ(C::FramesToShown(2147483647, 1000.f), 2147483647);
  EXPECT_EQ(C::FramesToShown(-2147483647 - 1, 1000.f), -2147483647 - 1);
}

TEST(TimeUnit, NumpyFloat32RulesGiveTheSameValues) {
  std::string peerOutput;
  ASSERT_TRUE(pomtest::RunNumpyScript(
      QStringLiteral(POM_SOURCE_DIR "/animeditors/tests/reference/time_unit_reference.py"), peerOutput));
  std::istringstream lines(peerOutput);
  std::string line;
  int rates = 0;
  uint32_t rate = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "rate") {
      in >> rate;
      ++rates;
      continue;
    }
    ASSERT_TRUE(kind == "shown" || kind == "frames") << kind;
    const float factor = C::TimeUnitFactor(0, rate);
    std::vector<int64_t> peer;
    for (int64_t v = 0; in >> v;) peer.push_back(v);
    ASSERT_EQ(peer.size(), 20001u);
    int mismatches = 0;
    for (int32_t x = -10000; x <= 10000; ++x) {
      const int64_t mine = kind == "shown" ? C::FramesToShown(x, factor) : C::ShownToFrames(x, factor);
      const int64_t expected = peer[static_cast<size_t>(x + 10000)];
      if (mine != expected && ++mismatches <= 5)
        ADD_FAILURE() << kind << " at " << rate << " fps of " << x << ": " << mine << ", numpy " << expected;
    }
    EXPECT_EQ(mismatches, 0) << kind << " at " << rate << " fps";
  }
  EXPECT_EQ(rates, 3);
}

}  // namespace
