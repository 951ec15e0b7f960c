// Neighbouring keys across loops and spaces.

#include "animation/AnimStackKey.h"
#include "animation/KeyReader.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <gtest/gtest.h>

using namespace keymathtest;

namespace {

// Checks how key readers resolve neighbours at the ends of a layer and between keys held in
// different spaces. Times and X build small layers whose values are told apart by their x
// translation alone. FillKeyListWithBorders turns them into a list with one extra entry at each
// end, which the reader then queries through Read. OffsetSpaces stands in for the space
// conversion, so a shift of 100 in x shows which value was converted and a call count shows when
// none was.
std::vector<CAnimStackKey> Times(const std::vector<int>& frames) {
  std::vector<CAnimStackKey> times;
  for (int f : frames) {
    CAnimStackKey key;
    key.Time = f;
    times.push_back(key);
  }
  return times;
}

TEST(KeyReader, OutsideIndicesMapToUsableKeys) {
  const std::vector<CAnimStackKey> five = Times({0, 10, 20, 30, 40});
  const KeyReaderBase looping(true, &five);
  const KeyReaderBase clamped(false, &five);
  const int indices[] = {-1, 4, -5, 7, 2};
  const uint32_t loopKeys[] = {3, 0, 3, 3, 2};
  const uint32_t clampedKeys[] = {0, 3, 0, 3, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(looping.ConvertPotentialOutsideToInsideArrayKeyIndex(indices[i]), loopKeys[i]) << indices[i];
    EXPECT_EQ(clamped.ConvertPotentialOutsideToInsideArrayKeyIndex(indices[i]), clampedKeys[i]) << indices[i];
  }
  const std::vector<CAnimStackKey> one = Times({7});
  const KeyReaderBase single(true, &one);
  // A single entry still counts as key 0 when looping, so every index lands on it.
  for (int i : {-3, 0, 5}) EXPECT_EQ(single.ConvertPotentialOutsideToInsideArrayKeyIndex(i), 0u);

  // Key times lie whole loop lengths (40) away in a looping layer, clamped otherwise.
  EXPECT_EQ(looping.KeyTime(-1), -10);
  EXPECT_EQ(looping.KeyTime(4), 40);
  EXPECT_EQ(looping.KeyTime(5), 50);
  // Index -5 is key 3 two loops back: 30 - 2 * 40 = -50.
  EXPECT_EQ(looping.KeyTime(-5), -50);
  EXPECT_EQ(clamped.KeyTime(-1), 0);
  EXPECT_EQ(clamped.KeyTime(6), 30);
}

CMRSKey X(float x) {
  CMRSKey key;
  key.translationX = x;
  return key;
}

// Re-expressing a value in space B adds 100 to x, in any other space subtracts 100.
class OffsetSpaces : public MRSTrackHooks {
 public:
  void ConvertKeyToNewSpace(CMRSKey& key, int, CObject3D* newSpace, CObject3D*) const override {
    ++calls;
    key.translationX += newSpace == B() ? 100.f : -100.f;
  }
  uint32_t GetAutoIKTangentType(int) const override { return 0; }
  // The two spaces are made-up addresses that serve only as identities to compare; no object lies
  // behind them, so they must not be dereferenced.
  static CObject3D* A() { return reinterpret_cast<CObject3D*>(0x10); }
  static CObject3D* B() { return reinterpret_cast<CObject3D*>(0x20); }
  // Mutable because the conversion hook that counts is const.
  mutable int calls = 0;
};

struct Triple {
  int tp, tc, tn;
  CMRSKey p, c, n;
};

Triple Read(const KeyMRSReaderConsideringSpaces& reader, int index, bool fromPrevious) {
  Triple t;
  reader.TimesAndValues(index, fromPrevious, t.tp, t.tc, t.tn, t.p, t.c, t.n);
  return t;
}

TEST(KeyReader, NeighboursAcrossTheLoopInOneSpace) {
  PrepareAdapters();
  const std::vector<CAnimStackKey> times = Times({0, 10, 20, 30});
  const std::vector<CMRSKey> values = {X(1.f), X(2.f), X(3.f), X(1.f)};
  // One space per usable key: four times give three keys, since the last entry only closes the
  // loop.
  const std::vector<CObject3D*> spaces(3, OffsetSpaces::A());
  std::vector<SpaceKeyData> keys;
  FillKeyListWithBorders(keys, values, times, true, spaces);
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys.front().value.translationX, 3.f);  // key n - 2 before key 0
  EXPECT_EQ(keys.back().time, 0);                   // key 0, at its own time, after key n - 2
  OffsetSpaces hooks;
  const KeyMRSReaderConsideringSpaces reader(true, &times, &keys, &hooks);
  for (bool side : {false, true}) {
    const Triple first = Read(reader, 0, side);
    // The key before key 0 is key 2, one loop length earlier: 20 - 30 = -10.
    EXPECT_EQ(first.tp, -10);
    EXPECT_EQ(first.p.translationX, 3.f);
    EXPECT_EQ(first.tn, 10);
    const Triple last = Read(reader, 2, side);
    // The border entry stores key 0's own time 0, yet the reader reports it one loop later, at 30.
    EXPECT_EQ(last.tn, 30);
    EXPECT_EQ(last.n.translationX, 1.f);
  }
  // With all keys in one space, neither side may trigger a conversion.
  EXPECT_EQ(hooks.calls, 0);

