// Per-frame evaluation of move/rotate/scale tracks: tangents, frame lists and frame lookups, with a
// reference computed independently by reference/frame_list_reference.py (numpy, float32).

#include "animation/AnimStackKey.h"
#include "animation/FrameList.h"
#include "animation/KeyReader.h"
#include "animation/MRSTrackEvaluation.h"
#include "animation/TangentInfo.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

using namespace keymathtest;

namespace {

uint32_t Mode(uint32_t in, uint32_t out) {
  return in | (out << 4);
}

// A track on translation x with the given key times (the last entry closing the layer), values and
// one tangent mode word for every channel of every key.
MRSTrackData TranslationTrack(const std::vector<int>& times, const std::vector<float>& values, uint32_t mode,
                              bool loop = false) {
  MRSTrackData data;
  data.loop = loop;
  for (size_t i = 0; i < times.size(); ++i) {
    CAnimStackKey key;
    key.Time = times[i];
    data.times.push_back(key);
    CMRSKey value;
    value.translationX = i < values.size() ? values[i] : 0.f;
    data.values.push_back(value);
  }
  data.modes.assign(times.size() * 9, mode);
  return data;
}

std::vector<float> FramesX(MRSTrackData& data) {
  ComputeMRSTangents(data, nullptr);
  auto list = BuildMRSFrameList(MRSFrameCount(data.times, data.loop), data, nullptr);
  std::vector<float> x;
  for (const CMRSKey& key : list->values) x.push_back(key.translationX);
  return x;
}

TEST(FrameList, LinearStepAndSingleKeyLayers) {
  PrepareAdapters();
  MRSTrackData linear =
      TranslationTrack({0, 10, 20}, {0.f, 10.f, 0.f}, Mode(CTangentInfo::Linear, CTangentInfo::Linear));
  const std::vector<float> x = FramesX(linear);
  ASSERT_EQ(x.size(), 11u);
  for (int f = 0; f <= 10; ++f) EXPECT_NEAR(x[f], static_cast<float>(f), 1e-5f) << "frame " << f;

  MRSTrackData stepped =
      TranslationTrack({0, 10, 20}, {0.f, 10.f, 0.f}, Mode(CTangentInfo::Linear, CTangentInfo::Stepped));
  const std::vector<float> s = FramesX(stepped);
  ASSERT_EQ(s.size(), 11u);
  for (int f = 0; f < 10; ++f) EXPECT_EQ(s[f], 0.f) << "frame " << f;
  EXPECT_EQ(s[10], 10.f);

  // Two entries: one frame holding key 0; one entry: no frame.
  MRSTrackData two = TranslationTrack({5, 9}, {3.f, 0.f}, 0);
  EXPECT_EQ(FramesX(two), std::vector<float>{3.f});
  MRSTrackData one = TranslationTrack({5}, {3.f}, 0);
  EXPECT_TRUE(FramesX(one).empty());
}

TEST(FrameList, ClampedFlatAndCustomKeptTangents) {
  PrepareAdapters();
  // Key 0 lies within 0.1 of key 1: its clamped out tangent is flat; a spline one is not.
  MRSTrackData clamped = TranslationTrack({0, 10, 20, 30}, {1.f, 1.05f, 8.f, 0.f},
                                          Mode(CTangentInfo::Clamped, CTangentInfo::Clamped));
  ComputeMRSTangents(clamped, nullptr);
  EXPECT_EQ(clamped.tangentsOut[0].translationX, 0.f);
  EXPECT_EQ(clamped.tangentsOut[1].translationX, 0.f);  // level with key 0 on its in side
  EXPECT_NE(clamped.tangentsIn[2].translationX, 0.f);
  MRSTrackData spline = TranslationTrack({0, 10, 20, 30}, {1.f, 1.05f, 8.f, 0.f}, 0);
  ComputeMRSTangents(spline, nullptr);
  EXPECT_NE(spline.tangentsOut[1].translationX, 0.f);

  // A custom out tangent survives recomputation; its in side is recomputed.
  MRSTrackData custom = TranslationTrack({0, 10, 20, 30}, {0.f, 5.f, 8.f, 0.f},
                                         Mode(CTangentInfo::Linear, CTangentInfo::Custom));
  custom.tangentsOut.assign(4, CMRSKey());
  custom.tangentsIn.assign(4, CMRSKey());
  custom.tangentsOut[1].translationX = 42.f;
  custom.tangentsIn[1].translationX = 42.f;
  ComputeMRSTangents(custom, nullptr);
  EXPECT_EQ(custom.tangentsOut[1].translationX, 42.f);
  EXPECT_NE(custom.tangentsIn[1].translationX, 42.f);
  // The closing entry carries key 0's tangents.
  EXPECT_EQ(custom.tangentsIn[3].translationX, custom.tangentsIn[0].translationX);
}

TEST(FrameList, EntryIndexWrapsOrClampsFrames) {
  struct Case {
    int32_t frame;
    int64_t looping, clamped;
  };
  // 21 frames from frame 0: the last equals the first in a looping layer, so it reads entry 0.
  const Case cases[] = {{-1, 19, 0}, {25, 5, 20}, {-21, 19, 0}, {20, 0, 20}, {7, 7, 7}, {-20, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(FrameListEntryIndex(c.frame, 0, 21, true), c.looping) << c.frame;
    EXPECT_EQ(FrameListEntryIndex(c.frame, 0, 21, false), c.clamped) << c.frame;
  }
  // A single frame serves every frame; an empty cache has no entry to read, looping or not.
  EXPECT_EQ(FrameListEntryIndex(-3, 0, 1, true), 0);
  EXPECT_EQ(FrameListEntryIndex(3, 0, 1, true), 0);
  EXPECT_EQ(FrameListEntryIndex(0, 0, 0, true), -1);
  EXPECT_EQ(FrameListEntryIndex(5, 0, 0, false), -1);
  // The first time shifts the frames.
  EXPECT_EQ(FrameListEntryIndex(105, 100, 21, false), 5);
}

TEST(FrameList, LoopingLayerWrapsAndReadsAcrossTheLoop) {
  PrepareAdapters();
  // Looping layer of 21 frames: frame 20 is key 0 again and reads entry 0, frame -1 entry 19.
  const std::vector<std::array<int64_t, 2>> cases = {{20, 0}, {-1, 19}, {0, 0}, {19, 19}, {41, 1}, {-21, 19}};
  for (const auto& c : cases)
    EXPECT_EQ(FrameListEntryIndex(static_cast<int32_t>(c[0]), 0, 21, true), c[1]) << "frame " << c[0];
  // Not looping: clamped to the ends; the extreme frames do not overflow.
  EXPECT_EQ(FrameListEntryIndex(-1, 0, 21, false), 0);
  EXPECT_EQ(FrameListEntryIndex(INT32_MAX, INT32_MIN, 21, false), 20);
  EXPECT_EQ(FrameListEntryIndex(INT32_MIN, INT32_MAX, 21, true), (int64_t{INT32_MIN} - INT32_MAX) % 20 + 20);
  EXPECT_EQ(FrameListEntryIndex(3, 0, 0, true), -1);

  MRSTrackData loop = TranslationTrack({0, 10, 20}, {0.f, 10.f, 0.f}, 0, true);
  const std::vector<float> x = FramesX(loop);
  ASSERT_EQ(x.size(), 21u);
  EXPECT_EQ(x[20], x[0]);
  EXPECT_NEAR(x[15], 5.f, 1e-4f);  // symmetric return toward key 0
  // The loop's smooth tangent at key 0 is level: the curve falls into frame 20 as it rose from 0.
  EXPECT_NEAR(x[19], x[1], 1e-4f);
}

// Re-expresses values between two spaces: space B lies 100 further along x than space A.
class OffsetSpaces : public MRSTrackHooks {
 public:
  void ConvertKeyToNewSpace(CMRSKey& key, int, CObject3D* newSpace, CObject3D*) const override {
    key.translationX += newSpace == A() ? 100.f : -100.f;
  }
  uint32_t GetAutoIKTangentType(int) const override { return CTangentInfo::Linear; }
  static CObject3D* A() { return reinterpret_cast<CObject3D*>(0x10); }
  static CObject3D* B() { return reinterpret_cast<CObject3D*>(0x20); }
};

TEST(FrameList, NextKeyInAnotherSpaceIsReexpressedBeforeInterpolation) {
  PrepareAdapters();
  OffsetSpaces hooks;
  for (uint32_t type : {uint32_t{CTangentInfo::Linear}, uint32_t{CTangentInfo::AutoIK}}) {
    MRSTrackData data = TranslationTrack({0, 10, 20}, {0.f, 10.f, 0.f}, Mode(type, type));
    data.spaces = {OffsetSpaces::A(), OffsetSpaces::B()};
    ComputeMRSTangents(data, &hooks);
    auto list = BuildMRSFrameList(MRSFrameCount(data.times, data.loop), data, &hooks);
    // Key 1 (10 in B) is 110 in A; the segment runs from 0 to 110 and key 1 keeps its own value.
    EXPECT_NEAR(list->values[5].translationX, 55.f, 1e-4f);
    EXPECT_EQ(list->values[10].translationX, 10.f);
  }
}

TEST(FrameList, MismatchedInputsGiveIdentityFrames) {
  PrepareAdapters();
  MRSTrackData data = TranslationTrack({0, 10, 20}, {0.f, 10.f, 0.f}, 0);
  ComputeMRSTangents(data, nullptr);
  data.values.resize(1);
  auto list = BuildMRSFrameList(11, data, nullptr);
  ASSERT_EQ(list->values.size(), 11u);
  EXPECT_TRUE(CMRSKey::IsEqual(list->values[5], CMRSKey()));
  EXPECT_TRUE(BuildMRSFrameList(-3, data, nullptr)->values.empty());
}

testing::AssertionResult Close(float reference, float actual) {
  if (std::fabs(reference - actual) <= 1e-5f * std::max(1.f, std::fabs(reference)))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "reference " << reference << ", ours " << actual;
}

TEST(FrameList, MatchesIndependentReferenceOverMixedTangentTypes) {
  PrepareAdapters();
  const QString python = QStringLiteral("/usr/bin/python3");
  ASSERT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  QProcess process;
  process.start(python,
                {QStringLiteral(POM_SOURCE_DIR "/animation/tests/reference/frame_list_reference.py")});
  ASSERT_TRUE(process.waitForFinished(-1));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString()
                                   << "(numpy is Debian's python3-numpy)";
  std::istringstream out(process.readAllStandardOutput().toStdString());

  std::vector<MRSTrackData> tracks;
  std::vector<std::vector<std::array<float, 6>>> expected;
  std::string line;
  while (std::getline(out, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "track") {
      int loop = 0;
      in >> loop;
      tracks.emplace_back();
      tracks.back().loop = loop != 0;
      expected.emplace_back();
    } else if (kind == "key") {
      CAnimStackKey time;
      CMRSKey value;
      in >> time.Time >> value.translationX >> value.translationY >> value.translationZ >> value.scaleX >>
          value.scaleY >> value.scaleZ;
      tracks.back().times.push_back(time);
      tracks.back().values.push_back(value);
      for (int c = 0; c < 9; ++c) {
        uint32_t word = 0;
        in >> word;
        tracks.back().modes.push_back(word);
      }
    } else if (kind == "frame") {
      std::array<float, 6> row{};
      for (float& v : row) in >> v;
      expected.back().push_back(row);
    }
  }
  ASSERT_EQ(tracks.size(), 2u);
  for (size_t t = 0; t < tracks.size(); ++t) {
    SCOPED_TRACE(tracks[t].loop ? "looping" : "not looping");
    ASSERT_EQ(tracks[t].times.size(), 201u);
    ComputeMRSTangents(tracks[t], nullptr);
    const int frames = MRSFrameCount(tracks[t].times, tracks[t].loop);
    ASSERT_EQ(static_cast<size_t>(frames), expected[t].size());
    auto list = BuildMRSFrameList(frames, tracks[t], nullptr);
    int failures = 0;
    for (int f = 0; f < frames && failures < 10; ++f) {
      const CMRSKey& v = list->values[f];
      const float ours[6] = {v.translationX, v.translationY, v.translationZ, v.scaleX, v.scaleY, v.scaleZ};
      for (int c = 0; c < 6; ++c) {
        const auto result = Close(expected[t][f][c], ours[c]);
        if (!result) ++failures;
        EXPECT_TRUE(result) << "frame " << f << " channel " << c;
      }
    }
  }
}

}  // namespace
