#pragma once

// A character with a left arm (shoulder, elbow, hand), an IK controller set up on it and an
// animation whose layer keys the arm and the controller: shared by the rig tests.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/SmartStructReg.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace rigtest {

class IKRigFixture : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _shoulder = Joint("l_Shoulder", _character, Vec3f(0.f, 10.f, 0.f));
    _elbow = Joint("l_Elbow", _shoulder, Vec3f(3.f, 0.f, 0.f));
    _hand = Joint("l_Hand", _elbow, Vec3f(0.f, -3.f, 0.f));
    _ik = Make<CControllerIK>("IK", _character);
    _ik->Init(_shoulder, _hand);
    Finalize("Create IK");
  }

  // An animation of the character (made current) with one layer at `times` (the last closing it)
  // holding tracks of the arm's joints and of the controller. The controller's new track asks its
  // first update to put the controller's keys on the hand; `settle` runs that update now, as the
  // program's first read of the keys does, so that keys written afterwards stay as written.
  CAnimStack* NewArmLayer(const std::vector<int32_t>& times, bool loop = false, bool settle = true) {
    if (!_animation) {
      _animation = Make<CAnimation>("Reach", _character->GetAnimDummy());
      _character->SetCurrentAnim(_animation);
    }
    CAnimStack* stack = NewKeyedLayer(_animation, times, {_shoulder, _elbow, _hand});
    if (loop) stack->ModifyFlags(CAnimStack::FlagLoop, 0);
    _ik->CreateTrack(stack);
    stack->CleanTrackList();
    if (settle) Settle();
    return stack;
  }
  // Ends the edit that made the layer: its end runs the controller's pending update pass.
  static void Settle() { Finalize("New layer"); }
  CAnimTrackIK_VK* IKTrack(const CAnimStack* stack) const { return _ik->GetIKTrack(stack); }
  CKeyIK* IKKey(const CAnimStack* stack, uint32_t key) const {
    CAnimTrackIK_VK* track = IKTrack(stack);
    return track ? track->GetKeyIK(key) : nullptr;
  }
  std::vector<CObject3D*> Chain() const {
    return {static_cast<CObject3D*>(_shoulder), static_cast<CObject3D*>(_elbow),
            static_cast<CObject3D*>(_hand)};
  }

  CCharacter* _character = nullptr;
  CJoint* _shoulder = nullptr;
  CJoint* _elbow = nullptr;
  CJoint* _hand = nullptr;
  CControllerIK* _ik = nullptr;
  CAnimation* _animation = nullptr;
};

}  // namespace rigtest
