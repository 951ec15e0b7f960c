#pragma once

// A character with a left leg (hip, knee, ankle, ball_L) whose ankle stands 1 above the ground and
// whose ball joint lies 10 away from it horizontally along `forward`, and one layer keyed at frames
// 0, 10 and 20 (30 closes it) animating the leg: shared by the reverse-foot tests.

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/tests/SceneTestSupport.h"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

namespace rigtest {

class ReverseFootFixture : public scenetest::SceneKeysFixture {
 protected:
  // The leg of a character named `name`; the ball joint `ballName` 10 from the ankle along
  // `forward` (horizontal, unit) and 1 below it.
  void BuildLeg(const char* name, const char* ballName, const Vec3f& forward, float side = 2.f) {
    _character = NewCharacter(name);
    _hip = Joint("hip", _character, Vec3f(side, 10.f, 0.f));
    _knee = Joint("knee", _hip, Vec3f(0.f, -5.f, 0.f));
    _ankle = Joint("ankle", _knee, Vec3f(0.f, -4.f, 0.f));
    _ball = Joint(ballName, _ankle, Vec3f(10.f * forward.x, -1.f, 10.f * forward.z));
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    _stack = NewKeyedLayer(_animation, {0, 10, 20, 30}, {_hip, _knee, _ankle, _ball});
    _stack->CleanTrackList();
    Finalize("Rig");
  }
  void AddFoot() {
    _foot = CActionAddReverseFoot::PublicExecute(_hip, _ball);
    Finalize("Add reverse foot");
  }
  static Vec3f Position(const Mat4f& matrix) { return Vec3f(matrix[3]); }
  static void ExpectNear(const Vec3f& actual, const Vec3f& expected, float tolerance = 1e-4f) {
    EXPECT_LT(glm::distance(actual, expected), tolerance)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _ankle = nullptr;
  CJoint* _ball = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
  CControllerReverseFoot* _foot = nullptr;
};

}  // namespace rigtest
