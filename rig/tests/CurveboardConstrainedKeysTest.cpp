// The curve editor leaves alone the keys an IK controller drives: a key of a chain joint is
// constrained exactly while the IK key at the same index is locked, and the value move, the
// scaling and the tangent rotation then do not touch it.

#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackSelection.h"
#include "animeditors/CurveboardActions.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/tests/IKRigFixture.h"

#include <vector>

namespace {

using namespace curveboardactions;

class CurveboardConstrainedKeysTest : public rigtest::IKRigFixture {
 protected:
  void SetUp() override {
    IKRigFixture::SetUp();
    _stack = NewArmLayer({0, 10, 20});
    for (uint32_t k = 0; k < IKTrack(_stack)->GetKeyCount(); ++k)
      IKTrack(_stack)->GetKeyIK(k)->Flags = k == 1 ? CKeyIK::FlagLocked : 0u;
    Finalize("Lock key 1");
  }
  // The keys of `object`'s track that the current undo step recorded as changed.
  std::vector<bool> Written(CObject3D* object) const {
    const std::vector<bool>* record = CUndoRedoManager::Get()->GetTrackElementsArray(
        TrackIn(_stack, object), CAnimTrackBase::__KeyList, CUndoRedoManager::LookOnly);
    std::vector<bool> written(3, false);
    if (record)
      for (size_t k = 0; k < written.size() && k < record->size(); ++k) written[k] = (*record)[k];
    return written;
  }
  CAnimStack* _stack = nullptr;
};

TEST_F(CurveboardConstrainedKeysTest, OnlyALockedIKKeyConstrainsTheChainKey) {
  CAnimTrackMRS* elbow = TrackIn(_stack, _elbow);
  EXPECT_FALSE(IsConstrainedKey(_elbow, elbow, 0));
  EXPECT_TRUE(IsConstrainedKey(_elbow, elbow, 1));
  EXPECT_FALSE(IsConstrainedKey(_elbow, elbow, 2));
  // Outside the chain, or without an object, nothing is constrained.
  EXPECT_FALSE(IsConstrainedKey(_character, elbow, 1));
  EXPECT_FALSE(IsConstrainedKey(nullptr, elbow, 1));
}

TEST_F(CurveboardConstrainedKeysTest, EditsOfSelectedValuesSkipTheConstrainedKey) {
  CAnimTrackMRS* elbow = TrackIn(_stack, _elbow);
  CAnimTrackSelection* selection = EnsureTrackSelection(elbow);
  selection->SetSelectionArray(std::vector<CAnimTrackSelection::Masks>(3, {0x1u, 0x1u, 0x1u}));
  Finalize("Selection");
  struct Case {
    const char* name;
    void (*run)(CScene*, CAnimTrackBase*);
  };
  const Case cases[] = {
      {"move", [](CScene* scene, CAnimTrackBase*) { CActionCurveboardMoveKey::StaticExecute(scene, 2.f); }},
      {"scale",
       [](CScene* scene, CAnimTrackBase*) { CActionCurveboardScaleKey::StaticExecute(scene, -5.f, 3.f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run(_scene, elbow);
    EXPECT_EQ(Written(_elbow), (std::vector<bool>{true, false, true}));
    Finalize(c.name);
  }
  // The tangent rotation leaves both tangents of the constrained key as they were.
  std::vector<float> inBefore;
  std::vector<float> outBefore;
  elbow->ConvertTangentKeyToChannelValues(1, true, inBefore);
  elbow->ConvertTangentKeyToChannelValues(1, false, outBefore);
  CActionCurveboardRotateTangent::StaticExecute(elbow, 0, 0, ElementOut, 1e6f);
  Finalize("Rotate");
  std::vector<float> inAfter;
  std::vector<float> outAfter;
  elbow->ConvertTangentKeyToChannelValues(1, true, inAfter);
  elbow->ConvertTangentKeyToChannelValues(1, false, outAfter);
  EXPECT_EQ(inAfter, inBefore);
  EXPECT_EQ(outAfter, outBefore);
  EXPECT_EQ(elbow->GetTangentOutType(0, 0), 15);
  EXPECT_NE(elbow->GetTangentOutType(1, 0), 15);
}

}  // namespace
