// The tangents a move/rotate/scale track stores in "TInList" and "TOutList": recomputed from the
// keys when an edit closes its undo step, equal to the ones the per-frame values are interpolated
// with, kept exactly by undo and redo, and read channel by channel.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/FrameList.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfo.h"
#include "animation/TangentInfoListBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/SerializerStaticBase.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A rig controller that records the tracks whose keys it is asked to correct.
class CKeyCorrectingControllerForTest : public CController3D {
  POM_DATA_OBJECT(CKeyCorrectingControllerForTest)

 public:
  void UpdateConstrainedMRSKeyValue(CAnimTrackMRS* track) override { corrected.push_back(track); }
  std::vector<CAnimTrackMRS*> corrected;
};
POM_DATA_OBJECT_CLASS(CKeyCorrectingControllerForTest, CController3D, "KeyCorrectingControllerForTest", 0,
                      "");

namespace {

constexpr float kTolerance = 1e-4f;

// Translation x of the track's keys: 0, 2, 6 and 6.05 at frames 0, 10, 30 and 40; the layer closes
// at 60 and does not loop, so its frames run from 0 to 40.
const std::vector<int32_t> kTimes = {0, 10, 30, 40, 60};
const std::vector<float> kValues = {0.f, 2.f, 6.f, 6.05f};

class StoredTangentsTest : public scenetest::SceneKeysFixture {
 public:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Make<CJoint>("Hip", _character);
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _stack = NewKeyedLayer(_animation, kTimes, {_hip});
    _track = TrackIn(_stack, _hip);
    for (uint32_t key = 0; key < kValues.size(); ++key)
      _track->SetValue(key, TrackTypeMRS::TranslateX, kValues[key]);
    Finalize("Build");
  }

  // Channel `channel` of key `key`'s incoming (`in`) or outgoing tangent, as the curve editor reads
  // it.
  float Tangent(uint32_t key, bool in, unsigned channel = 0) const {
    std::vector<float> values;
    _track->ConvertTangentKeyToChannelValues(static_cast<int>(key), in, values);
    return channel < values.size() ? values[channel] : NAN;
  }
  // Every key and tangent type of the track on every channel.
  void SetAllTangentTypes(unsigned type) {
    for (int key = 0; key < static_cast<int>(_track->GetKeyCount()); ++key)
      for (unsigned channel = 0; channel < 9; ++channel) {
        _track->SetTangentInType(key, channel, type);
        _track->SetTangentOutType(key, channel, type);
      }
  }
  std::vector<uint8_t> Bytes(const CMemberAtomBase& member) const {
    CChunk chunk;
    member.GetSerializer()->Write(member.GetPtr(static_cast<CDataObjectBase*>(_track)), chunk);
    return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.GetLength());
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
  CAnimTrackMRS* _track = nullptr;
};

// The cubic Hermite segment from p0 to p1 with end tangents m0 and m1, at t in [0, 1].
float Hermite(float p0, float p1, float m0, float m1, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * m1;
}

// Expected translation-x tangents (in, out) of keys 0 to 3, worked out by hand. A spline tangent at
// key c between p and n is (n - p) times the share of the span on its side: in (tc - tp) / (tn - tp),
// out (tn - tc) / (tn - tp); the end keys of a layer that does not loop are their own outer
// neighbours. A linear tangent is the difference to the neighbour on its side. A clamped key within
// 0.1 of a neighbour is flat (keys 2 and 3, 0.05 apart).
struct TangentCase {
  const char* name;
  unsigned type;
  float in[4];
  float out[4];
};

const TangentCase kCases[] = {
    {"Spline", CTangentInfo::Spline, {0.f, 2.f, 2.7f, 0.05f}, {2.f, 4.f, 1.35f, 0.f}},
    {"Auto", CTangentInfo::Auto, {0.f, 2.f, 2.7f, 0.05f}, {2.f, 4.f, 1.35f, 0.f}},
    // A joint answers Spline for an automatic IK tangent.
    {"AutoIK", CTangentInfo::AutoIK, {0.f, 2.f, 2.7f, 0.05f}, {2.f, 4.f, 1.35f, 0.f}},
    // Stepped values hold between keys; the stored tangents are the spline ones.
    {"Stepped", CTangentInfo::Stepped, {0.f, 2.f, 2.7f, 0.05f}, {2.f, 4.f, 1.35f, 0.f}},
    {"Linear", CTangentInfo::Linear, {0.f, 2.f, 4.f, 0.05f}, {2.f, 4.f, 0.05f, 0.f}},
    {"Clamped", CTangentInfo::Clamped, {0.f, 2.f, 0.f, 0.f}, {2.f, 4.f, 0.f, 0.f}},
};

