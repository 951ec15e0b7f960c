// A move/rotate/scale track recomputes only the stored tangents whose inputs changed: which keys a
// change reaches, and, over random sequences of edits, stored tangents equal bit for bit to the ones
// a recomputation of every key gives.
#include "animation/AnimStack.h"
#include "animation/AnimStackKey.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/MRSTrackEvaluation.h"
#include "animation/TangentInfo.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/UndoSuspension.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/tests/KeyMathTestSupport.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Inputs of a layer of `times` (the last entry closing it) with key k at translation x = k.
MRSTrackData LayerData(const std::vector<int32_t>& times, bool loop) {
  MRSTrackData data;
  for (int32_t time : times) {
    CAnimStackKey key;
    key.Time = time;
    data.times.push_back(key);
  }
  data.loop = loop;
  for (size_t k = 0; k < times.size(); ++k) {
    CMRSKey value;
    value.translationX = static_cast<float>(k);
    data.values.push_back(value);
  }
  data.modes.assign(times.size() * 9, CTangentInfo::DefaultMode);
  return data;
}

struct RecomputeCase {
  const char* name;
  bool loop;
  // Changes the data (or the kept inputs) after the inputs were taken.
  void (*change)(MRSTrackData&, MRSTangentInputs&);
  std::vector<uint32_t> keys;
};

