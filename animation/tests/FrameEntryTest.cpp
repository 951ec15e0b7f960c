// One frame of a move/rotate/scale track computed alone gives exactly the entry of the whole
// per-frame list: in every segment, past the last key, across loops, with stepped channels and with
// keys re-expressed between spaces; the spaces of the frames taken by runs from the keys.

#include "animation/AnimStackKey.h"
#include "animation/AnimTrackMRS.h"
#include "animation/FrameList.h"
#include "animation/KeyReader.h"
#include "animation/MRSTrackEvaluation.h"
#include "animation/TangentInfo.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace keymathtest;

namespace {

// Re-expresses values between two spaces (B lies 100 further along x than A) and counts the calls.
class CountingSpaces : public MRSTrackHooks {
 public:
  // Only the destination space decides the shift: into A adds 100 to x, into any other space takes
  // 100 away. A key at x = -3 held in B thus reads 97 in A. The counter is mutable because the
  // hook is const.
  void ConvertKeyToNewSpace(CMRSKey& key, int, CObject3D* newSpace, CObject3D*) const override {
    ++calls;
    key.translationX += newSpace == A() ? 100.f : -100.f;
    // Leaves a mark that does not cancel out: going from A to B and back restores x but leaves
    // scaleY 1.0 higher, so a superfluous or missing conversion shows in the values.
    key.scaleY += 0.5f;
  }
  uint32_t GetAutoIKTangentType(int) const override { return CTangentInfo::Spline; }
  // Made-up addresses that serve only as identities to compare; nothing may dereference them.
  static CObject3D* A() { return reinterpret_cast<CObject3D*>(0x10); }
  static CObject3D* B() { return reinterpret_cast<CObject3D*>(0x20); }
  mutable int calls = 0;
};

struct TrackCase {
  const char* name;
  std::vector<int> times;
  bool loop;
  uint32_t mode;  // tangent mode word of every channel (in | out << 4)
  bool spaces;    // keys alternate between spaces A and B
};

// Builds the keys without their tangents, so ComputeMRSTangents has to run on the result before it
// is evaluated. Values differ between neighbouring keys: x cycles through -3, 4, 11, y climbs by
// 0.25 and scaleZ alternates between 1 and 2.
MRSTrackData Track(const TrackCase& c) {
  MRSTrackData data;
  data.loop = c.loop;
  for (size_t i = 0; i < c.times.size(); ++i) {
    CAnimStackKey entry;
    entry.Time = c.times[i];
    data.times.push_back(entry);
    CMRSKey value;
    value.translationX = float(i % 3) * 7.f - 3.f;
    value.translationY = float(i) * 0.25f;
    value.scaleZ = 1.f + float(i % 2);
    data.values.push_back(value);
    // A space belongs to the interval that starts at its key, so the last key gets none: four keys
    // give A, B, A.
    if (c.spaces && i + 1 < c.times.size())
      data.spaces.push_back(i % 2 ? CountingSpaces::B() : CountingSpaces::A());
  }
  // Nine mode words per key, all the same here; four keys need 36.
  data.modes.assign(c.times.size() * 9, c.mode);
  return data;
}

// Bit-for-bit equal channels.
bool SameBytes(const CMRSKey& a, const CMRSKey& b) {
  // Stricter than ==: 0 and -0 differ, while identical NaN patterns match. Comparing channel by
  // channel keeps anything else in the key out of the result.
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
  return same(a.translationX, b.translationX) && same(a.translationY, b.translationY) &&
         same(a.translationZ, b.translationZ) && same(a.rotation, b.rotation) && same(a.scaleX, b.scaleX) &&
         same(a.scaleY, b.scaleY) && same(a.scaleZ, b.scaleZ);
}

TEST(FrameEntry, EachEntryAloneEqualsTheWholeListsEntry) {
  PrepareAdapters();
  const uint32_t spline = CTangentInfo::Spline | (CTangentInfo::Spline << 4);
  const uint32_t stepped = CTangentInfo::Linear | (CTangentInfo::Stepped << 4);
  // Besides ordinary layers, the cases hold intervals of no length (4 to 4) and intervals running
  // backwards (8 to 3), where finding the segment of a single entry could easily disagree with
  // filling the whole list.
  const std::vector<TrackCase> cases = {
      {"smooth", {0, 4, 9, 15, 22}, false, spline, false},
      {"looping", {2, 6, 9, 15}, true, spline, false},
      {"stepped out tangents", {0, 3, 8, 12}, false, stepped, false},
      {"keys in two spaces", {0, 5, 10, 20, 26}, false, spline, true},
      {"looping across spaces", {0, 5, 10, 20}, true, spline, true},
      {"stepped across spaces", {0, 3, 8, 12, 19}, false, stepped, true},
      {"keys sharing a time across spaces", {0, 4, 4, 9, 12, 20}, false, spline, true},
      {"keys out of order across spaces", {0, 8, 3, 12, 15, 18}, false, spline, true},
      {"looping, out of order, across spaces", {5, 2, 9, 14, 20}, true, spline, true},
      {"last key past the range across spaces", {0, 5, 9, 40}, true, spline, true},
      {"two entries", {3, 9}, false, spline, false},
      {"one entry", {3}, false, spline, false},
  };
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.name);
    MRSTrackData data = Track(c);
    CountingSpaces hooks;
    ComputeMRSTangents(data, &hooks);
    const int frames = MRSFrameCount(data.times, data.loop);
    const auto list = BuildMRSFrameList(frames, data, &hooks);
    ASSERT_EQ(list->values.size(), static_cast<size_t>(std::max(frames, 0)));
    // Starts one before the first entry and ends one past the last; both lie outside the list and
    // must give a default key.
    for (int entry = -1; entry <= frames; ++entry) {
      SCOPED_TRACE(entry);
      const CMRSKey alone = EvaluateMRSFrameEntry(frames, data, &hooks, entry);
      const CMRSKey expected = entry >= 0 && entry < frames ? list->values[size_t(entry)] : CMRSKey();
      EXPECT_TRUE(SameBytes(alone, expected));
    }
  }
}