TEST_F(StoredTangentsTest, StoredTangentsAreTheOnesTheFramesAreInterpolatedWith) {
  for (const TangentCase& test : kCases) {
    SCOPED_TRACE(test.name);
    SetAllTangentTypes(test.type);
    Finalize("Tangent type");
    for (uint32_t key = 0; key < 4; ++key) {
      SCOPED_TRACE(key);
      EXPECT_NEAR(Tangent(key, true), test.in[key], kTolerance);
      EXPECT_NEAR(Tangent(key, false), test.out[key], kTolerance);
    }
    // The closing entry carries key 0's tangents.
    EXPECT_FLOAT_EQ(Tangent(4, true), Tangent(0, true));
    EXPECT_FLOAT_EQ(Tangent(4, false), Tangent(0, false));

    // Every frame of the cache lies on the Hermite segment of its keys' stored tangents (a stepped
    // key holds its value).
    for (int frame = 0; frame <= 40; ++frame) {
      uint32_t key = 0;
      while (key + 1 < 4 && kTimes[key + 1] <= frame) ++key;
      const float value = _track->GetInterpolValue(_stack, frame)->translationX;
      if (key == 3) {
        EXPECT_NEAR(value, kValues[3], kTolerance) << "frame " << frame;
        continue;
      }
      const float t = float(frame - kTimes[key]) / float(kTimes[key + 1] - kTimes[key]);
      const float expected =
          test.type == CTangentInfo::Stepped
              ? kValues[key]
              : Hermite(kValues[key], kValues[key + 1], Tangent(key, false), Tangent(key + 1, true), t);
      EXPECT_NEAR(value, expected, kTolerance) << "frame " << frame;
    }
  }
}

TEST_F(StoredTangentsTest, ASplineKeyGivesItsTangentsChannelByChannel) {
  // Translation y of keys 0 to 2: 0, -3, 3 at frames 0, 10, 30.
  _track->SetValue(1, TrackTypeMRS::TranslateY, -3.f);
  _track->SetValue(2, TrackTypeMRS::TranslateY, 3.f);
  Finalize("Edit");
  std::vector<float> in, out;
  _track->ConvertTangentKeyToChannelValues(1, true, in);
  _track->ConvertTangentKeyToChannelValues(1, false, out);
  ASSERT_EQ(in.size(), 9u);
  ASSERT_EQ(out.size(), 9u);
  // Channels 0 to 2 and 6 to 8 (translation and scale): x rises by 6 and y by 3 over the 30 frames
  // around key 1, split 10 / 20; z and the scales never change. (The rotation channels hold the
  // Euler reading of a quaternion tangent, not checked here.)
  const unsigned channels[6] = {0, 1, 2, 6, 7, 8};
  const float expectedIn[6] = {2.f, 1.f, 0.f, 0.f, 0.f, 0.f};
  const float expectedOut[6] = {4.f, 2.f, 0.f, 0.f, 0.f, 0.f};
  for (unsigned i = 0; i < 6; ++i) {
    SCOPED_TRACE(channels[i]);
    EXPECT_NEAR(in[channels[i]], expectedIn[i], kTolerance);
    EXPECT_NEAR(out[channels[i]], expectedOut[i], kTolerance);
  }
  // The stored values are the channels of the stored tangent keys.
  EXPECT_FLOAT_EQ(_track->GetTOutKey(1)->GetMRS().translationY, out[1]);
}

TEST_F(StoredTangentsTest, EditsRecomputeTheTangentsOfTheKeysAround) {
  EXPECT_NEAR(Tangent(1, false), 4.f, kTolerance);
  // A key value: key 2 down to 0 makes key 1's neighbours level.
  _track->SetValue(2, TrackTypeMRS::TranslateX, 0.f);
  Finalize("Value");
  EXPECT_NEAR(Tangent(1, true), 0.f, kTolerance);
  EXPECT_NEAR(Tangent(1, false), 0.f, kTolerance);
  EXPECT_NEAR(Tangent(2, true), 2.7f, kTolerance);
  // A tangent type: key 1 linear on its out side.
  _track->SetTangentOutType(1, 0, CTangentInfo::Linear);
  Finalize("Type");
  EXPECT_NEAR(Tangent(1, false), -2.f, kTolerance);
  EXPECT_NEAR(Tangent(1, true), 0.f, kTolerance);
  // A key time: key 1 moved to frame 20. Key 2 (frame 30) now lies half way between its neighbours
  // (20 and 40): its in tangent takes half of their rise of 4.05; key 0's out tangent is the whole
  // rise to key 1.
  _track->SetTangentOutType(1, 0, CTangentInfo::Spline);
  _stack->TimeArraySetKeyTime(1, 20);
  Finalize("Time");
  EXPECT_NEAR(Tangent(2, true), 0.5f * 4.05f, kTolerance);
  EXPECT_NEAR(Tangent(0, false), 2.f, kTolerance);
  // A custom tangent stays as it was set through further edits.
  _track->SetTangentOutType(0, 0, CTangentInfo::Custom);
  _track->BuildTangentKeyFromChannelValues(0, false, {7.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f});
  Finalize("Custom");
  _track->SetValue(1, TrackTypeMRS::TranslateX, 5.f);
  Finalize("Value");
  EXPECT_NEAR(Tangent(0, false), 7.f, kTolerance);
  EXPECT_NEAR(Tangent(2, true), 0.5f * (6.05f - 5.f), kTolerance);
}