  // Not looping: the borders repeat the end keys.
  std::vector<SpaceKeyData> clamped;
  FillKeyListWithBorders(clamped, values, times, false, spaces);
  const KeyMRSReaderConsideringSpaces plain(false, &times, &clamped, &hooks);
  const Triple first = Read(plain, 0, false);
  EXPECT_EQ(first.tp, 0);
  EXPECT_EQ(first.p.translationX, 1.f);
  const Triple last = Read(plain, 2, false);
  // The neighbour after key 2 is key 2 itself at 20, not the end entry at 30.
  EXPECT_EQ(last.tn, 20);
  EXPECT_EQ(last.n.translationX, 3.f);
  std::vector<SpaceKeyData> none;
  // An empty space list means no keys, so no borders are added either.
  FillKeyListWithBorders(none, values, times, false, {});
  EXPECT_TRUE(none.empty());
}

TEST(KeyReader, PreviousKeyInAnotherSpace) {
  PrepareAdapters();
  const std::vector<CAnimStackKey> times = Times({0, 10, 20, 30});
  const std::vector<CMRSKey> values = {X(1.f), X(2.f), X(3.f), X(0.f)};
  const std::vector<CObject3D*> spaces = {OffsetSpaces::B(), OffsetSpaces::A(), OffsetSpaces::A()};
  std::vector<SpaceKeyData> keys;
  FillKeyListWithBorders(keys, values, times, false, spaces);
  OffsetSpaces hooks;
  const KeyMRSReaderConsideringSpaces reader(false, &times, &keys, &hooks);

  // The key's own side starts at the key.
  const Triple own = Read(reader, 1, false);
  EXPECT_EQ(own.tp, 10);
  EXPECT_EQ(own.p.translationX, 2.f);
  EXPECT_EQ(own.c.translationX, 2.f);
  EXPECT_EQ(own.n.translationX, 3.f);
  // Must be checked before the next read, which does convert.
  EXPECT_EQ(hooks.calls, 0);
  // The previous key's side ends at the key, re-expressed in the previous key's space.
  const Triple previous = Read(reader, 1, true);
  EXPECT_EQ(previous.tp, 0);
  EXPECT_EQ(previous.p.translationX, 1.f);
  // Key 1 holds 2 in A; seen from key 0's space B it becomes 2 + 100 = 102.
  EXPECT_EQ(previous.c.translationX, 102.f);
  // The next key collapses onto key 1, with the same time and converted value, so nothing beyond
  // the change of space enters this side.
  EXPECT_EQ(previous.tn, 10);
  EXPECT_EQ(previous.n.translationX, 102.f);
  // Key 0 sees its next key (in A) re-expressed in its own space B.
  const Triple zero = Read(reader, 0, false);
  EXPECT_EQ(zero.n.translationX, 102.f);
}

}  // namespace
