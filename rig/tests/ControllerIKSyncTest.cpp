// Keeping an IK controller's keys and its chain's keys in step when an edit closes: at a locked key
// the chain follows the controller, at an unlocked key the controller follows the chain; the
// requests that change that, the clean-up of zero scales, the one-shot end-rotation request, the
// controller's answers about the frames between locked keys, and one undo step for all of it.
// "Moved" is a key written in an edit through the track's accessor, as the transform tools write.

#include "animation/AnimTrackElementsAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/tests/IKRigFixture.h"

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

// An IK controller that records the solves it runs: (key, flags).
class CRecordingIKForTest : public CControllerIK {
  POM_DATA_OBJECT(CRecordingIKForTest)

 public:
  void Solve(CAnimTrackMRS* track, const CKeyIK& key, unsigned keyIndex, unsigned flags) override {
    solves.emplace_back(keyIndex, flags);
    CControllerIK::Solve(track, key, keyIndex, flags);
  }
  std::vector<std::pair<unsigned, unsigned>> solves;
};
POM_DATA_OBJECT_CLASS(CRecordingIKForTest, CControllerIK, "RecordingIKForTest", 4272, "IK");

namespace {

using rigtest::IKRigFixture;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

class ControllerIKSyncTest : public IKRigFixture {
 protected:
  // A layer at frames 0, 10 and 20 (closing) keying the arm and the controller: every controller key
  // on the hand with the rig's reference records, key 1 locked or not, pole angle 0.3 at key 1.
  void ArmLayer(bool locked, const std::vector<CObject3D*>* keyed = nullptr) {
    if (keyed) {
      if (!_animation) {
        _animation = Make<CAnimation>("Reach", _character->GetAnimDummy());
        _character->SetCurrentAnim(_animation);
      }
      _stack = NewKeyedLayer(_animation, {0, 10, 20}, *keyed);
      _ik->CreateTrack(_stack);
      _stack->CleanTrackList();
    } else {
      _stack = NewArmLayer({0, 10, 20});
    }
    _track = IKTrack(_stack);
    ASSERT_NE(_track, nullptr);
    for (uint32_t k = 0; k < _track->GetKeyCount(); ++k) {
      CKeyIK* key = _track->GetKeyIK(k);
      key->SetMRS(CMRSKey());
      key->SetRefArrayDefaultValues();
      key->Flags = k == 1 && locked ? CKeyIK::FlagLocked : 0u;
      key->PoleAngle = k == 1 ? 0.3f : 0.f;
      key->RefPoleAngle = 0.f;
    }
    _track->CleanCache();
    Finalize("Layer");
    // Whatever the layer's first update took from the chain, the reference pole angles start at 0.
    for (uint32_t k = 0; k < _track->GetKeyCount(); ++k) _track->GetKeyIK(k)->RefPoleAngle = 0.f;
  }
  // Writes `value` into key `key` of `track` as an edit does.
  static void Move(CAnimTrackMRS* track, uint32_t key, const CMRSKey& value) {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(key);
    track->GetKeyMRS(key)->SetMRS(value);
  }
  // The elbow bent further at key 1, its scale x `scaleX`.
  CMRSKey BentElbow(float scaleX = 1.f) const {
    return CMRSKey(Vec3f(0.f), glm::angleAxis(0.5f, Vec3f(0.f, 0.f, 1.f)), Vec3f(scaleX, 1.f, 1.f));
  }
  Vec3f At(CObject3D* object, uint32_t key = 1) const {
    return Vec3f(object->GetStackCTT(_stack, key).matrix[3]);
  }
  CMRSKey KeyOf(CObject3D* object, uint32_t key = 1) const {
    return object == _ik ? _track->GetKeyIK(key)->CKeyMRS::GetMRS()
                         : TrackIn(_stack, object)->GetKeyMRS(key)->GetMRS();
  }
  static bool Finite(const CMRSKey& key) {
    std::vector<float> values;
    key.ConvertToChannelValues(values);
    for (float v : values)
      if (!std::isfinite(v)) return false;
    return std::isfinite(key.rotation.w);
  }