TEST(IncrementalTangents, AChangeReachesItsKeyAndTheKeysBesideIt) {
  // Keys 0 to 7 at frames 0, 10, ..., 70; the layer closes at 80.
  const std::vector<int32_t> times = {0, 10, 20, 30, 40, 50, 60, 70, 80};
  const RecomputeCase cases[] = {
      {"nothing changed", false, [](MRSTrackData&, MRSTangentInputs&) {}, {}},
      {"a value",
       false,
       [](MRSTrackData& d, MRSTangentInputs&) { d.values[4].translationY = 1.f; },
       {3, 4, 5}},
      {"a value's sign of zero",
       false,
       [](MRSTrackData& d, MRSTangentInputs&) { d.values[0].translationY = -0.f; },
       {0, 1}},
      {"a time", false, [](MRSTrackData& d, MRSTangentInputs&) { d.times[2].Time = 15; }, {1, 2, 3}},
      {"a mode",
       false,
       [](MRSTrackData& d, MRSTangentInputs&) { d.modes[5 * 9 + 3] = CTangentInfo::Linear; },
       {4, 5, 6}},
      {"the last key", false, [](MRSTrackData& d, MRSTangentInputs&) { d.values[7].scaleX = 2.f; }, {6, 7}},
      {"the closing time", false, [](MRSTrackData& d, MRSTangentInputs&) { d.times[8].Time = 90; }, {7}},
      // In a looping layer key 0 and the last key are neighbours, and the closing time is the time
      // of key 0 after the last key.
      {"key 0, looping",
       true,
       [](MRSTrackData& d, MRSTangentInputs&) { d.values[0].translationZ = 3.f; },
       {0, 1, 7}},
      {"the last key, looping",
       true,
       [](MRSTrackData& d, MRSTangentInputs&) { d.values[7].scaleX = 2.f; },
       {0, 6, 7}},
      {"the closing time, looping",
       true,
       [](MRSTrackData& d, MRSTangentInputs&) { d.times[8].Time = 90; },
       {0, 7}},
      {"an entry flagged", false, [](MRSTrackData&, MRSTangentInputs& i) { i.changed[6] = 1; }, {5, 6, 7}},
      // An entry inserted at 3: the inputs follow, the new entry counts as changed.
      {"an insertion",
       false,
       [](MRSTrackData& d, MRSTangentInputs& i) {
         i.Insert(3, 1);
         CAnimStackKey key;
         key.Time = 25;
         d.times.insert(d.times.begin() + 3, key);
         d.values.insert(d.values.begin() + 3, CMRSKey());
         d.modes.insert(d.modes.begin() + 27, 9, CTangentInfo::DefaultMode);
       },
       {1, 2, 3, 4}},
      // Entry 3 removed: keys 2 and 3 (formerly 4) are neighbours now.
      {"a removal",
       false,
       [](MRSTrackData& d, MRSTangentInputs& i) {
         i.Remove(3, 1);
         d.times.erase(d.times.begin() + 3);
         d.values.erase(d.values.begin() + 3);
         d.modes.erase(d.modes.begin() + 27, d.modes.begin() + 36);
       },
       {1, 2, 3, 4}},
      {"the loop flag",
       false,
       [](MRSTrackData& d, MRSTangentInputs&) { d.loop = true; },
       {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const RecomputeCase& test : cases) {
    SCOPED_TRACE(test.name);
    MRSTrackData data = LayerData(times, test.loop);
    MRSTangentInputs inputs = MRSTangentInputsOf(data, false);
    test.change(data, inputs);
    EXPECT_EQ(MRSKeysToRecompute(data, nullptr, &inputs), test.keys);
  }
  // Without inputs every key is recomputed.
  const MRSTrackData data = LayerData(times, false);
  EXPECT_EQ(MRSKeysToRecompute(data, nullptr, nullptr), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

struct MovedTimesCase {
  const char* name;
  std::vector<int32_t> before;
  std::vector<int32_t> after;
  std::vector<uint32_t> keys;
};

TEST(IncrementalTangents, MovedTimesReachOnlyTheKeysBesideAChangedGap) {
  constexpr int32_t kFar = (1 << 24) + 10;  // not exact as a float
  const MovedTimesCase cases[] = {
      {"nothing moved", {0, 10, 20, 30, 40, 50}, {0, 10, 20, 30, 40, 50}, {}},
      // Keys 3 on move one frame later: only the gap from key 2 to key 3 changed.
      {"a run moved later", {0, 10, 20, 30, 40, 50}, {0, 10, 20, 31, 41, 51}, {0, 2, 3, 4}},
      {"every entry moved", {0, 10, 20, 30, 40, 50}, {5, 15, 25, 35, 45, 55}, {0, 4}},
      {"one key moved", {0, 10, 20, 30, 40, 50}, {0, 10, 22, 30, 40, 50}, {0, 1, 2, 3, 4}},
      // Gaps 10 widened at keys 2 and 5 of 8 keys, as a gap step on two selected keys.
      {"two gaps widened",
       {0, 10, 20, 30, 40, 50, 60, 70, 80},
       {0, 10, 21, 31, 41, 52, 62, 72, 82},
       {0, 1, 2, 4, 5, 7}},
      {"the closing entry moved", {0, 10, 20, 30, 40, 50}, {0, 10, 20, 30, 40, 60}, {0, 4}},
      // Beyond 2^24 frames a shift may change the floats' differences: every key beside a moved
      // entry.
      {"far times",
       {0, 10, kFar, kFar + 10, kFar + 20, kFar + 30},
       {0, 10, kFar + 1, kFar + 11, kFar + 21, kFar + 31},
       {0, 1, 2, 3, 4}},
      {"another entry count", {0, 10, 20, 30}, {0, 10, 20, 30, 40}, {0, 1, 2, 3}},
      {"one key, its closing entry moved", {0, 10}, {0, 12}, {0}},
      {"two keys, the closing entry moved", {0, 10, 20}, {0, 10, 25}, {0, 1}},
      {"the first gap widened", {0, 10, 20, 30, 40, 50}, {0, 11, 21, 31, 41, 51}, {0, 1, 4}},
  };
  for (const MovedTimesCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<CAnimStackKey> after;
    for (int32_t time : test.after) {
      CAnimStackKey key;
      key.Time = time;
      after.push_back(key);
    }
    EXPECT_EQ(MRSKeysOfMovedTimes(test.before, after), test.keys);
  }
}

// Keys computed alone or in runs (a key between two keys read where it lies, the others through a
// bordered copy of their neighbours) give the tangents of the walk over every key, bit for bit:
// looping or not, turned keys, mixed tangent types with Custom sides keeping their stored values.
TEST(IncrementalTangents, KeysComputedAloneGiveTheTangentsOfTheWalkOverEveryKey) {
  keymathtest::PrepareAdapters();
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-3.f, 3.f);
  const uint32_t kTypes[] = {CTangentInfo::Spline, CTangentInfo::Linear, CTangentInfo::Clamped,
                             CTangentInfo::Custom, CTangentInfo::Auto};
  for (size_t n : {3, 4, 5, 12, 40}) {
    for (bool loop : {false, true}) {
      std::vector<int32_t> times = {0};
      for (size_t e = 1; e < n; ++e) times.push_back(times.back() + 1 + static_cast<int32_t>(random() % 6));
      MRSTrackData data = LayerData(times, loop);
      for (CMRSKey& key : data.values) {
        key = CMRSKey(Vec3f(value(random), value(random), value(random)),
                      glm::normalize(Quatf(value(random), value(random), value(random), value(random))),
                      Vec3f(value(random), 1.f, value(random)));
        if (random() % 5 == 0) key.translationY = data.values.front().translationY + 0.05f;
      }
      for (uint32_t& mode : data.modes) {
        const uint32_t in = kTypes[random() % 5], out = random() % 2 ? in : kTypes[random() % 5];
        mode = (mode & ~0xFFu) | in | (out << 4);
      }
      // Half the tracks with every channel Spline, the usual case.
      if (random() % 2)
        for (uint32_t& mode : data.modes) mode = (mode & ~0xFFu) | CTangentInfo::Spline * 0x11u;
      for (size_t e = 0; e < n; ++e) {
        data.tangentsIn.push_back(CMRSKey(Vec3f(value(random)), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(value(random))));
        data.tangentsOut.push_back(CMRSKey(Vec3f(value(random)), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(value(random))));
      }
      MRSTrackData walked = data;
      ComputeMRSTangents(walked, nullptr);
      for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(::testing::Message() << n << " entries, loop " << loop << ", round " << round);
        std::vector<uint32_t> keys;
        for (uint32_t k = 0; k + 1 < n; ++k)
          if (round == 0 || random() % (round + 1) == 0) keys.push_back(k);
        MRSTrackData alone = data;
        ComputeMRSTangentsOfKeys(alone, nullptr, keys);
        for (uint32_t k : keys) {
          EXPECT_TRUE(MRSSameBits(alone.tangentsIn[k], walked.tangentsIn[k])) << "key " << k << " in";
          EXPECT_TRUE(MRSSameBits(alone.tangentsOut[k], walked.tangentsOut[k])) << "key " << k << " out";
        }
      }
    }
  }
}

// The keys listed for any pattern of differing entries, without hooks, against the rule read key
// by key: a key is listed when its entry or a neighbour's differs, in a looping layer key 0 also
// when entry m - 1 or m does, and key m - 1 when entry 0 does. Lengths around the 8-entry words the
// flags are read in, with few and many entries differing.
TEST(IncrementalTangents, ChangedEntriesListTheKeysBesideEachDifferingEntry) {
  std::mt19937 random(42);
  for (size_t n : {2, 3, 7, 8, 9, 16, 17, 41}) {
    for (bool loop : {false, true}) {
      std::vector<int32_t> times;
      for (size_t e = 0; e < n; ++e) times.push_back(static_cast<int32_t>(e) * 10);
      const MRSTangentInputs inputs = MRSTangentInputsOf(LayerData(times, loop), false);
      for (int round = 0; round < 100; ++round) {
        std::vector<uint8_t> differs(n, 0);
        const uint32_t odds = round % 2 == 0 ? 12 : 2;
        for (uint8_t& flag : differs) flag = random() % odds == 0 ? 1 : 0;
        const size_t m = n - 1;
        std::vector<uint32_t> expected;
        for (size_t k = 0; k < m; ++k) {
          bool listed = differs[k] || differs[k + 1] || (k > 0 && differs[k - 1]);
          if (loop && k == 0) listed = listed || differs[m - 1] || differs[m];
          if (loop && k + 1 == m) listed = listed || differs[0];
          if (listed) expected.push_back(static_cast<uint32_t>(k));
        }
        SCOPED_TRACE(::testing::Message() << n << " entries, loop " << loop << ", round " << round);
        EXPECT_EQ(MRSKeysOfChangedEntries(inputs, differs), expected);
      }
    }
  }
}

class IncrementalTangentsTest : public scenetest::SceneKeysFixture {
 public:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Make<CJoint>("Hip", _character);
    _knee = Make<CJoint>("Knee", _hip);
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    std::vector<int32_t> times;
    for (int32_t k = 0; k <= 24; ++k) times.push_back(k * 8);
    _stack = NewKeyedLayer(_animation, times, {_knee});
    _track = TrackIn(_stack, _knee);
    Finalize("Build");
  }

  std::vector<uint8_t> Bytes(const CMemberAtomBase& member) const {
    CChunk chunk;
    member.GetSerializer()->Write(member.GetPtr(static_cast<CDataObjectBase*>(_track)), chunk);
    return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.GetLength());
  }

  // One random edit of the track or of its layer.
  void RandomEdit(std::mt19937& random) {
    auto pick = [&](uint32_t count) { return static_cast<uint32_t>(random() % count); };
    std::uniform_real_distribution<float> value(-4.f, 4.f);
    const uint32_t n = _stack->GetTimeArraySize();
    const uint32_t keys = n - 1;
    static const unsigned kChannels[] = {TrackTypeMRS::TranslateX, TrackTypeMRS::TranslateY,
                                         TrackTypeMRS::RotateX,    TrackTypeMRS::RotateY,
                                         TrackTypeMRS::ScaleX,     TrackTypeMRS::ScaleZ};
    static const unsigned kTypes[] = {CTangentInfo::Spline,  CTangentInfo::Linear,  CTangentInfo::Auto,
                                      CTangentInfo::Clamped, CTangentInfo::Stepped, CTangentInfo::Custom,
                                      CTangentInfo::AutoIK};
    constexpr uint32_t kTypeCount = sizeof kTypes / sizeof kTypes[0];
    switch (pick(10)) {
      case 0:
      case 1: {
        // A value, now and then within the clamped distance of the previous key's.
        const uint32_t key = pick(keys);
        const unsigned channel = kChannels[pick(6)];
        float v = value(random);
        if (key > 0 && pick(3) == 0) {
          std::vector<float> channels;
          _track->ConvertKeyToChannelValues(static_cast<int>(key - 1), channels);
          v = channels[0] + 0.05f;
        }
        _track->SetValue(key, channel, v);
        break;
      }
      case 2: {
        const uint32_t key = pick(keys);
        const unsigned channel = pick(9);
        const unsigned type = kTypes[pick(kTypeCount)];
        if (pick(2))
          _track->SetTangentInType(static_cast<int>(key), channel, type);
        else
          _track->SetTangentOutType(static_cast<int>(key), channel, type);
        break;
      }
      case 3: {
        if (pick(4) == 0) {
          // An entry after the closing one: the closing entry becomes a key.
          const uint32_t at = _stack->TimeArrayAddKey(n, 1);
          _stack->TimeArraySetKeyTime(at, _stack->Time(n - 1) + 1 + static_cast<int32_t>(pick(6)));
          break;
        }
        // A key inserted between two keys at least two frames apart.
        const uint32_t before = pick(n - 1);
        const int32_t t0 = _stack->Time(before);
        const int32_t t1 = _stack->Time(before + 1);
        if (t1 - t0 < 2) break;
        const uint32_t at = _stack->TimeArrayAddKey(before + 1, 1);
        _stack->TimeArraySetKeyTime(at,
                                    t0 + 1 + static_cast<int32_t>(pick(static_cast<uint32_t>(t1 - t0 - 1))));
        _track->SetValue(at, TrackTypeMRS::TranslateX, value(random));
        break;
      }
      case 4:
        // A key removed, the closing entry included.
        if (n > 5) _stack->TimeArrayRemoveKey(pick(n), 1);
        break;
      case 5: {
        // A key (or the closing entry) moved between its neighbours.
        const uint32_t entry = 1 + pick(n - 1);
        const int32_t low = _stack->Time(entry - 1) + 1;
        const int32_t high = entry + 1 < n ? _stack->Time(entry + 1) - 1 : low + 20;
        if (high >= low)
          _stack->TimeArraySetKeyTime(
              entry, low + static_cast<int32_t>(pick(static_cast<uint32_t>(high - low + 1))));
        break;
      }
      case 6: {
        // A tangent written by hand (kept by a Custom side only).
        std::vector<float> channels(9);
        for (float& channel : channels) channel = value(random);
        _track->BuildTangentKeyFromChannelValues(static_cast<int>(pick(n)), pick(2) != 0, channels);
        break;
      }
      case 7:
        if (_stack->IsLooping())
          _stack->ModifyFlags(0, CAnimStack::FlagLoop);
        else
          _stack->ModifyFlags(CAnimStack::FlagLoop, 0);
        break;
      case 8: {
        // A key in the hip's or the character's space (neighbours then re-expressed through the
        // target), or back in its parent's.
        const uint32_t key = pick(keys);
        CObject3D* spaces[] = {nullptr, _hip, _character};
        CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(_track, CAnimTrackBase::__KeyList);
        accessor.MarkElement(key);
        _track->GetKeyMRS(key)->SetSpace(spaces[pick(3)]);
        break;
      }
      case 9: {
        // The entries from one on (the closing entry included) moved together by a few frames,
        // as a gap step or sum moves them: the gap before the run changes, the gaps within it
        // do not.
        const uint32_t from = 1 + pick(n - 1);
        const int32_t room = _stack->Time(from) - _stack->Time(from - 1) - 1;
        const int32_t shift = pick(2) ? 1 + static_cast<int32_t>(pick(5)) : -std::min<int32_t>(room, 3);
        if (shift > 0)
          for (uint32_t e = n; e-- > from;) _stack->TimeArraySetKeyTime(e, _stack->Time(e) + shift);
        else if (shift < 0)
          for (uint32_t e = from; e < n; ++e) _stack->TimeArraySetKeyTime(e, _stack->Time(e) + shift);
        break;
      }
    }
  }

  // The stored tangents, brought up to date key by key, are left as they are by a recomputation of
  // every key: the track forgets its inputs as an undo makes it, then an edit that changes nothing
  // makes its tangents stale.
  void ExpectAFullRecomputationKeepsTheTangents() {
    ASSERT_FALSE(_track->IsMemberInvalid(CAnimTrackBase::__TInList));
    const std::vector<uint8_t> in = Bytes(CAnimTrackBase::__TInList);
    const std::vector<uint8_t> out = Bytes(CAnimTrackBase::__TOutList);
    _track->OnUndoMemberChange(CAnimTrackBase::__TInList, nullptr);
    _stack->TimeArraySetKeyTime(0, _stack->Time(0));
    Finalize("Full");
    ASSERT_FALSE(_track->IsMemberInvalid(CAnimTrackBase::__TInList));
    ASSERT_EQ(Bytes(CAnimTrackBase::__TInList), in);
    ASSERT_EQ(Bytes(CAnimTrackBase::__TOutList), out);
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
  CAnimTrackMRS* _track = nullptr;
};

TEST_F(IncrementalTangentsTest, IncrementalTangentsEqualAFullRecomputationBitForBit) {
  const unsigned kSeeds[] = {1, 2, 3, 5, 8, 13, 21, 34};
  for (unsigned seed : kSeeds) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE(step);
      if (random() % 10 == 0) {
        Undo(_stack);
        if (random() % 2) Redo(_stack);
      } else {
        const unsigned edits = 1 + random() % 3;
        for (unsigned e = 0; e < edits; ++e) RandomEdit(random);
        // A tangent written by hand alone makes nothing stale: a key time written again (a change
        // of nothing) has the step recompute the tangents.
        _stack->TimeArraySetKeyTime(0, _stack->Time(0));
        Finalize("Edit");
      }
      ASSERT_NO_FATAL_FAILURE(ExpectAFullRecomputationKeepsTheTangents());
    }
  }
}

