#pragma once

// Two characters with keyed layers, for the tests of spaces switched by keys and of animated
// transforms. "Hero" holds Hip > Spine > Hand and a Prop under the hip; its animation "Walk" (current)
// has two layers. "Other" holds Root > Handle; its current animation "Idle" moves the handle.
// Reference poses are plain translations so that expected transforms are glm products.

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace scenetest {

class SpaceSwitchFixture : public SceneKeysFixture {
 public:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    _hero = NewCharacter("Hero");
    _hip = Joint("Hip", _hero, Vec3f(0.f, 10.f, 0.f));
    _spine = Joint("Spine", _hip, Vec3f(0.f, 5.f, 0.f));
    _hand = Joint("Hand", _spine, Vec3f(3.f, 0.f, 0.f));
    _prop = Joint("Prop", _hip, Vec3f(0.f, 0.f, 7.f));
    _walk = Make<CAnimation>("Walk", _hero->GetAnimDummy());
    _hero->SetCurrentAnim(_walk);
    NewKeyedLayer(_walk, {0, 10, 20}, {});
    NewKeyedLayer(_walk, {0, 10, 20}, {});
    // "StackList" lists the top layer first.
    _top = _walk->GetStackList()[0];
    _bottom = _walk->GetStackList()[1];

    _other = NewCharacter("Other");
    _root = Joint("Root", _other, Vec3f(100.f, 0.f, 0.f));
    _handle = Joint("Handle", _root, Vec3f(0.f, 20.f, 0.f));
    _idle = Make<CAnimation>("Idle", _other->GetAnimDummy());
    _other->SetCurrentAnim(_idle);
    _idleStack = NewKeyedLayer(_idle, {0, 10, 20}, {});
    Finalize("Build");
  }

  // The object's track in `stack`, created on first use.
  static CAnimTrackMRS* Track(CObject3D* object, CAnimStack* stack) {
    if (CAnimTrackMRS* track = TrackIn(stack, object)) return track;
    auto* track = CAnimTrackMRS::Create_();
    track->SetupAdditionalInfo(stack, object);
    return track;
  }

  // Key `key` of the object's track in `stack` takes `value` and `space` (null: the parent).
  static void SetKey(CObject3D* object, CAnimStack* stack, uint32_t key, const CMRSKey& value,
                     CObject3D* space = nullptr) {
    CAnimTrackMRS* track = Track(object, stack);
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
    accessor.MarkElement(key);
    CKeyMRS* mrs = track->GetKeyMRS(key);
    ASSERT_NE(mrs, nullptr);
    mrs->SetMRS(value);
    mrs->SetSpace(space);
  }

  static CMRSKey Move(float x, float y, float z) {
    return CMRSKey(Vec3f(x, y, z), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
  }
  static CMRSKey Turn(float radians, const Vec3f& axis, const Vec3f& translation = Vec3f(0.f)) {
    return CMRSKey(translation, glm::angleAxis(radians, glm::normalize(axis)), Vec3f(1.f));
  }
  static Mat4f T(float x, float y, float z) { return glm::translate(Mat4f(1.f), Vec3f(x, y, z)); }
  static Mat4f R(float radians, const Vec3f& axis) {
    return glm::mat4_cast(glm::angleAxis(radians, glm::normalize(axis)));
  }

  CCharacter* _hero = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _spine = nullptr;
  CJoint* _hand = nullptr;
  CJoint* _prop = nullptr;
  CAnimation* _walk = nullptr;
  CAnimStack* _top = nullptr;
  CAnimStack* _bottom = nullptr;

  CCharacter* _other = nullptr;
  CJoint* _root = nullptr;
  CJoint* _handle = nullptr;
  CAnimation* _idle = nullptr;
  CAnimStack* _idleStack = nullptr;
};

}  // namespace scenetest