// Entry 12 lies between the keys at 10 (space A) and 20 (space B), so one conversion is enough to
// bring both ends of that interval into one space. Converting the other intervals as well would
// raise the count.
TEST(FrameEntry, OnlyTheEntrysSegmentIsReexpressed) {
  PrepareAdapters();
  MRSTrackData data =
      Track({"", {0, 5, 10, 20, 26}, false, CTangentInfo::Linear | (CTangentInfo::Linear << 4), true});
  // The tangents get no hooks, so the counter sees only the conversions of the evaluation below.
  ComputeMRSTangents(data, nullptr);
  CountingSpaces hooks;
  EvaluateMRSFrameEntry(MRSFrameCount(data.times, data.loop), data, &hooks, 12);
  EXPECT_EQ(hooks.calls, 1);
}

// Checks the compact runs against the frame-by-frame list, which serves as the reference. A null
// space is compared like any other value, so a run without a space must cover the same frames as
// in the list.
TEST(FrameEntry, SpaceRunsGiveEveryFramesSpace) {
  CObject3D* const a = reinterpret_cast<CObject3D*>(0x10);
  CObject3D* const b = reinterpret_cast<CObject3D*>(0x20);
  struct SpaceCase {
    const char* name;
    std::vector<int32_t> times;
    bool loop;
    // One space per interval, hence normally one fewer than the times; the "fewer spaces than
    // keys" case gives a single one for four keys.
    std::vector<CObject3D*> keySpaces;
  };
  const std::vector<SpaceCase> cases = {
      {"layer", {0, 4, 9, 15}, false, {a, nullptr, b}},
      {"looping layer", {2, 6, 9, 15}, true, {b, a, nullptr, a}},
      {"last key past the range", {0, 5, 30}, true, {a, b}},
      {"fewer spaces than keys", {0, 3, 8, 12}, false, {b}},
      {"two entries", {3, 9}, false, {a}},
      {"one entry", {3}, false, {a}},
      {"keys sharing a time", {0, 4, 4, 9, 12}, false, {a, b, nullptr, b}},
      {"keys out of order", {0, 8, 3, 12, 15}, false, {b, a, b, a}},
      {"first keys at one time", {2, 2, 6, 9}, true, {a, b, a}},
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // MRSFrameCount takes key entries while the space functions take plain times, so the same
    // times are held in both forms.
    std::vector<CAnimStackKey> entries(c.times.size());
    for (size_t i = 0; i < c.times.size(); ++i) entries[i].Time = c.times[i];
    const int frames = MRSFrameCount(entries, c.loop) + 3;  // a few entries past the layer as well
    const std::vector<CObject3D*> list = CAnimTrackMRS::SpaceFrames(frames, c.times, c.loop, c.keySpaces);
    const std::vector<CAnimTrackMRS::SpaceRun> runs =
        CAnimTrackMRS::SpaceRuns(frames, c.times, c.loop, c.keySpaces);
    // The number of runs is bounded by the keys, not by the frames: four keys allow at most five
    // runs, however long the layer is.
    EXPECT_LE(runs.size(), c.times.size() + 1);
    for (int entry = 0; entry < frames; ++entry) {
      SCOPED_TRACE(entry);
      EXPECT_EQ(CAnimTrackMRS::SpaceOfRuns(runs, entry), list[size_t(entry)]);
    }
  }
}

}  // namespace