struct UndoEdit {
  const char* name;
  void (*apply)(StoredTangentsTest&);
};

TEST_F(StoredTangentsTest, UndoAndRedoGiveTheStoredTangentsBackExactly) {
  const UndoEdit edits[] = {
      {"a key value", [](StoredTangentsTest& t) { t._track->SetValue(2, TrackTypeMRS::TranslateX, -4.f); }},
      {"a tangent type",
       [](StoredTangentsTest& t) { t._track->SetTangentOutType(2, 0, CTangentInfo::Linear); }},
      {"a key inserted", [](StoredTangentsTest& t) { t._stack->CopyFrameToKey(20, 2, true); }},
      {"a key removed", [](StoredTangentsTest& t) { t._stack->TimeArrayRemoveKey(1, 1); }},
      {"a key moved", [](StoredTangentsTest& t) { t._stack->TimeArraySetKeyTime(1, 25); }},
  };
  for (const UndoEdit& edit : edits) {
    SCOPED_TRACE(edit.name);
    const std::vector<uint8_t> in = Bytes(CAnimTrackBase::__TInList);
    const std::vector<uint8_t> out = Bytes(CAnimTrackBase::__TOutList);
    edit.apply(*this);
    Finalize(edit.name);
    const std::vector<uint8_t> inAfter = Bytes(CAnimTrackBase::__TInList);
    const std::vector<uint8_t> outAfter = Bytes(CAnimTrackBase::__TOutList);
    ASSERT_TRUE(inAfter != in || outAfter != out);  // the edit changed stored tangents
    Undo(_stack);
    EXPECT_EQ(Bytes(CAnimTrackBase::__TInList), in);
    EXPECT_EQ(Bytes(CAnimTrackBase::__TOutList), out);
    Redo(_stack);
    EXPECT_EQ(Bytes(CAnimTrackBase::__TInList), inAfter);
    EXPECT_EQ(Bytes(CAnimTrackBase::__TOutList), outAfter);
    Undo(_stack);
    EXPECT_EQ(Bytes(CAnimTrackBase::__TInList), in);
    EXPECT_EQ(Bytes(CAnimTrackBase::__TOutList), out);
    EXPECT_NEAR(Tangent(1, false), 4.f, kTolerance);
  }
}

TEST_F(StoredTangentsTest, ALoadedTrackWithoutTangentModesGetsItsTangents) {
  {
    CArrayAccessor<CSmartPointer<CTangentInfoListBase>> accessor(_track, CAnimTrackBase::__TangentInfoArray);
    accessor.Array().clear();
  }
  Finalize("Strip");
  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  std::vector<CAnimTrackMRS*> tracks;
  loaded->GetChildrenOfKindRec(tracks);
  // The character's rigging animation holds a track of its own for the hip.
  tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                              [](CAnimTrackMRS* track) {
                                return track->GetAnimStack()->GetAnimation()->GetName() != CAtom("Walk");
                              }),
               tracks.end());
  ASSERT_EQ(tracks.size(), 1u);
  std::vector<float> in, out;
  tracks[0]->ConvertTangentKeyToChannelValues(1, true, in);
  tracks[0]->ConvertTangentKeyToChannelValues(1, false, out);
  ASSERT_FALSE(in.empty());
  ASSERT_FALSE(out.empty());
  EXPECT_NEAR(in[0], 2.f, kTolerance);
  EXPECT_NEAR(out[0], 4.f, kTolerance);
}

TEST_F(StoredTangentsTest, AStaleKeyListIsCorrectedByTheConstraint) {
  auto* controller = Make<CKeyCorrectingControllerForTest>("Driver", _character);
  // Unconstrained: the key list comes up to date without anyone asked.
  _track->InvalidateMember(CAnimTrackBase::__KeyList);
  Finalize("Stale");
  EXPECT_TRUE(controller->corrected.empty());
  EXPECT_FALSE(_track->IsMemberInvalid(CAnimTrackBase::__KeyList));
  // Constrained: the constraint corrects the track's keys. (An invalidation is recorded in the open
  // undo step: the constraint is set in the same one.)
  _hip->SetConstraint(controller);
  _track->InvalidateMember(CAnimTrackBase::__KeyList);
  Finalize("Stale");
  ASSERT_EQ(controller->corrected.size(), 1u);
  EXPECT_EQ(controller->corrected[0], _track);
}

}  // namespace