TEST_F(IncrementalTangentsTest, EditsThatNoStepRecordsStillReachTheTangentsTheyChange) {
  // With the document's undo suspended nothing records the edits: their own reports bring the
  // tangents up to date, as the step does after an undo.
  CFileObject* document = dynamic_cast<CFileObject*>(_track->GetFileRootObject());
  ASSERT_NE(document, nullptr);
  const unsigned kSeeds[] = {1, 2, 3, 5};
  for (unsigned seed : kSeeds) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    for (int step = 0; step < 30; ++step) {
      SCOPED_TRACE(step);
      {
        CUndoSuspension suspension(document);
        const unsigned edits = 1 + random() % 3;
        for (unsigned e = 0; e < edits; ++e) RandomEdit(random);
        _track->UpdateMemberValue(CAnimTrackBase::__TInList);
      }
      _track->ClearInvalidBits(CAnimTrackBase::__TInList.GetValidMask());
      ASSERT_NO_FATAL_FAILURE(ExpectAFullRecomputationKeepsTheTangents());
    }
  }
}

}  // namespace

namespace {

TEST_F(IncrementalTangentsTest, ACustomSideKeepsItsHandWrittenTangentWhileTheOthersFollowTheKeys) {
  // Key 5's outgoing translation X is Custom, its tangent written by hand; the other channels and
  // the incoming side are recomputed when key 6 moves.
  _track->SetTangentOutType(5, 0, CTangentInfo::Custom);
  std::vector<float> channels = {7.5f, -2.f, 0.25f, 10.f, 20.f, 30.f, 0.5f, 0.5f, 0.5f};
  _track->BuildTangentKeyFromChannelValues(5, false, channels);
  _stack->TimeArraySetKeyTime(0, _stack->Time(0));
  Finalize("Custom");
  const CMRSKey before = _track->GetTOutKey(5)->GetMRS();
  const CMRSKey beforeIn = _track->GetTInKey(5)->GetMRS();
  EXPECT_EQ(before.translationX, 7.5f);
  _track->SetValue(6, TrackTypeMRS::TranslateX, 3.f);
  _track->SetValue(6, TrackTypeMRS::TranslateY, 3.f);
  Finalize("Move");
  const CMRSKey after = _track->GetTOutKey(5)->GetMRS();
  EXPECT_EQ(after.translationX, 7.5f);
  EXPECT_NE(after.translationY, before.translationY);
  EXPECT_NE(_track->GetTInKey(5)->GetMRS().translationX, beforeIn.translationX);
}

}  // namespace
