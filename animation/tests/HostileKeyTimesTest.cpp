// Documents with extreme or disordered key times: each loads, or is refused naming the track and the
// key, in bounded memory and without walking its frames; a loaded one evaluates any frame. A layer
// too long for a per-frame list gives, window by window, exactly the values that list would hold.

#include "animation/AnimStack.h"
#include "animation/AnimStackKey.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/FrameList.h"
#include "animation/KeyMRS.h"
#include "animation/MRSTrackEvaluation.h"
#include "animation/MRSTrackReading.h"
#include "animation/TangentInfo.h"
#include "scene/Transform.h"
#include "scene/tests/KeyMathTestSupport.h"
#include "objectmodel/Atom.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The peak resident size of the process so far, in bytes.
int64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t(usage.ru_maxrss) * 1024;  // ru_maxrss is in kilobytes
}

struct HostileCase {
  const char* name;
  // The layer's entries, the last closing it (the loop key of a looping layer).
  std::vector<int32_t> times;
  bool loop;
  // Empty: the document loads. Otherwise the end of the refusal, after the track's name.
  const char* refusal;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileKeyTimesTest : public scenetest::SceneKeysFixture,
                            public testing::WithParamInterface<HostileCase> {
 public:
  // A character whose hip and knee are keyed in one layer with `times`: key i holds translation x
  // i + 1 (hip) and -(i + 1) (knee), every channel with linear tangents.
  QByteArray HostileDocument(const HostileCase& c) {
    CCharacter* character = NewCharacter("Intruder");
    CJoint* hip = Make<CJoint>("Hip", character);
    CJoint* knee = Make<CJoint>("Knee", hip);
    auto* animation = Make<CAnimation>("Jump", character->GetAnimDummy());
    CAnimStack* stack = NewKeyedLayer(animation, c.times, {hip, knee});
    if (c.loop) stack->ModifyFlags(CAnimStack::FlagLoop, 0);
    for (CJoint* joint : {hip, knee}) {
      CAnimTrackMRS* track = TrackIn(stack, joint);
      track->SetName(CAtom(joint == hip ? QStringLiteral("Hip keys") : QStringLiteral("Knee keys")));
      for (uint32_t key = 0; key < c.times.size(); ++key) {
        track->SetValue(key, TrackTypeMRS::TranslateX, (joint == hip ? 1.f : -1.f) * float(key + 1));
        for (unsigned channel = 0; channel < TrackTypeIndexMRS::MRSTypesCount; ++channel) {
          track->SetTangentInType(static_cast<int>(key), channel, CTangentInfo::Linear);
          track->SetTangentOutType(static_cast<int>(key), channel, CTangentInfo::Linear);
        }
      }
    }
    Finalize("Hostile");
    return SaveBytes();
  }
};

// Loads the case's document (or expects its refusal), then reads each track at its keys, half-way
// between them and past both ends, through the track and through the character's mixed transforms.
TEST_P(HostileKeyTimesTest, LoadsOrIsRefusedInBoundedMemory) {
  const HostileCase& c = GetParam();
  const QByteArray bytes = HostileDocument(c);
  ASSERT_FALSE(bytes.isEmpty());

  const int64_t peakBefore = PeakResidentBytes();
  const auto started = std::chrono::steady_clock::now();
  if (*c.refusal) {
    ExpectLoadFails(bytes, QStringLiteral("The track \"Hip keys\" of the layer \"New Stack\" ") +
                               QString::fromLatin1(c.refusal));
  } else {
    CScene* scene = LoadBytes(bytes);
    ASSERT_NE(scene, nullptr);
    std::vector<CAnimation*> animations;
    scene->GetChildrenOfKindRec(animations);
    std::vector<CAnimTrackMRS*> tracks;
    for (CAnimation* animation : animations)
      if (animation->GetName().GetName() == QStringLiteral("Jump")) animation->GetChildrenOfKindRec(tracks);
    ASSERT_EQ(tracks.size(), 2u);
    // The usable keys; after the last, a looping layer comes back to key 0 at its loop key.
    const size_t keys = c.times.size() - 1;
    for (CAnimTrackMRS* track : tracks) {
      SCOPED_TRACE(track->GetName().GetName().toStdString());
      CAnimStack* stack = track->GetAnimStack();
      CAnimation* animation = stack->GetAnimation();
      CObject3D* joint = track->GetTarget();
      const float sign = track->GetName().GetName().startsWith(QStringLiteral("Hip")) ? 1.f : -1.f;
      // No list of every frame: the layer is longer than any list a track keeps.
      EXPECT_TRUE(track->GetCache(stack)->values.empty());
      for (size_t k = 0; k < keys; ++k) {
        SCOPED_TRACE(k);
        const int32_t time = c.times[k];
        EXPECT_FLOAT_EQ(track->GetInterpolValue(stack, time)->translationX, sign * float(k + 1));
        // Half-way to the next entry (key 0 again at the loop key; the last key held past it), the
        // value lies between the two keys' values, give or take the curve's swing.
        const float next = k + 1 < keys ? float(k + 2) : (c.loop ? 1.f : float(k + 1));
        const int32_t half = int32_t((int64_t(time) + c.times[k + 1]) / 2);
        const float x = sign * track->GetInterpolValue(stack, half)->translationX;
        EXPECT_GE(x, std::min(float(k + 1), next) - 0.5f);
        EXPECT_LE(x, std::max(float(k + 1), next) + 0.5f);
        const Transform global = joint->GetAnimGTT(animation, half);
        EXPECT_TRUE(std::isfinite(global.matrix[3][0]));
      }
      // Before the first key and past the last one, without walking the frames in between.
      for (const int32_t frame : {INT32_MIN, c.times.front() - 1, c.times.back(), INT32_MAX}) {
        SCOPED_TRACE(frame);
        const float x = track->GetInterpolValue(stack, frame)->translationX;
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_EQ(track->GetSpaceFromFrame(frame), track->GetTargetParent3D());
        EXPECT_TRUE(std::isfinite(joint->GetAnimGTT(animation, frame).matrix[3][0]));
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const int64_t grown = PeakResidentBytes() - peakBefore;
  RecordProperty("Milliseconds", static_cast<int>(seconds * 1000.));
  RecordProperty("PeakGrowthKilobytes", static_cast<int>(grown / 1024));
  std::printf("%s: %s in %.3f s, peak resident size grown by %lld kB\n", c.name,
              *c.refusal ? "refused" : "loaded and evaluated", seconds, static_cast<long long>(grown / 1024));
  EXPECT_LT(grown, int64_t(100) << 20) << "peak resident size grown while loading and evaluating";
}

constexpr int32_t NearTop = INT32_MAX - 15;  // 2^31 - 16

INSTANTIATE_TEST_SUITE_P(
    Documents, HostileKeyTimesTest,
    testing::Values(
        HostileCase{"key at 16,777,215", {0, 16777215, 16777216}, false, ""},
        HostileCase{"key at 2^31 - 16", {0, 10, NearTop, NearTop + 5}, false, ""},
        HostileCase{"loop key at 2^31 - 16", {0, 1000, NearTop}, true, ""},
        HostileCase{"key at -2e9", {-2000000000, 0, 10}, false, ""},
        HostileCase{
            "keys from -2e9 to 2^31 - 16",
            {-2000000000, NearTop, NearTop + 1},
            false,
            "has its key 1 at frame 2147483632, 4147483632 frames after key 0 at frame -2000000000: no "
            "frame range holds them."},
        HostileCase{"closing entry beyond any range from key 0",
                    {-2000000000, 0, 2000000000},
                    false,
                    "has its key 2 at frame 2000000000, 4000000000 frames after key 0 at frame -2000000000"},
        HostileCase{"key at 2^31 - 16 out of order",
                    {0, NearTop, 10, 20},
                    false,
                    "has its key 2 at frame 10, earlier than key 1 at frame 2147483632: the keys are out of "
                    "order."},
        HostileCase{"key at -2e9 out of order",
                    {0, -2000000000, 10},
                    true,
                    "has its key 1 at frame -2000000000, earlier than key 0 at frame 0"}),
    [](const testing::TestParamInfo<HostileCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// Bit-for-bit equal channels.
bool SameBytes(const CMRSKey& a, const CMRSKey& b) {
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
  return same(a.translationX, b.translationX) && same(a.translationY, b.translationY) &&
         same(a.translationZ, b.translationZ) && same(a.rotation, b.rotation) && same(a.scaleX, b.scaleX) &&
         same(a.scaleY, b.scaleY) && same(a.scaleZ, b.scaleZ);
}

// A window of frames computed from its first entry holds exactly the entries of the whole list,
// wherever it starts: inside a segment, on a key, past the keys that the walk can reach, and with
// keys that share a time or come out of order (which the walk meets, or never meets, frame by
// frame).
TEST(FrameWindow, AWindowHoldsTheWholeListsEntries) {
  keymathtest::PrepareAdapters();
  struct WindowCase {
    const char* name;
    std::vector<int32_t> times;
    bool loop;
    uint32_t mode;
  };
  const uint32_t spline = CTangentInfo::Spline | (CTangentInfo::Spline << 4);
  const uint32_t stepped = CTangentInfo::Linear | (CTangentInfo::Stepped << 4);
  const std::vector<WindowCase> cases = {
      {"smooth", {0, 4, 9, 15, 22, 40}, false, spline},
      {"looping", {2, 6, 9, 15, 31}, true, spline},
      {"stepped", {0, 3, 8, 12, 30}, false, stepped},
      {"keys sharing a time", {0, 4, 4, 9, 12, 20}, false, spline},
      {"keys out of order", {0, 8, 3, 12, 15, 18}, false, spline},
      {"looping, out of order", {5, 2, 9, 14}, true, spline},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    MRSTrackData data;
    data.loop = c.loop;
    for (size_t i = 0; i < c.times.size(); ++i) {
      CAnimStackKey entry;
      entry.Time = c.times[i];
      data.times.push_back(entry);
      CMRSKey value;
      value.translationX = float(i % 3) * 7.f - 3.f;
      value.scaleZ = 1.f + float(i % 2);
      data.values.push_back(value);
    }
    data.modes.assign(c.times.size() * 9, c.mode);
    ComputeMRSTangents(data, nullptr);
    const int frames = MRSFrameCount(data.times, data.loop);
    const auto list = BuildMRSFrameList(frames, data, nullptr);
    for (int64_t first = -2; first <= frames; ++first) {
      for (const int count : {1, 3, 7}) {
        SCOPED_TRACE(std::to_string(first) + " + " + std::to_string(count));
        const auto window = BuildMRSFrameWindow(frames, data, nullptr, first, count);
        ASSERT_EQ(window->values.size(), size_t(count));
        for (int i = 0; i < count; ++i) {
          const int64_t entry = first + i;
          const CMRSKey expected = entry >= 0 && entry < frames ? list->values[size_t(entry)] : CMRSKey();
          EXPECT_TRUE(SameBytes(window->values[size_t(i)], expected)) << entry;
        }
      }
    }
  }
}

// A track whose layer is just longer than a per-frame list reads, by windows, the values the list
// would hold, in a looping layer and across a window's borders.
class LongLayerTest : public scenetest::SceneKeysFixture {};

TEST_F(LongLayerTest, WindowsGiveTheValuesOfTheWholeList) {
  CCharacter* character = NewCharacter("Walker");
  CJoint* hip = Make<CJoint>("Hip", character);
  auto* animation = Make<CAnimation>("Walk", character->GetAnimDummy());
  const int32_t last = CAnimTrackMRS::MaxCachedFrames + 100;
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "not looping");
    CAnimStack* stack = NewKeyedLayer(animation, {-50, 7, 4000, 4100, 30000, last, last + 9}, {hip});
    if (loop) stack->ModifyFlags(CAnimStack::FlagLoop, 0);
    CAnimTrackMRS* track = TrackIn(stack, hip);
    for (uint32_t key = 0; key < stack->GetTimeArraySize(); ++key) {
      track->SetValue(key, TrackTypeMRS::TranslateX, float(key % 3) * 5.f - 2.f);
      track->SetValue(key, TrackTypeMRS::ScaleY, 1.f + 0.25f * float(key));
    }
    track->SetTangentOutType(1, TrackTypeIndexMRS::TranslateX, CTangentInfo::Stepped);
    Finalize("Keys");
    const auto whole = track->BuildFrameList(*stack);
    ASSERT_GT(whole->values.size(), size_t(CAnimTrackMRS::MaxCachedFrames));
    ASSERT_TRUE(track->GetCache(stack)->values.empty());
    // Every frame of the layer and some beyond it, in an order that moves the window back and forth.
    const int32_t first = stack->Time(0);
    std::vector<int32_t> frames;
    for (int32_t frame = first - 20; frame < first + int32_t(whole->values.size()) + 20; ++frame)
      frames.push_back(frame);
    for (const int32_t frame : {first + CAnimTrackMRS::WindowFrames * 3 + 1, first, last + 3000, first - 1})
      frames.push_back(frame);
    for (const int32_t frame : frames) {
      const int64_t entry = FrameListEntryIndex(frame, first, whole->values.size(), loop);
      if (!SameBytes(*track->GetInterpolValue(stack, frame), whole->values[size_t(entry)])) {
        ADD_FAILURE() << "frame " << frame;
        break;
      }
    }
  }
}

// Before a track's per-frame list is built, the first read of a frame computes that frame alone;
// every later read, and the list itself, give the values the list built at that first read holds,
// also when keys are written before them in the same step (as a controller's update pass writes
// keys it has just read, and the list is dropped only when the step closes). A track whose keys
// name a space builds its list at the first read.
class OneFrameReadTest : public scenetest::SceneKeysFixture {};

TEST_F(OneFrameReadTest, ReadsGiveTheListBuiltAtTheFirstRead) {
  CCharacter* character = NewCharacter("Walker");
  CJoint* hip = Make<CJoint>("Hip", character);
  CJoint* knee = Make<CJoint>("Knee", hip);
  auto* animation = Make<CAnimation>("Walk", character->GetAnimDummy());
  struct ReadCase {
    const char* name;
    bool loop;
    bool spaced;
    // The frame read first, then the frames read after the keys were written.
    int32_t first;
    std::vector<int32_t> later;
  };
  const std::vector<ReadCase> cases = {
      {"looping, the closing entry first", true, false, 20, {20, 0, 5, 20, 13}},
      {"not looping, inside a segment", false, false, 7, {7, 7, 19, 0, 25}},
      {"before the first key", false, false, -4, {-4, 3}},
      {"keys naming a space", true, true, 20, {20, 5}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimStack* stack = NewKeyedLayer(animation, {0, 10, 20}, {knee});
    if (c.loop) stack->ModifyFlags(CAnimStack::FlagLoop, 0);
    CAnimTrackMRS* track = TrackIn(stack, knee);
    for (uint32_t key = 0; key < 3; ++key) {
      track->SetValue(key, TrackTypeMRS::TranslateX, float(key) * 4.f - 1.f);
      track->SetValue(key, TrackTypeMRS::RotateZ, 15.f * float(key + 1));
    }
    track->SetTangentOutType(1, TrackTypeIndexMRS::ScaleX, CTangentInfo::Stepped);
    if (c.spaced)
      if (CKeyMRS* key = track->GetKeyMRS(1)) key->SetSpace(character);
    Finalize("Keys");
    const auto whole = track->BuildFrameList(*stack);
    ASSERT_EQ(whole->values.size(), size_t(c.loop ? 21 : 11));
    const auto entryOf = [&](int32_t frame) {
      return size_t(FrameListEntryIndex(frame, stack->Time(0), whole->values.size(), c.loop));
    };
    const CMRSKey* firstRead = track->GetInterpolValue(stack, c.first);
    EXPECT_TRUE(SameBytes(*firstRead, whole->values[entryOf(c.first)]));
    // Every key written in the open step: nothing drops the track's values until the step closes.
    {
      CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
      for (uint32_t key = 0; key < 3; ++key) {
        keys.MarkElement(key);
        CMRSKey value = track->GetKeyMRS(key)->GetMRS();
        value.translationX += 100.f;
        value.scaleY = 3.f;
        track->GetKeyMRS(key)->SetMRS(value);
      }
    }
    for (const int32_t frame : c.later) {
      SCOPED_TRACE(frame);
      EXPECT_TRUE(SameBytes(*track->GetInterpolValue(stack, frame), whole->values[entryOf(frame)]));
    }
    const FrameList<CMRSKey>* list = track->GetCache(stack);
    ASSERT_EQ(list->values.size(), whole->values.size());
    for (size_t entry = 0; entry < list->values.size(); ++entry)
      EXPECT_TRUE(SameBytes(list->values[entry], whole->values[entry])) << entry;
    // The value handed out by the first read is still there.
    EXPECT_TRUE(SameBytes(*firstRead, whole->values[entryOf(c.first)]));
    Finalize("Written");
    // The closed step dropped the values: a read now sees the written keys.
    const auto written = track->BuildFrameList(*stack);
    EXPECT_TRUE(SameBytes(*track->GetInterpolValue(stack, c.first), written->values[entryOf(c.first)]));
    EXPECT_FALSE(SameBytes(written->values[entryOf(c.first)], whole->values[entryOf(c.first)]));
  }
}

}  // namespace
