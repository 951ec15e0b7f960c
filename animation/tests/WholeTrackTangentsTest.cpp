// Every key of a track computed at once (a new track, or one read whole), or the keys listed beside
// moved keys, give the tangents that a computation key by key gives, bit for bit, whatever the
// times, modes and rotations.
#include "animation/AnimStackKey.h"
#include "animation/MRSTrackEvaluation.h"
#include "animation/TangentInfo.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <numeric>
#include <random>
#include <vector>

using namespace keymathtest;

namespace {

uint32_t Mode(uint32_t in, uint32_t out) {
  return in | (out << 4);
}

struct WholeTrackCase {
  const char* name;
  size_t entries;
  bool loop;
  int32_t start;
  // Gaps between entries are drawn from these.
  std::vector<int32_t> gaps;
  // Types drawn for each side of each channel of each key.
  std::vector<uint32_t> types;
};

MRSTrackData RandomTrack(const WholeTrackCase& c, std::mt19937& random) {
  std::uniform_real_distribution<float> value(-3.f, 3.f);
  MRSTrackData data;
  data.loop = c.loop;
  int32_t time = c.start;
  for (size_t e = 0; e < c.entries; ++e) {
    CAnimStackKey key;
    key.Time = time;
    data.times.push_back(key);
    time += c.gaps[random() % c.gaps.size()];
    CMRSKey v;
    v.translationX = value(random);
    v.translationY = e % 4 == 1 && e > 0 ? data.values.back().translationY : value(random);
    v.translationZ = value(random);
    // Unit rotations, some the same as the key before, some its opposite sign, some far from it.
    const Quatf turn =
        glm::angleAxis(value(random), glm::normalize(Vec3f(value(random), value(random), 1.f)));
    switch (random() % 4) {
      case 0:
        v.rotation = e > 0 ? data.values.back().rotation : turn;
        break;
      case 1:
        v.rotation = e > 0 ? -data.values.back().rotation : -turn;
        break;
      default:
        v.rotation = turn;
    }
    v.scaleX = 1.f + 0.1f * value(random);
    v.scaleY = v.scaleX;
    v.scaleZ = value(random);
    data.values.push_back(v);
    for (int channel = 0; channel < 9; ++channel)
      data.modes.push_back(Mode(c.types[random() % c.types.size()], c.types[random() % c.types.size()]));
  }
  return data;
}

std::vector<WholeTrackCase> Cases() {
  const uint32_t spline = CTangentInfo::Spline, linear = CTangentInfo::Linear, automatic = CTangentInfo::Auto,
                 stepped = CTangentInfo::Stepped;
  return {
      {"every frame", 400, false, 0, {1}, {spline}},
      {"every frame, looping", 400, true, 0, {1}, {spline}},
      {"uneven gaps, all computed types", 300, false, 12, {1, 2, 2, 7}, {spline, linear, automatic, stepped}},
      {"mixed types, looping", 300, true, -40, {3, 5}, {spline, linear}},
      {"keys at the same time", 200, false, 0, {0, 0, 1, 4}, {spline, linear}},
      {"negative times", 200, false, -100000, {1, 3}, {linear}},
      // Past 2^24 integer times are not all floats: equal gaps do not give equal float gaps.
      {"times past 2^24", 200, false, (1 << 24) + 1, {1, 2, 3}, {spline, linear}},
      {"times about 2^23", 200, false, (1 << 23) - 150, {1, 2}, {spline}},
      {"four entries", 4, false, 0, {10}, {spline, linear}},
      {"five entries, looping", 5, true, 0, {10, 20}, {spline}},
      // Clamped sides depend on the neighbours' distances: their keys are computed key by key.
      {"a clamped side", 100, false, 0, {1, 2}, {spline, CTangentInfo::Clamped}},
  };
}

// The keys `keys` computed from the track's inputs against the walk over every key, bit for bit.
void ExpectTheWalksTangents(const MRSTrackData& data, const std::vector<uint32_t>& keys) {
  const MRSTangentInputs inputs = MRSTangentInputsOf(data, false);
  std::vector<CMRSKey> in(keys.size()), out(keys.size());
  ComputeMRSTangentsFromInputs(inputs, data.times, nullptr, keys, in, out);
  MRSTrackData walked = data;
  ComputeMRSTangents(walked, nullptr);
  int failures = 0;
  for (size_t i = 0; i < keys.size() && failures < 5; ++i) {
    const uint32_t k = keys[i];
    const bool same = MRSSameBits(in[i], walked.tangentsIn[k]) && MRSSameBits(out[i], walked.tangentsOut[k]);
    EXPECT_TRUE(same) << "key " << k << ": in " << Text(in[i].rotation) << " against "
                      << Text(walked.tangentsIn[k].rotation) << ", x " << in[i].translationX << " against "
                      << walked.tangentsIn[k].translationX;
    failures += same ? 0 : 1;
  }
}

TEST(WholeTrackTangents, EveryKeyAtOnceEqualsKeyByKeyBitForBit) {
  PrepareAdapters();
  std::mt19937 random(73);
  for (const WholeTrackCase& c : Cases()) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(::testing::Message() << c.name << ", round " << round);
      const MRSTrackData data = RandomTrack(c, random);
      std::vector<uint32_t> keys(data.times.size() - 1);
      std::iota(keys.begin(), keys.end(), 0u);
      ExpectTheWalksTangents(data, keys);
    }
  }
}

// Some keys of a track listed (those beside moved keys: runs of two, single keys, the first and
// the last, every other key), each stretch of keys between two others computed in one pass and the
// rest key by key, give the tangents of the walk over every key, bit for bit.
TEST(WholeTrackTangents, ListedKeysEqualKeyByKeyBitForBit) {
  PrepareAdapters();
  std::mt19937 random(55);
  for (const WholeTrackCase& c : Cases()) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(::testing::Message() << c.name << ", round " << round);
      const MRSTrackData data = RandomTrack(c, random);
      const uint32_t m = static_cast<uint32_t>(data.times.size() - 1);
      std::vector<uint32_t> keys;
      for (uint32_t k = 0; k < m; ++k) {
        const bool listed = round == 0   ? k % 10 == 9 || k % 10 == 0 || k + 1 == m
                            : round == 1 ? k % 2 == 1
                            : round == 2 ? random() % 3 == 0
                                         : k % 7 == 3;
        if (listed) keys.push_back(k);
      }
      if (keys.empty()) keys.push_back(0);
      ExpectTheWalksTangents(data, keys);
    }
  }
}

}  // namespace
