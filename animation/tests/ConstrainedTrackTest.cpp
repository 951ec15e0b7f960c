// What a move/rotate/scale track tells the controller that constrains or watches its object, and
// what it asks of it: key notices, cache drops, and the frames of intervals the controller takes
// over, whose values come from the controller in the per-frame list, in the windows of a layer too
// long for one list, and in a key copy.
#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/FrameList.h"
#include "animation/KeyMRS.h"
#include "animation/StackKeyOperationsData.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A controller that records what the tracks of the objects it constrains or watches tell it, and
// takes over the frames strictly inside the interval starting at key `overriddenKey`: there it
// writes translation y = 100 + the entry.
class CRecordingConstraintForTest : public CController3D {
  POM_DATA_OBJECT(CRecordingConstraintForTest)

 public:
  void OnConstrainedKeyModified(CAnimTrackBase* track) override { modified.push_back(track); }
  void OnConstrainedKeyChanged(CAnimTrackBase* track) override { changed.push_back(track); }
  bool OverrideConstrainedInterpolate(CAnimTrackBase* /*track*/, int key) override {
    return key == overriddenKey;
  }
  void ForceCacheComputation(CAnimTrackBase* track) override { forced.push_back(track); }
  bool ComputeConstrainedOverride(CAnimTrackBase* track, std::vector<CMRSKey>& values) override {
    const CAnimStack* stack = track->GetAnimStack();
    if (overriddenKey < 0 || !stack) return false;
    const int32_t first = stack->Time(static_cast<uint32_t>(overriddenKey)) - stack->Time(0);
    const int32_t last = stack->Time(static_cast<uint32_t>(overriddenKey) + 1) - stack->Time(0);
    for (int32_t entry = first + 1; entry < last && entry < int32_t(values.size()); ++entry)
      values[size_t(entry)].translationY = 100.f + float(entry);
    return true;
  }
  bool MustBeWatcher(const CObject3D* object) const override { return object == watched; }

  int overriddenKey = -1;
  const CObject3D* watched = nullptr;
  std::vector<CAnimTrackBase*> modified, changed, forced;
};
POM_DATA_OBJECT_CLASS(CRecordingConstraintForTest, CController3D, "RecordingConstraintForTest", 0, "");

namespace {

class ConstrainedTrackTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Walker");
    _hip = Make<CJoint>("Hip", _character);
    _arm = Make<CJoint>("Arm", _hip);
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _constraint = Make<CRecordingConstraintForTest>("Constraint", _character);
    _watcher = Make<CRecordingConstraintForTest>("Watcher", _character);
    Finalize("Build");
  }

  // A layer keying the arm at `times` (translation x: 0, 10, 20 ... at the keys), its track.
  CAnimTrackMRS* KeyedArm(const std::vector<int32_t>& times) {
    _stack = NewKeyedLayer(_animation, times, {_arm});
    CAnimTrackMRS* track = TrackIn(_stack, _arm);
    for (uint32_t key = 0; key < track->GetKeyCount(); ++key)
      track->SetValue(key, TrackTypeMRS::TranslateX, 10.f * float(key));
    Finalize("Keys");
    return track;
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _arm = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
  CRecordingConstraintForTest* _constraint = nullptr;
  CRecordingConstraintForTest* _watcher = nullptr;
};

bool SameValue(const CMRSKey& a, const CMRSKey& b) {
  return a.translationX == b.translationX && a.translationY == b.translationY &&
         a.translationZ == b.translationZ && a.rotation == b.rotation && a.scaleX == b.scaleX &&
         a.scaleY == b.scaleY && a.scaleZ == b.scaleZ;
}

TEST_F(ConstrainedTrackTest, TheConstraintHearsOfTheKeysOfTheObject) {
  CAnimTrackMRS* track = KeyedArm({0, 10, 20});
  // A key written, then new key times, reach the constraint.
  _arm->SetConstraint(_constraint);
  Finalize("Constrain");
  track->SetValue(0, TrackTypeMRS::TranslateY, 1.f);
  Finalize("Key");
  _stack->TimeArraySetKeyTime(1, 12);
  Finalize("Time");
  EXPECT_EQ(_constraint->modified, (std::vector<CAnimTrackBase*>{track, track}));
  ASSERT_FALSE(_constraint->changed.empty());
  EXPECT_EQ(_constraint->changed.front(), track);
}

TEST_F(ConstrainedTrackTest, TheFramesTheConstraintTakesOverComeFromItInListsWindowsAndCopies) {
  struct Case {
    const char* name;
    std::vector<int32_t> times;
  } const cases[] = {
      {"one list", {0, 10, 20, 30}},
      {"windows", {0, 10, 20, CAnimTrackMRS::MaxCachedFrames + 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _constraint->overriddenKey = -1;
    CAnimTrackMRS* track = KeyedArm(c.times);
    _arm->SetConstraint(_constraint);
    Finalize("Constrain");
    const std::unique_ptr<FrameList<CMRSKey>> interpolated = track->BuildFrameList(*_stack);
    _constraint->overriddenKey = 1;
    _constraint->forced.clear();
    track->CleanCache();
    ASSERT_TRUE(track->TargetOverridesAnInterval(*_stack));

    // A copy of a frame taken before any list is built gives what the list gives.
    ObjectKeyDataElementBase* element = nullptr;
    bool created = false;
    track->CopyObjectKeyDataElementBase(15, element, created);
    std::unique_ptr<ObjectKeyDataElementBase> owned(element);
    ASSERT_TRUE(created);
    EXPECT_FLOAT_EQ(static_cast<ObjectKeyDataElementMRS*>(element)->value.translationY, 115.f);

    // Frames 11 to 19 are the constraint's; the keys and the other intervals are interpolated.
    for (int frame : {0, 5, 10, 11, 15, 19, 20}) {
      SCOPED_TRACE(frame);
      const CMRSKey value = *track->GetInterpolValue(_stack, frame);
      if (frame > 10 && frame < 20) {
        EXPECT_FLOAT_EQ(value.translationY, 100.f + float(frame));
        EXPECT_EQ(value.translationX, interpolated->values[size_t(frame)].translationX);
      } else {
        EXPECT_TRUE(SameValue(value, interpolated->values[size_t(frame)]));
      }
    }
    EXPECT_FALSE(_constraint->forced.empty());
    EXPECT_EQ(_constraint->forced.front(), track);
    _arm->SetConstraint(nullptr);
    Finalize("Release");
  }
}

}  // namespace
