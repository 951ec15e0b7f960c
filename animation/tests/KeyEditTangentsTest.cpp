// A long layer edited key by key: after every closed step the stored tangents of every track are
// those a computation from all its keys gives (the recomputation reads only the keys the step
// touched), a frame read alone is the frame of the track's per-frame values, a key created from a
// frame takes that frame's value, and each frame's space is the one of the frame-by-frame list.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/FrameList.h"
#include "animation/KeyMRS.h"
#include "animation/MRSTrackEvaluation.h"
#include "animation/MRSTrackReading.h"
#include "animation/TangentInfo.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// 24 keys four frames apart and the closing entry: long enough for a frame to be read from the
// keys around it alone.
constexpr uint32_t kEntries = 25;

// Equal in every channel. A stored tangent is rewritten only when its value changes, so a zero may
// keep the sign it had.
bool SameValue(const CMRSKey& a, const CMRSKey& b) {
  return a.translationX == b.translationX && a.translationY == b.translationY &&
         a.translationZ == b.translationZ && a.rotation == b.rotation && a.scaleX == b.scaleX &&
         a.scaleY == b.scaleY && a.scaleZ == b.scaleZ;
}

class KeyEditTangents : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Joint("Hip", _character, Vec3f(0.f, 1.f, 0.f));
    _knee = Joint("Knee", _hip, Vec3f(0.f, -0.5f, 0.f));
    _prop = Joint("Prop", _character, Vec3f(2.f, 0.f, 0.f));
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    std::vector<int32_t> times;
    for (uint32_t i = 0; i < kEntries; ++i) times.push_back(int32_t(i * 4));
    _stack = NewKeyedLayer(_animation, times, {_hip, _knee, _prop});
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    for (CAnimTrackMRS* track : Tracks())
      for (uint32_t k = 0; k < kEntries; ++k)
        track->GetKeyMRS(k)->SetMRS(
            CMRSKey(Vec3f(unit(random), unit(random), unit(random)),
                    glm::normalize(Quatf(2.f, unit(random), unit(random), unit(random))),
                    Vec3f(1.f + 0.2f * unit(random))));
    // The knee sits on the prop at a few keys, so that its neighbours are re-expressed; tangent
    // types of every kind, a run of keys that the clamped type flattens.
    CAnimTrackMRS* knee = TrackIn(_stack, _knee);
    for (uint32_t k : {5u, 6u, 7u, 15u}) knee->GetKeyMRS(k)->SetSpace(_prop);
    CAnimTrackMRS* hip = TrackIn(_stack, _hip);
    hip->SetTangentType(3, 0, CTangentInfo::Linear, false);
    hip->SetTangentType(9, 1, CTangentInfo::Stepped, false);
    hip->SetTangentType(12, 3, CTangentInfo::Clamped, true);
    hip->SetTangentType(12, 3, CTangentInfo::Clamped, false);
    hip->SetTangentType(20, 6, CTangentInfo::Custom, true);
    CAnimTrackMRS* prop = TrackIn(_stack, _prop);
    for (uint32_t k = 10; k < 14; ++k) {
      prop->GetKeyMRS(k)->SetMRS(prop->GetKeyMRS(10)->GetMRS());
      prop->SetTangentType(static_cast<int>(k), 0, CTangentInfo::Clamped, false);
    }
    for (CAnimTrackMRS* track : Tracks()) track->CleanCache();
    Finalize("Build");
  }

  std::vector<CAnimTrackMRS*> Tracks() const {
    return {TrackIn(_stack, _hip), TrackIn(_stack, _knee), TrackIn(_stack, _prop)};
  }

  // Every track after a closed step: stored tangents, frames read alone and spaces of the frames.
  void ExpectTracksAsComputedFromEveryKey() const {
    for (CAnimTrackMRS* track : Tracks()) {
      SCOPED_TRACE(track->GetTarget()->GetName().GetName().toStdString());
      const MRSTrackData full = ReadMRSTrackDataWithTangents(*track, *_stack);
      const uint32_t n = _stack->GetTimeArraySize();
      ASSERT_EQ(full.tangentsIn.size(), n);
      // A key beside a key stored in another space has its neighbour re-expressed through the
      // target and the other layers as they stand while the step closes, which the keys alone do
      // not give: those keys are left out.
      const auto spaceOf = [&full](uint32_t key) {
        return key < full.spaces.size() ? full.spaces[key] : nullptr;
      };
      const auto besideASwitch = [&](uint32_t k) {
        if (k + 1 >= n) k = 0;
        const uint32_t before = k > 0 ? k - 1 : (full.loop ? n - 2 : 0);
        const uint32_t after = k + 2 < n ? k + 1 : (full.loop ? 0 : k);
        return spaceOf(before) != spaceOf(k) || spaceOf(after) != spaceOf(k);
      };
      for (uint32_t k = 0; k < n; ++k) {
        if (besideASwitch(k)) continue;
        EXPECT_TRUE(SameValue(track->GetTInKey(k)->GetMRS(), full.tangentsIn[k]))
            << "in tangent of key " << k;
        EXPECT_TRUE(SameValue(track->GetTOutKey(k)->GetMRS(), full.tangentsOut[k]))
            << "out tangent of key " << k;
      }
      const int frames = static_cast<int>(track->GetNbFrames(_stack));
      const std::unique_ptr<FrameList<CMRSKey>> list = BuildMRSTrackFrameList(*track, *_stack, frames);
      const std::vector<CObject3D*> spaces =
          track->BuildFrameListSpace(frames, _stack->GetTimeArray(), _stack->IsLooping());
      CObject3D* parent = track->GetTargetParent3D();
      for (int entry = 0; entry < frames; ++entry) {
        EXPECT_TRUE(
            MRSSameBits(EvaluateMRSTrackEntry(*track, *_stack, frames, entry), list->values[size_t(entry)]))
            << "frame entry " << entry;
        CObject3D* space = track->GetSpaceFromFrame(_stack->Time(0) + entry);
        EXPECT_EQ(space, spaces[size_t(entry)] ? spaces[size_t(entry)] : parent)
            << "space of frame entry " << entry;
      }
    }
  }

  // A frame strictly between two keys, and the index a key created there takes.
  bool FrameBetweenKeys(std::mt19937& random, int& frame, uint32_t& index) const {
    const uint32_t n = _stack->GetTimeArraySize();
    for (int attempt = 0; attempt < 8; ++attempt) {
      const uint32_t k = std::uniform_int_distribution<uint32_t>(0, n - 3)(random);
      const int32_t gap = _stack->Time(k + 1) - _stack->Time(k);
      if (gap < 2) continue;
      frame = _stack->Time(k) + std::uniform_int_distribution<int32_t>(1, gap - 1)(random);
      index = k + 1;
      return true;
    }
    return false;
  }

  // `steps` edits of the kinds a user makes, drawn from `seed`, each closed and then checked.
  void EditAndCheck(unsigned seed, int steps) {
    const CUndoRedoStack* history = CUndoRedoManager::Get()->GetStack(_stack->GetFileRootObject());
    ASSERT_NE(history, nullptr);
    // Undo goes no further back than the edits made here.
    const size_t built = history->GetStepCount();
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    for (int step = 0; step < steps; ++step) {
      const uint32_t n = _stack->GetTimeArraySize();
      const int kind = std::uniform_int_distribution<int>(0, 8)(random);
      const uint32_t key = std::uniform_int_distribution<uint32_t>(0, n - 2)(random);
      CAnimTrackMRS* track = Tracks()[std::uniform_int_distribution<size_t>(0, 2)(random)];
      std::string name;
      std::vector<CMRSKey> expected;
      uint32_t created = 0;
      switch (kind) {
        case 0: {
          int frame = 0;
          if (!FrameBetweenKeys(random, frame, created)) continue;
          name = "a key created from frame " + std::to_string(frame);
          for (CAnimTrackMRS* each : Tracks())
            expected.push_back(BuildMRSTrackFrameList(*each, *_stack, int(each->GetNbFrames(_stack)))
                                   ->values[size_t(frame - _stack->Time(0))]);
          _stack->CopyFrameToKey(frame, created, true);
          break;
        }
        case 1: {
          name = "a key added and removed in one step at " + std::to_string(key);
          const uint32_t at = _stack->TimeArrayAddKey(key + 1, 1);
          _stack->TimeArraySetKeyTime(at, _stack->Time(at + 1) + 1);
          _stack->TimeArrayRemoveKey(at, 1);
          break;
        }
        case 2: {
          if (key == 0 || _stack->Time(key + 1) - _stack->Time(key - 1) < 3) continue;
          name = "key " + std::to_string(key) + " moved between its neighbours";
          _stack->TimeArraySetKeyTimeVirtual(
              key, std::uniform_int_distribution<int32_t>(_stack->Time(key - 1) + 1,
                                                          _stack->Time(key + 1) - 1)(random));
          break;
        }
        case 3:
          name = "a channel of key " + std::to_string(key) + " written";
          track->SetValue(key, 1u << std::uniform_int_distribution<unsigned>(0, 8)(random), unit(random));
          break;
        case 4: {
          static const unsigned kTypes[] = {CTangentInfo::Spline, CTangentInfo::Linear, CTangentInfo::Clamped,
                                            CTangentInfo::Stepped, CTangentInfo::Custom};
          name = "a tangent type of key " + std::to_string(key);
          track->SetTangentType(static_cast<int>(key), std::uniform_int_distribution<unsigned>(0, 8)(random),
                                kTypes[std::uniform_int_distribution<size_t>(0, 4)(random)],
                                unit(random) > 0.f);
          break;
        }
        case 5:
          name = "key " + std::to_string(key) + " reset, its space cleared";
          track->ResetValue(key, TrackTypeMRS::AllTracksMRS);
          break;
        case 6: {
          if (n < 12) continue;
          name = "key " + std::to_string(key) + " removed";
          _stack->TimeArrayRemoveKey(key, 1);
          break;
        }
        case 7: {
          // Written under an accessor that records the key list whole: the step cannot say which
          // key changed.
          name = "key " + std::to_string(key) + " written under a whole-list accessor";
          CArrayAccessor<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
          CMRSKey value = track->GetKeyMRS(key)->GetMRS();
          value.translationZ += 0.5f;
          track->GetKeyMRS(key)->SetMRS(value);
          break;
        }
        case 8:
          if (history->GetStepCount() <= built) continue;
          name = "undo and redo";
          Undo(_stack);
          ExpectTracksAsComputedFromEveryKey();
          Redo(_stack);
          break;
      }
      SCOPED_TRACE("step " + std::to_string(step) + ": " + name);
      Finalize("Edit");
      for (size_t t = 0; t < expected.size(); ++t) {
        EXPECT_TRUE(MRSSameBits(Tracks()[t]->GetKeyMRS(created)->GetMRS(), expected[t]))
            << "created key of track " << t;
      }
      ExpectTracksAsComputedFromEveryKey();
      if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _prop = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
};

TEST_F(KeyEditTangents, EditsOfALayerKeepEveryTrackAsItsKeysGiveIt) {
  ExpectTracksAsComputedFromEveryKey();
  EditAndCheck(3, 40);
}

TEST_F(KeyEditTangents, EditsOfALoopingLayerKeepEveryTrackAsItsKeysGiveIt) {
  _stack->ModifyFlags(CAnimStack::FlagLoop, 0);
  Finalize("Loop");
  ExpectTracksAsComputedFromEveryKey();
  EditAndCheck(5, 40);
}

}  // namespace