  CAnimStack* _stack = nullptr;
  CAnimTrackIK_VK* _track = nullptr;
};

// The controller moved 1.5 to the left and 1 up from the hand, within the arm's reach.
const CMRSKey kMovedController(Vec3f(-1.5f, 1.f, 0.5f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));

TEST_F(ControllerIKSyncTest, TheSideTheUserMovedDecidesWhichSideFollows) {
  struct Case {
    const char* name;
    bool movesElbow;
    bool locked;
    uint32_t request;
    bool controllerFollows;  // the controller is re-placed on the hand, the elbow keeps its key
    bool chainSolved;        // the hand is brought to the controller, which keeps its place
  } const cases[] = {
      {"elbow at an unlocked key", true, false, 0u, true, false},
      {"elbow at a locked key", true, true, 0u, false, true},
      {"controller at a locked key", false, true, 0u, false, true},
      {"controller at an unlocked key", false, false, 0u, false, true},
      {"elbow at an unlocked key kept by request 0x100", true, false, 0x100u, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmLayer(c.locked);
    const Vec3f handBefore = At(_hand);
    const CMRSKey controllerBefore = KeyOf(_ik);
    if (c.request) _track->SetKeyUpdateRequest(1, c.request);
    const CMRSKey written = c.movesElbow ? BentElbow() : kMovedController;
    Move(c.movesElbow ? static_cast<CAnimTrackMRS*>(TrackIn(_stack, _elbow)) : _track, 1, written);
    Finalize("Move");

    const CKeyIK* key = _track->GetKeyIK(1);
    if (c.movesElbow) {
      EXPECT_EQ(CMRSKey::IsEqual(KeyOf(_elbow), written), !c.chainSolved);
      if (!c.chainSolved) {
        EXPECT_GT(glm::distance(At(_hand), handBefore), 0.5f) << "the bent elbow moved the hand";
      }
    } else {
      EXPECT_LT(glm::distance(At(_ik), handBefore + Vec3f(-1.5f, 1.f, 0.5f)), 1e-4f)
          << "the controller stays";
    }
    if (c.controllerFollows) {
      EXPECT_LT(glm::distance(At(_ik), At(_hand)), 1e-4f);
      EXPECT_EQ(key->RefPoleAngle, key->PoleAngle);
      // The records are the chain as it now stands: the elbow's is its bent key.
      EXPECT_NEAR(std::fabs(glm::dot(key->RefArray[1].Rotation, _elbow->GetLTK(_stack, 1u).rotation)), 1.f,
                  1e-5f);
    } else {
      EXPECT_EQ(key->RefPoleAngle, 0.f);
    }
    if (c.chainSolved) {
      EXPECT_LT(glm::distance(At(_hand), At(_ik)), 1e-3f);
      EXPECT_NEAR(glm::distance(At(_shoulder), At(_elbow)), 3.f, 1e-4f);
    }
    if (!c.controllerFollows && c.movesElbow && !c.chainSolved) {
      EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(_ik), controllerBefore));
    }
    // The requests were served.
    EXPECT_EQ(_track->GetKeyUpdateRequest(1), 0u);
    EXPECT_EQ(_track->GetUpdateRequests(), 0u);
  }
}

TEST_F(ControllerIKSyncTest, ScalesWithin1eMinus5OfZeroBecomeAThousandth) {
  struct Case {
    float scaleX;
    float expected;
  } const cases[] = {{1e-6f, 0.001f}, {-5e-6f, 0.001f}, {0.f, 0.001f}, {2e-5f, 2e-5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scaleX);
    ArmLayer(false);
    Move(TrackIn(_stack, _elbow), 1, BentElbow(c.scaleX));
    Finalize("Squash");
    EXPECT_EQ(KeyOf(_elbow).scaleX, c.expected);
    EXPECT_TRUE(Finite(KeyOf(_ik)));
    for (const IKBaseRefInfo& record : _track->GetKeyIK(1)->RefArray)
      EXPECT_TRUE(std::isfinite(record.Scale.x) && std::isfinite(record.Rotation.w));
  }
}

