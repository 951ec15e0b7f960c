#pragma once

// A character with a hip, a hand below it and a prop beside it, and an animation whose layers key
// them: shared by the tests of switch keys across layers and of the layer-wide key operations.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/tests/KeyMathTestSupport.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace layerkeystest {

class LayerKeysFixture : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Héros");
    _hip = Make<CJoint>("Hanche", _character);
    _hand = Make<CJoint>("Main", _hip);
    _prop = Make<CJoint>("Accessoire", _character);
    _animation = Make<CAnimation>("Marche", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
  }
  void TearDown() override {
    CDialogManager::Release();
    SceneKeysFixture::TearDown();
  }

  // A new keyed layer at the bottom of the animation with entries at `times` (the last closing it).
  CAnimStack* NewLayer(const std::vector<int32_t>& times, bool loop = false) {
    CAnimStack* stack = NewKeyedLayer(_animation, times, {});
    if (loop) stack->ModifyFlags(CAnimStack::FlagLoop, 0);
    return stack;
  }
  static void SetTimes(CAnimStack* stack, const std::vector<int32_t>& times) {
    stack->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (uint32_t i = 0; i < times.size(); ++i) stack->TimeArraySetKeyTime(i, times[i]);
  }
  static std::vector<int32_t> Times(const CAnimStack* stack) {
    std::vector<int32_t> times;
    for (const CAnimStackKey& entry : stack->GetTimeArray()) times.push_back(entry.Time);
    return times;
  }
  static CAnimTrackMRS* NewTrack(CAnimStack* stack, CObject3D* target) {
    CAnimTrackMRS* track = CAnimTrackMRS::Create_();
    track->SetupAdditionalInfo(stack, target);
    return track;
  }
  static CAnimTrackMRS* TrackOf(const CAnimStack* stack, const CObject3D* object) {
    return TrackIn(stack, object);
  }
  // Key `key`'s space (null: the parent), its track's caches dropped.
  static void SetSpace(CAnimTrackMRS* track, uint32_t key, CObject3D* space) {
    track->GetKeyMRS(key)->SetSpace(space);
    track->CleanCache();
  }
  static CObject3D* SpaceOf(const CAnimTrackMRS* track, uint32_t key) {
    return track->GetKeyMRS(key)->GetSpace();
  }
  // Key `key` translated by `x` along X, otherwise the identity.
  static void SetX(CAnimTrackMRS* track, uint32_t key, float x) {
    track->GetKeyMRS(key)->SetMRS(CMRSKey(Vec3f(x, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
    track->CleanCache();
  }
  static float XOf(const CAnimTrackMRS* track, uint32_t key) {
    return track->GetKeyMRS(key)->GetMRS().translationX;
  }
  // The character becomes the dialog manager's current one.
  void MakeCharacterCurrent() {
    _scene->SetCurrentCharacter(_character);
    MakeCurrent();
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentCharacter(), _character);
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _hand = nullptr;
  CJoint* _prop = nullptr;
  CAnimation* _animation = nullptr;
};

}  // namespace layerkeystest
