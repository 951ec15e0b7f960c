// Both tangents of a key computed together against the channel adapters called one side at a time,
// bit for bit: every combination of kept, flat and computed sides, spline and linear continuity,
// rotations that flip hemisphere between keys, neighbours too close in time, and a walk over a
// track's keys in order that reuses the rotation's segment logarithm from one key to the next, as
// well as keys visited out of order with the same memo.

#include "scene/KeyAdapterBase.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyTangents.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace keymathtest;

namespace {

// What the adapters give, one side and one group at a time, starting from the stored tangents.
void AdapterTangents(const CMRSKey& p, const CMRSKey& c, const CMRSKey& x, float t0, float t1, float t2,
                     const CMRSTangentSide* sideIn, const CMRSTangentSide* sideOut, CMRSKey& in, CMRSKey& out) {
  for (size_t g = 0; g < CMRSKey::AdaptersList.size(); ++g) {
    const CKeyAdapterBase& adapter = *CMRSKey::AdaptersList[g];
    if (sideOut[g].kind == CMRSTangentSide::Flat) adapter.SetFlat(out);
    if (sideOut[g].kind == CMRSTangentSide::Compute)
      adapter.ComputeTangentOut(out, p, c, x, t0, t1, t2, 0.f, sideOut[g].continuity, 0.f);
    if (sideIn[g].kind == CMRSTangentSide::Flat) adapter.SetFlat(in);
    if (sideIn[g].kind == CMRSTangentSide::Compute)
      adapter.ComputeTangentIn(in, p, c, x, t0, t1, t2, 0.f, sideIn[g].continuity, 0.f);
  }
}

// Keys along a track: random ones, a rotation on the other hemisphere of its neighbour, the same
// rotation twice, zero and unnormalised rotations, signed zeros.
std::vector<CMRSKey> TrackKeys() {
  KeyGenerator generator(29);
  std::vector<CMRSKey> keys;
  for (int i = 0; i < 10; ++i) keys.push_back(generator.Key());
  keys.push_back(CMRSKey(Vec3f(1.f), -keys.back().rotation, Vec3f(2.f)));
  keys.push_back(keys.back());
  keys.push_back(CMRSKey(Vec3f(-0.f, 0.f, -0.f), Quatf(-1.f, -0.f, 0.f, -0.f), Vec3f(-1.f, 1.f, -0.5f)));
  keys.push_back(CMRSKey(Vec3f(1e-8f, -3.f, 7.f), Quatf(0.f, 0.f, 0.f, 0.f), Vec3f(2.f, 2.f, 2.f)));
  keys.push_back(CMRSKey(Vec3f(5.f), Quatf(2.f, 0.5f, -1.f, 0.25f), Vec3f(-2.f, -3.f, -4.f)));
  keys.push_back(CMRSKey(Vec3f(5.f), Quatf(1.f, 1e-9f, 0.f, 0.f), Vec3f(1.f)));
  for (int i = 0; i < 6; ++i) {
    CMRSKey key = generator.Key();
    if (i % 2) key.rotation = -key.rotation;
    keys.push_back(key);
  }
  return keys;
}

// Frames of the keys: regular, uneven, two keys at one frame (a span below the time epsilon with
// the neighbour), negative and large frames.
std::vector<float> TrackTimes(size_t count) {
  std::vector<float> times;
  float t = -40.f;
  for (size_t i = 0; i < count; ++i) {
    t += 1.f + 3.f * float(i % 4);
    times.push_back(i % 9 == 7 ? times.back() : t);
  }
  times[3] = 16777216.f;
  times[4] = 16777220.f;
  times[12] = times[11] + 0.000001f;
  return times;
}

class MRSKeyTangentsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareAdapters(); }
};

TEST_F(MRSKeyTangentsTest, BothSidesMatchTheAdaptersBitForBit) {
  const std::vector<CMRSKey> keys = TrackKeys();
  const std::vector<float> times = TrackTimes(keys.size());
  const CMRSTangentSide kSides[] = {{CMRSTangentSide::Compute, 0.f},
                                    {CMRSTangentSide::Compute, -1.f},
                                    {CMRSTangentSide::Flat, 0.f},
                                    {CMRSTangentSide::Keep, 0.f}};
  KeyGenerator stored(3);
  // The walk with one memo over every key in order, for each pair of side kinds (the same for every
  // group, then varied group by group); then the same keys backwards, where the memo never
  // matches, and without a memo.
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t combination = 0; combination < 16 + 4; ++combination) {
      CMRSTangentSide sideIn[7];
      CMRSTangentSide sideOut[7];
      for (size_t g = 0; g < 7; ++g) {
        const size_t pick = combination < 16 ? combination : combination * 7 + g * 3;
        sideIn[g] = kSides[pick % 4];
        sideOut[g] = kSides[(pick / 4 + g * (combination >= 16)) % 4];
      }
      CQuatSegmentLogMemo memo;
      for (size_t step = 1; step + 1 < keys.size(); ++step) {
        const size_t k = pass == 1 ? keys.size() - 1 - step : step;
        SCOPED_TRACE(testing::Message() << "pass " << pass << ", sides " << combination << ", key " << k);
        const CMRSKey storedIn = stored.Key();
        const CMRSKey storedOut = stored.Key();
        CMRSKey expectedIn = storedIn, expectedOut = storedOut;
        AdapterTangents(keys[k - 1], keys[k], keys[k + 1], times[k - 1], times[k], times[k + 1], sideIn, sideOut,
                        expectedIn, expectedOut);
        CMRSKey in = storedIn, out = storedOut;
        ComputeMRSKeyTangentsBothSides(keys[k - 1], keys[k], keys[k + 1], times[k - 1], times[k], times[k + 1],
                                       sideIn, sideOut, in, out, pass == 2 ? nullptr : &memo);
        ASSERT_TRUE(SameBits(expectedIn, in)) << "incoming";
        ASSERT_TRUE(SameBits(expectedOut, out)) << "outgoing";
      }
    }
  }
}

TEST_F(MRSKeyTangentsTest, AMemoOfAnotherProductIsNotUsed) {
  // A memo left by other keys (or filled with another segment) gives way to the product at hand.
  const std::vector<CMRSKey> keys = TrackKeys();
  const CMRSTangentSide spline[7] = {};
  CQuatSegmentLogMemo memo;
  memo.valid = true;
  memo.product = Quatf(0.5f, 0.5f, 0.5f, 0.5f);
  memo.log = Quatf(9.f, 9.f, 9.f, 9.f);
  CMRSKey expectedIn, expectedOut, in, out;
  AdapterTangents(keys[1], keys[2], keys[3], 0.f, 2.f, 5.f, spline, spline, expectedIn, expectedOut);
  ComputeMRSKeyTangentsBothSides(keys[1], keys[2], keys[3], 0.f, 2.f, 5.f, spline, spline, in, out, &memo);
  EXPECT_TRUE(SameBits(expectedIn, in));
  EXPECT_TRUE(SameBits(expectedOut, out));
}

}  // namespace