TEST_F(ControllerIKSyncTest, TheEndRotationRequestIsServedByOneSolve) {
  _ik->Erase();
  Finalize("Erase");
  auto* recording = Make<CRecordingIKForTest>("IK", _character);
  recording->Init(_shoulder, _hand);
  _ik = recording;
  Finalize("Recording IK");
  ArmLayer(true);
  // The Spinner turns the pole of key 1 and asks to keep the end's rotation.
  recording->solves.clear();
  {
    KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
    keys.MarkElement(1);
    _track->GetKeyIK(1)->PoleAngle += 0.2f;
    _track->GetKeyIK(1)->Flags |= CKeyIK::FlagKeepEndRotation;
  }
  Finalize("Pole");
  EXPECT_EQ(recording->solves,
            (std::vector<std::pair<unsigned, unsigned>>{{1u, CKeyIK::FlagKeepEndRotation}}));
  EXPECT_EQ(_track->GetKeyIK(1)->Flags, CKeyIK::FlagLocked);
  recording->solves.clear();
  Move(_track, 1, kMovedController);
  Finalize("Move");
  EXPECT_EQ(recording->solves, (std::vector<std::pair<unsigned, unsigned>>{{1u, 0u}}));
}

TEST_F(ControllerIKSyncTest, TheChainFollowsTheControllerBetweenTwoLockedKeys) {
  // Three IK keys (the third closes the layer): the interval of key k is locked when keys k and
  // (k + 1) mod 2 are; the last entry answers alone.
  struct Case {
    bool locks[3];
    bool overridden[3];
  } const cases[] = {
      {{true, true, false}, {true, true, false}},
      {{false, true, true}, {false, false, true}},
  };
  _stack = NewArmLayer({0, 10, 20});
  Finalize("Layer");
  _track = IKTrack(_stack);
  CAnimTrackMRS* elbow = TrackIn(_stack, _elbow);
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) _track->GetKeyIK(uint32_t(k))->Flags = c.locks[k] ? CKeyIK::FlagLocked : 0u;
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(_ik->OverrideConstrainedInterpolate(elbow, k), c.overridden[k]);
      // The elbow asks its constraint.
      EXPECT_EQ(_elbow->OverrideInterpolate(elbow, k), c.overridden[k]);
      EXPECT_EQ(_ik->ConstrainsKey(elbow, unsigned(k)), c.locks[k]);
    }
  }
  // A track of another layer without the controller's track: nothing is overridden.
  CAnimStack* other = NewKeyedLayer(_animation, {0, 10, 20}, {_elbow});
  Finalize("Other layer");
  EXPECT_FALSE(_ik->OverrideConstrainedInterpolate(TrackIn(other, _elbow), 0));
  EXPECT_FALSE(_ik->ConstrainsKey(TrackIn(other, _elbow), 0));
}

TEST_F(ControllerIKSyncTest, AnUpdateFromAResolutionForgetsTheChainKeysItWrote) {
  ArmLayer(false);
  const CMRSKey controllerBefore = KeyOf(_ik);
  CAnimTrackMRS* elbow = TrackIn(_stack, _elbow);
  Move(elbow, 1, BentElbow());
  const std::vector<bool>* written = CUndoRedoManager::Get()->GetTrackElementsArray(
      elbow, CAnimTrackBase::__KeyList, CUndoRedoManager::LookOnly);
  ASSERT_NE(written, nullptr);
  ASSERT_TRUE((*written)[1]);
  _ik->SubUpdate(_track, true);
  // No putting back of the controller, though the key is unlocked and the chain moved.
  EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(_ik), controllerBefore));
  EXPECT_EQ(_track->GetKeyIK(1)->RefPoleAngle, 0.f);
  for (CObject3D* object : Chain()) {
    SCOPED_TRACE(object->GetName().GetName().toStdString());
    const std::vector<bool>* record = CUndoRedoManager::Get()->GetTrackElementsArray(
        TrackIn(_stack, object), CAnimTrackBase::__KeyList, CUndoRedoManager::LookOnly);
    if (!record) continue;
    for (bool bit : *record) EXPECT_FALSE(bit);
  }
  Finalize("Resolve");
}

