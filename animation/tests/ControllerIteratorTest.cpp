// The walk over a character's controllers: auxiliary objects passed over, and with a layer, the
// objects it has no track for (unless its controller set is being edited).

#include "animation/ControllerIterator.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "audio/AudioObject.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ControllerIteratorTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Héros");
    _animation = Make<CAnimation>("Marche", _character->GetAnimDummy());
    int index = 0;
    CAnimStack::CreateMRSStack(_stack, index, _animation);
  }
  void Track(CObject3D* target) {
    CAnimTrackMRS* track = CAnimTrackMRS::Create_();
    track->SetupAdditionalInfo(_stack, target);
  }
  std::vector<uint32_t> Walk(CAnimStack* stack) const {
    std::vector<uint32_t> indices;
    for (CControllerIterator it(_character->GetControllers(), stack); !it.finished(); ++it) {
      EXPECT_EQ(*it, _character->GetControllers().GetAt(it.GetIndex()));
      indices.push_back(it.GetIndex());
    }
    return indices;
  }

  CCharacter* _character = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
};

TEST_F(ControllerIteratorTest, AnEmptyCharacterIsFinishedAtOnce) {
  CControllerIterator it(_character->GetControllers(), nullptr);
  EXPECT_TRUE(it.finished());
  EXPECT_TRUE(Walk(_stack).empty());
}

// The audio object (a class registered as an auxiliary controller) is passed over, at the start as
// in the middle, with or without a layer.
TEST_F(ControllerIteratorTest, AuxiliaryObjectsArePassedOver) {
  auto* sound = Make<CAudioObject>("Son", _character);
  auto* hip = Make<CJoint>("Hip", _character);
  auto* voice = Make<CAudioObject>("Voix", _character);
  auto* knee = Make<CJoint>("Knee", hip);
  ASSERT_EQ(_character->GetControllers().GetCount(), 4u);
  ASSERT_EQ(sound->GetControllerIndex(), 0);
  ASSERT_EQ(voice->GetControllerIndex(), 2);
  EXPECT_EQ(Walk(nullptr), (std::vector<uint32_t>{1, 3}));
  for (CObject3D* object : {static_cast<CObject3D*>(hip), static_cast<CObject3D*>(knee)}) Track(object);
  EXPECT_EQ(Walk(_stack), (std::vector<uint32_t>{1, 3}));
  CControllerIterator it(_character->GetControllers(), nullptr);
  EXPECT_EQ(*it, hip);
}

// A layer yields only the objects it holds a track for, unless its controller set is being edited:
// then every object that is not auxiliary, track or not.
TEST_F(ControllerIteratorTest, ALayerFiltersByItsTracksUnlessItsControllersAreEdited) {
  auto* hip = Make<CJoint>("Hip", _character);
  Make<CJoint>("Knee", hip);
  auto* foot = Make<CJoint>("Foot", hip);
  Make<CAudioObject>("Son", _character);
  Track(hip);
  Track(foot);
  EXPECT_EQ(Walk(_stack), (std::vector<uint32_t>{0, 2}));
  _stack->ModifyFlags(CAnimStack::FlagControllerEditing, 0);
  EXPECT_EQ(Walk(_stack), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(Walk(nullptr), (std::vector<uint32_t>{0, 1, 2}));
}

}  // namespace