TEST_F(ControllerIKSyncTest, OneUndoRestoresTheChainAndTheController) {
  struct Edit {
    const char* name;
    bool locked;
    bool movesElbow;
    // Key 0's chain bent beforehand and the controller asked to be put back on it there too.
    bool putsKey0Back;
  } const edits[] = {
      {"elbow at an unlocked key", false, true, false},
      {"controller at a locked key", true, false, false},
      {"controller at a locked key, key 0 put back on its chain", true, false, true},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    ArmLayer(edit.locked);
    if (edit.putsKey0Back) {
      TrackIn(_stack, _elbow)->GetKeyMRS(0)->SetMRS(BentElbow());
      _track->SetKeyUpdateRequest(0, CControllerIK::RequestStringToController);
    }
    std::vector<CMRSKey> before;
    for (uint32_t k = 0; k < 2; ++k) {
      for (CObject3D* object : Chain()) before.push_back(KeyOf(object, k));
      before.push_back(KeyOf(_ik, k));
    }
    const std::vector<CKeyIK> keysBefore = {*_track->GetKeyIK(0), *_track->GetKeyIK(1)};
    Move(edit.movesElbow ? static_cast<CAnimTrackMRS*>(TrackIn(_stack, _elbow)) : _track, 1,
         edit.movesElbow ? BentElbow() : kMovedController);
    Finalize(edit.name);
    const CMRSKey elbowAfter = KeyOf(_elbow);
    const CMRSKey controllerAfter = KeyOf(_ik);
    EXPECT_FALSE(CMRSKey::IsEqual(elbowAfter, before[5]) && CMRSKey::IsEqual(controllerAfter, before[7]));
    if (edit.putsKey0Back) {
      EXPECT_FALSE(CMRSKey::IsEqual(KeyOf(_ik, 0), before[3]));
    }

    Undo(_character);
    for (uint32_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(CMRSKey::IsEqual(i < 3 ? KeyOf(Chain()[i], k) : KeyOf(_ik, k), before[4 * k + i]));
      }
      const CKeyIK* key = _track->GetKeyIK(k);
      EXPECT_EQ(key->RefArray, keysBefore[k].RefArray);
      EXPECT_EQ(key->RefPoleAngle, keysBefore[k].RefPoleAngle);
      EXPECT_EQ(key->Flags, keysBefore[k].Flags);
      EXPECT_TRUE(CMRSKey::IsEqual(key->RenderKey, keysBefore[k].RenderKey));
    }
    Redo(_character);
    EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(_elbow), elbowAfter));
    EXPECT_TRUE(CMRSKey::IsEqual(KeyOf(_ik), controllerAfter));
  }
}

TEST_F(ControllerIKSyncTest, TheControllerIsPutBackOnItsChainWhenAsked) {
  enum Asker { Mixer, KeyList, Reorientation, Import };
  struct Case {
    const char* name;
    Asker asker;
  } const cases[] = {
      {"by the Mixer", Mixer},
      {"by an invalidated key list", KeyList},
      {"by a re-oriented pivot", Reorientation},
      {"by an animation exchange import", Import},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The source of an import: key 1 locked.
    CAnimStack* source = NewArmLayer({0, 10, 20});
    IKTrack(source)->GetKeyIK(1)->Flags = CKeyIK::FlagLocked;
    ArmLayer(false);
    for (uint32_t k = 0; k < 2; ++k) _track->GetKeyIK(k)->SetMRS(kMovedController);
    _track->CleanCache();
    switch (c.asker) {
      case Mixer:
        _ik->SimulateFKOnChainRoot_MixerDialog(_stack);
        break;
      case KeyList:
        _ik->SimulateFKAndInvalidateKeylist(_stack);
        break;
      case Reorientation:
        _ik->OnReorient();
        EXPECT_EQ(_track->GetUpdateRequests(), CControllerIK::RequestStringToController);
        _ik->InvalidateAll(_stack);
        break;
      case Import:
        EXPECT_TRUE(_ik->POAN_CreateSetupFunctionalGroupTracksAndKeys(_track, IKTrack(source)));
        break;
    }
    Finalize(c.name);
    for (uint32_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      EXPECT_LT(glm::distance(At(_ik, k), At(_hand, k)), 1e-3f);
      EXPECT_EQ(_track->GetKeyIK(k)->RefPoleAngle, _track->GetKeyIK(k)->PoleAngle);
    }
    EXPECT_EQ(_track->GetUpdateRequests(), 0u);
    // The import takes the source's locks.
    EXPECT_EQ(_track->GetKeyIK(1)->IsLocked(), c.asker == Import);
  }
}

// A chain object without a track in the layer is neither read nor written: the pass works on the
// others.
TEST_F(ControllerIKSyncTest, AChainObjectWithoutATrackIsLeftOut) {
  const std::vector<CObject3D*> keyed = {_shoulder, _hand};
  ArmLayer(false, &keyed);
  ASSERT_EQ(TrackIn(_stack, _elbow), nullptr);
  const IKBaseRefInfo elbowRecord = _track->GetKeyIK(1)->RefArray[1];
  Move(TrackIn(_stack, _shoulder), 1,
       CMRSKey(Vec3f(0.f), glm::angleAxis(0.4f, Vec3f(0.f, 0.f, 1.f)), Vec3f(1.f)));
  Finalize("Turn the shoulder");
  EXPECT_LT(glm::distance(At(_ik), At(_hand)), 1e-4f);
  EXPECT_EQ(_track->GetKeyIK(1)->RefArray[1], elbowRecord);

  {
    KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
    keys.MarkElement(1);
    _track->GetKeyIK(1)->Flags = CKeyIK::FlagLocked;
  }
  Finalize("Lock");
  Move(_track, 1, kMovedController);
  Finalize("Move the controller");
  EXPECT_EQ(TrackIn(_stack, _elbow), nullptr);
  for (CObject3D* object :
       {static_cast<CObject3D*>(_shoulder), static_cast<CObject3D*>(_hand), static_cast<CObject3D*>(_ik)})
    EXPECT_TRUE(Finite(KeyOf(object)));
}

// Keys short of reference records take the chain objects' rig keys, worked out once in the pass and
// given to every such key whatever it held before; an object without a track in the layer keeps
// that record.
TEST_F(ControllerIKSyncTest, KeysShortOfReferenceRecordsEachTakeTheChainsRigKeys) {
  const std::vector<CObject3D*> keyed = {_shoulder, _hand};
  ArmLayer(false, &keyed);
  CKeyIK reference(*_track->GetKeyIK(0));
  reference.RefArray.clear();
  reference.SetRefArrayDefaultValues();
  ASSERT_EQ(reference.RefArray.size(), 3u);
  {
    KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
    // No records, one record of another value, two records.
    const size_t kept[] = {0, 1, 2};
    for (uint32_t k = 0; k < _track->GetKeyCount(); ++k) {
      keys.MarkElement(k);
      std::vector<IKBaseRefInfo>& records = _track->GetKeyIK(k)->RefArray;
      records.resize(kept[k]);
      for (IKBaseRefInfo& record : records) record.Translation = Vec4f(7.f, 7.f, 7.f, 1.f);
    }
  }
  Finalize("Drop the records");
  for (uint32_t k = 0; k < _track->GetKeyCount(); ++k) {
    SCOPED_TRACE(k);
    const std::vector<IKBaseRefInfo>& records = _track->GetKeyIK(k)->RefArray;
    ASSERT_EQ(records.size(), 3u);
    for (size_t j = 0; j < records.size(); ++j) EXPECT_EQ(records[j], reference.RefArray[j]) << "record " << j;
  }
}

}  // namespace
