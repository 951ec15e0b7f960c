// The IK chain controller as a document object: its set-up on a chain, the links it keeps with
// the chain's objects, and what it answers the editors about its keys.

#include "animation/ClipboardData.h"
#include "animeditors/ObjectKeyDataElementIK.h"
#include "app/preferences/TransformPreferences.h"
#include "app/selection/Selection.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "rig/TangentInfoListIK.h"
#include "rig/tests/IKRigFixture.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/Scene.h"
#include "scene/SymmetricalInfo.h"
#include "tests/support/MatrixCompare.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <gtest/gtest.h>

namespace {

using rigtest::IKRigFixture;

// Adds a search by name to the rig fixture, so that a test can find the controller in the document
// after an erase, an undo or a reload instead of relying on the `_ik` pointer it held before.
class ControllerIKTest : public IKRigFixture {
 protected:
  // The controller of `character` named `name`, or null.
  static CControllerIK* FindController(const CDataObject* under, const QString& name) {
    // Any document object can be the start: the erase tests pass the character, the reload test
    // the loaded scene. If two controllers shared a name, the first one collected would be
    // returned.
    std::vector<CControllerIK*> controllers;
    under->GetChildrenOfKindRec(controllers);
    for (CControllerIK* controller : controllers)
      if (controller->GetName().GetName() == name) return controller;
    return nullptr;
  }
};

// The fixture has already run Init on the arm. The joints are held in order from root to end with
// both ends included, and later tests count on that order when they take entry 1 for the elbow.
TEST_F(ControllerIKTest, InitSetsTheControllerUpOnItsChain) {
  EXPECT_EQ(_ik->GetName().GetName(), QStringLiteral("IK_l_Hand"));
  ASSERT_EQ(_ik->GetJointsString().GetCount(), 3u);
  EXPECT_EQ(_ik->GetJointsString().GetAt(0), _shoulder);
  EXPECT_EQ(_ik->GetJointsString().GetAt(1), _elbow);
  EXPECT_EQ(_ik->GetJointsString().GetAt(2), _hand);
  EXPECT_EQ(_ik->GetChainRootObject(), _shoulder);
  EXPECT_EQ(_ik->GetChainEndObject(), _hand);
  // The link runs both ways: the controller lists its joints, and each joint names the controller
  // as its constraint. Erase, undo, mirroring and reload are all checked against this pair of
  // links.
  for (CObject3D* object : Chain()) EXPECT_EQ(object->GetConstraint(), _ik);
  // Placed on the hand, in the character's space.
  EXPECT_NEAR(_ik->GetCurrentGTT().matrix[3].x, 3.f, 1e-5f);
  EXPECT_NEAR(_ik->GetCurrentGTT().matrix[3].y, 7.f, 1e-5f);
  // The last bone runs along the hand's Y axis.
  EXPECT_EQ(_ik->GetDecoratorAxis(), CControllerIK::AxisY);

  // A second controller on the same hand gets a name of its own.
  auto* second = Make<CControllerIK>("IK", _character);
  // The name comes from the chain's end, not its root, so this shorter chain asks for the name the
  // first controller already has. It must keep the stem and still differ from it.
  second->Init(_elbow, _hand);
  Finalize("Second");
  EXPECT_NE(second->GetName(), _ik->GetName());
  EXPECT_TRUE(second->GetName().GetName().startsWith(QStringLiteral("IK_l_Hand")));
  ASSERT_EQ(second->GetJointsString().GetCount(), 2u);
  EXPECT_EQ(second->GetJointsString().GetAt(0), _elbow);
}

// The last bone is the offset of the tip from its parent, and its sign does not count: (0, -2, 0)
// gives Y. The bone (0, 0.5, 2) leans away from Z but is still nearest to it. For (2, 2, 0) X and
// Y are equally near and X is expected, so a change in how ties are compared shows up in the last
// case.
TEST_F(ControllerIKTest, TheRingTurnsAboutTheHandsAxisClosestToTheLastBone) {
  struct Case {
    const char* name;
    Vec3f bone;
    uint8_t axis;
  };
  const Case cases[] = {
      {"along X", {2.f, 0.f, 0.f}, CControllerIK::AxisX},
      {"along -Y", {0.f, -2.f, 0.f}, CControllerIK::AxisY},
      {"along Z", {0.f, 0.5f, 2.f}, CControllerIK::AxisZ},
      {"45 degrees between X and Y", {2.f, 2.f, 0.f}, CControllerIK::AxisX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case hangs one more tip on the same hand and gives it a controller of its own over
    // elbow, hand and tip. Nothing is removed between cases, so the result must not depend on the
    // controllers already there.
    CJoint* tip = Joint(c.name, _hand, c.bone);
    auto* ik = Make<CControllerIK>("IK", _character);
    ik->Init(_elbow, tip);
    Finalize("Tip");
    EXPECT_EQ(ik->GetDecoratorAxis(), c.axis);
  }
}

TEST_F(ControllerIKTest, EraseReleasesTheChain) {
  _ik->Erase();
  Finalize("Erase");
  for (CObject3D* object : Chain()) EXPECT_EQ(object->GetConstraint(), nullptr);
  EXPECT_EQ(FindController(_character, QStringLiteral("IK_l_Hand")), nullptr);
  // Undo gives the controller and the links back.
  Undo(_character);
  // The controller is looked up again and the joints are compared with what was found, not with
  // `_ik`, so the test does not depend on undo bringing back the same object.
  CControllerIK* restored = FindController(_character, QStringLiteral("IK_l_Hand"));
  ASSERT_NE(restored, nullptr);
  for (CObject3D* object : Chain()) EXPECT_EQ(object->GetConstraint(), restored);
}

TEST_F(ControllerIKTest, DeletingAJointOfTheChainErasesTheController) {
  CJoint* elbow = _elbow;
  // The hand goes with the elbow it hangs from, so both fixture pointers are cleared before the
  // erase. The shoulder lies above the deleted joint, stays in the document, and must lose its
  // constraint.
  _elbow = nullptr;
  _hand = nullptr;
  elbow->Erase();
  Finalize("Delete elbow");
  EXPECT_EQ(FindController(_character, QStringLiteral("IK_l_Hand")), nullptr);
  EXPECT_EQ(_shoulder->GetConstraint(), nullptr);
  // Undone, the joints and the controller come back linked.
  Undo(_character);
  // With the fixture's elbow and hand pointers cleared, the restored joints are reached through
  // the controller's own list, which also shows that the list was refilled in full.
  CControllerIK* restored = FindController(_character, QStringLiteral("IK_l_Hand"));
  ASSERT_NE(restored, nullptr);
  ASSERT_EQ(restored->GetJointsString().GetCount(), 3u);
  EXPECT_EQ(restored->GetJointsString().GetAt(1)->GetConstraint(), restored);
}

TEST_F(ControllerIKTest, ACharacterGoesWithItsControllers) {
  CCharacter* character = _character;
  _character = nullptr;
  character->Erase();
  Finalize("Delete character");
  std::vector<CControllerIK*> controllers;
  // The search starts at the scene because the character, the usual starting point, is no longer
  // in the document.
  _scene->GetChildrenOfKindRec(controllers);
  EXPECT_TRUE(controllers.empty());
  Undo(_scene);
  // The vector was just shown to be empty, so the count of one is right whether the call clears
  // its output or appends to it.
  _scene->GetChildrenOfKindRec(controllers);
  ASSERT_EQ(controllers.size(), 1u);
  EXPECT_EQ(controllers[0]->GetJointsString().GetCount(), 3u);
}

// Group 0 is the chain from root to end followed by the controller, group 1 the controller alone,
// group 3 the chain alone, and group 2 adds nothing. The vectors are compared whole, so the order
// is part of the expectation, and the list is cleared between calls so that each answer stands by
// itself.
TEST_F(ControllerIKTest, FunctionalGroupsAndThePoseOfTheController) {
  std::vector<CObject3D*> group;
  _ik->GetFunctionalObjectsGroup(0, group);
  EXPECT_EQ(group, (std::vector<CObject3D*>{_shoulder, _elbow, _hand, _ik}));
  group.clear();
  _ik->GetFunctionalObjectsGroup(1, group);
  EXPECT_EQ(group, (std::vector<CObject3D*>{_ik}));
  group.clear();
  _ik->GetFunctionalObjectsGroup(3, group);
  EXPECT_EQ(group, Chain());
  group.clear();
  _ik->GetFunctionalObjectsGroup(2, group);
  EXPECT_TRUE(group.empty());
  EXPECT_EQ(_ik->GetVicariousCompare(), _shoulder);
  EXPECT_TRUE(_ik->TakesPartInMirrorSkin());
  EXPECT_EQ(_ik->GetDefaultTangentType(), 4);
}

TEST_F(ControllerIKTest, ALockedKeyRefusesTheSpinnerAndSetsTheTangents) {
  CAnimStack* stack = NewArmLayer({0, 10, 20, 30, 40});
  Finalize("Layer");
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  // Without a layer there is no key whose lock could be read, and the answer is 1, the same as for
  // an unlocked key. A locked key answers 2.
  EXPECT_EQ(_ik->ConstraintAllowsSpinnerTransform(_elbow, nullptr, 0, 0x1FF), 1);
  EXPECT_EQ(_ik->ConstraintAllowsSpinnerTransform(_elbow, stack, 0, 0x1FF), 1);

  // Locks of keys 0 to 3 (entry 4 closes the layer).
  struct Case {
    const char* name;
    std::vector<bool> locks;
    unsigned key;
    bool loop;
    int tangent;
  };
  // An unlocked key gives 0 whatever surrounds it. A locked key gives 3 when its two neighbours
  // agree and 1 when they differ. In a loop the neighbours wrap: for key 0 with locks {1, 1, 0, 0}
  // they are key 3, unlocked, and key 1, locked, hence 1. Clamped, the same key has only key 1
  // beside it and gives 3. For key 3 with {1, 0, 0, 1} they are key 2, unlocked, and key 0,
  // locked, hence 1.
  const Case cases[] = {
      {"unlocked key", {true, false, true, true}, 1, false, 0},
      {"both neighbours locked", {true, true, true, false}, 1, false, 3},
      {"both neighbours unlocked", {false, true, false, true}, 1, false, 3},
      {"one neighbour locked", {true, true, false, false}, 1, false, 1},
      {"first key, clamped", {true, true, false, false}, 0, false, 3},
      {"first key, looping", {true, true, false, false}, 0, true, 1},
      {"last key, looping", {true, false, false, true}, 3, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < 4; ++i) track->GetKeyIK(i)->Flags = c.locks[i] ? CKeyIK::FlagLocked : 0u;
    // The first argument holds the flags to set and the second those to clear. All cases share one
    // layer, so a case that does not loop has to clear the flag explicitly or it would inherit it
    // from an earlier one.
    stack->ModifyFlags(c.loop ? CAnimStack::FlagLoop : 0u, c.loop ? 0u : CAnimStack::FlagLoop);
    EXPECT_EQ(_ik->GetTangentType(track, c.key, 0), c.tangent);
    EXPECT_EQ(_ik->ConstraintAllowsSpinnerTransform(_elbow, stack, c.key, 0x1FF), c.locks[c.key] ? 2 : 1);
  }
}

TEST_F(ControllerIKTest, ThePoleAngleAtAFrameWrapsInALoopAndIsClampedOtherwise) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  Finalize("Layer");
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  // Number 9 selects the pole angle for both writing and reading. Number 10 is refused: the write
  // returns false and leaves key 1 at 2, and the read further down gives 0, as does a read without
  // a layer.
  EXPECT_TRUE(_ik->SetAngleValue(9, stack, 0, 1.f));
  EXPECT_TRUE(_ik->SetAngleValue(9, stack, 1, 2.f));
  EXPECT_FALSE(_ik->SetAngleValue(10, stack, 1, 5.f));
  EXPECT_EQ(track->GetKeyIK(1)->PoleAngle, 2.f);
  // The lambda reads the layer anew at each call, so the same frames can be asked again once the
  // loop flag is set.
  const auto at = [&](int frame) { return _ik->GetInterpolValueAngle(9, stack, frame); };
  EXPECT_FLOAT_EQ(at(0), 1.f);
  EXPECT_FLOAT_EQ(at(10), 2.f);
  // Frame 5 is halfway between key 0 at frame 0 and key 1 at frame 10: 1 + 0.5 * (2 - 1) = 1.5.
  EXPECT_FLOAT_EQ(at(5), 1.5f);
  // Not looping: clamped to the layer's frames.
  EXPECT_FLOAT_EQ(at(-1), at(0));
  EXPECT_FLOAT_EQ(at(25), at(20));
  EXPECT_EQ(_ik->GetInterpolValueAngle(10, stack, 5), 0.f);
  EXPECT_EQ(_ik->GetInterpolValueAngle(9, nullptr, 5), 0.f);
  // Looping: the frame before the start is the one before the closing entry, the closing entry
  // is the start.
  stack->ModifyFlags(CAnimStack::FlagLoop, 0);
  // The loop is 20 frames long, from frame 0 to the closing entry at frame 20. So -1 + 20 = 19, 20
  // - 20 = 0 and 25 - 20 = 5.
  EXPECT_FLOAT_EQ(at(-1), at(19));
  EXPECT_FLOAT_EQ(at(20), at(0));
  EXPECT_FLOAT_EQ(at(25), at(5));
}

// Mirroring works in two steps that share `infos` and `controllers`: CopyInfosToMirror reads the
// source key into them, then ApplyMirrorSelectedKeysToSymmetricalObject writes them to the target
// key. The controller is its own counterpart here, so key 1 can be the source and key 0 the target
// on a single track.
TEST_F(ControllerIKTest, MirroringCarriesTheNegatedPoleAngleAndTheLock) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  Finalize("Layer");
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  CKeyIK* source = track->GetKeyIK(1);
  source->PoleAngle = 0.3f;
  source->Flags = CKeyIK::FlagLocked;
  // Gives the source key one reference record for each of the three chain objects. The copied
  // array is expected to hold three records, and so is the target key after each case.
  source->SetRefArrayDefaultValues();
  Finalize("Keys");

  CMirrorMatch match;
  std::vector<SymmetricalInfo> infos(1);
  infos[0].source = _ik;
  infos[0].target = _ik;
  infos[0].channelMask = TrackTypeMRS::AllTracksMRS;
  std::vector<Controller3DInfo> controllers;
  const std::vector<unsigned> keys = {1};
  const CMRSKey identity;
  _ik->CopyInfosToMirror(infos, stack, track, controllers, keys, identity, identity, _character, match, true);
  EXPECT_EQ(infos[0].controllerFlag, 1u);
  ASSERT_EQ(controllers.size(), 1u);
  EXPECT_EQ(controllers[0].poleAngle, -0.3f);
  EXPECT_EQ(controllers[0].lock, 1u);
  ASSERT_EQ(controllers[0].refArrays.size(), 1u);
  EXPECT_EQ(controllers[0].refArrays[0].size(), 3u);

  struct Case {
    const char* name;
    unsigned mask;
    bool mirrorLock;
    float pole;
    uint32_t flags;
  };
  // 0x3FF is 0x1FF plus bit 9, the number the pole angle has in the channel calls. Without that
  // bit the target's pole stays 0 although the lock is still carried over. With it, the source's
  // 0.3 arrives as -0.3.
  const Case cases[] = {
      {"without the pole channel", 0x1FF, true, 0.f, CKeyIK::FlagLocked},
      {"with the pole channel", 0x3FF, true, -0.3f, CKeyIK::FlagLocked},
      {"lock not mirrored", 0x3FF, false, -0.3f, CKeyIK::FlagKeepEndRotation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The member is named after a colour, but here it decides whether the lock is carried over.
    // When true, the target's flags become exactly the lock; when false, they keep what they held.
    SetMemberValue(CTransformPreferences::Find(), CTransformPreferences::__MirrorIKColor, c.mirrorLock);
    CKeyIK* target = track->GetKeyIK(0);
    // The cases reuse key 0, so its pole and flags are put back first. Starting from a flag other
    // than the lock makes it visible whether the flags were replaced or left alone.
    target->PoleAngle = 0.f;
    target->Flags = CKeyIK::FlagKeepEndRotation;
    _ik->ApplyMirrorSelectedKeysToSymmetricalObject(infos[0], stack, track, controllers, {0}, c.mask,
                                                    identity, identity, identity, _ik);
    EXPECT_EQ(target->PoleAngle, c.pole);
    EXPECT_EQ(target->Flags, c.flags);
    EXPECT_EQ(target->RefArray.size(), 3u);
    // Only this bit is tested, because the key may have other update requests pending as well.
    EXPECT_EQ(track->GetKeyUpdateRequest(0) & 0x20u, 0x20u);
  }
}

// With a single layer at weight 1 the blend has to return its input unchanged, which checks that
// the pole angle and the lock flag go through the mixer along with the transform.
TEST_F(ControllerIKTest, TheMixerBlendsTheLayersElements) {
  const CMRSKey value(Vec3f(2.f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
  // Allocated with new and never deleted here, because the call takes the element over. Deleting
  // it in the test as well would free it twice.
  auto* low = new ObjectKeyDataElementIK;
  low->value = value;
  low->poleAngle = 0.4f;
  low->flag = 1;
  ObjectKeyDataElementBase* out = nullptr;
  _ik->Mixer_ExtraInfo({{low, 1.f}}, out);
  auto* merged = dynamic_cast<ObjectKeyDataElementIK*>(out);
  ASSERT_NE(merged, nullptr);
  // The element is consumed; the merged one is the caller's.
  EXPECT_TRUE(CMRSKey::IsEqual(merged->value, value));
  EXPECT_FLOAT_EQ(merged->poleAngle, 0.4f);
  EXPECT_EQ(merged->flag, 1u);
  delete out;
}

}  // namespace

namespace {

TEST_F(ControllerIKTest, KeysAndLinksSurviveASaveAndReload) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CKeyIK* key = IKKey(stack, 1);
  ASSERT_NE(key, nullptr);
  key->SetMRS(CMRSKey(Vec3f(-1.f, 2.f, 0.5f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  key->Flags = CKeyIK::FlagLocked;
  key->PoleAngle = 0.75f;
  key->RefPoleAngle = 0.25f;
  key->RenderKey = CMRSKey(Vec3f(0.f, 0.f, 1.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
  // Fills the reference records before the save, so that the comparison after the reload is made
  // on real entries and not on two empty arrays.
  key->SetRefArrayDefaultValues();
  SetMemberValue(_ik, CController3D::__TargetRenderSizeRatio, 2.5f);
  Finalize("Keys");
  // A copy by value, taken before the save, so the comparisons below do not have to read the first
  // document's key once the second document has been loaded.
  const CKeyIK saved(*key);

  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  CControllerIK* ik = FindController(loaded, QStringLiteral("IK_l_Hand"));
  ASSERT_NE(ik, nullptr);
  EXPECT_EQ(ik->GetTargetRenderSizeRatio(), 2.5f);
  EXPECT_EQ(ik->GetDecoratorAxis(), CControllerIK::AxisY);
  ASSERT_EQ(ik->GetJointsString().GetCount(), 3u);
  // The loaded joints are new objects, so they are recognised by name and order, and their
  // constraint is compared with the loaded controller, not with the fixture's.
  const QString names[] = {QStringLiteral("l_Shoulder"), QStringLiteral("l_Elbow"), QStringLiteral("l_Hand")};
  for (size_t i = 0; i < 3; ++i) {
    CObject3D* object = ik->GetJointsString().GetAt(i);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetName().GetName(), names[i]);
    EXPECT_EQ(object->GetConstraint(), ik);
  }
  std::vector<CAnimStack*> stacks;
  loaded->GetChildrenOfKindRec(stacks);
  CAnimTrackIK_VK* track = nullptr;
  // Keeps the first layer in which the loaded controller has an IK track. Layers without one give
  // null and are passed over.
  for (CAnimStack* candidate : stacks)
    if (!track) track = ik->GetIKTrack(candidate);
  ASSERT_NE(track, nullptr);
  const CKeyIK* reloaded = track->GetKeyIK(1);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->RefArray, saved.RefArray);
  EXPECT_EQ(reloaded->Flags, saved.Flags);
  EXPECT_EQ(reloaded->PoleAngle, 0.75f);
  EXPECT_EQ(reloaded->RefPoleAngle, 0.25f);
  EXPECT_TRUE(CMRSKey::IsEqual(reloaded->RenderKey, saved.RenderKey));
  EXPECT_TRUE(CMRSKey::IsEqual(reloaded->GetMRS(), saved.GetMRS()));
  // The key's link has to lead to the controller of its own document; a link back to the fixture's
  // controller would fail here.
  EXPECT_EQ(reloaded->GetTargetControllerIK(), ik);
  EXPECT_EQ(track->GetTangentInfoArray()[1]->SmartStructRegVirtual(), CTangentInfoListIK::SmartStructReg());
}

}  // namespace

namespace {

// The spine is above the chain's root, so its motion carries the whole arm and the controller has
// to watch it. The hand belongs to the chain itself and is not watched.
TEST_F(ControllerIKTest, TheControllerWatchesTheSpacesAboveItsChain) {
  CJoint* spine = Joint("Spine", _character, Vec3f(0.f, 8.f, 0.f));
  CJoint* shoulder = Joint("r_Shoulder", spine, Vec3f(0.f, 2.f, 0.f));
  CJoint* hand = Joint("r_Hand", shoulder, Vec3f(-3.f, 0.f, 0.f));
  auto* ik = Make<CControllerIK>("IK", _character);
  ik->Init(shoulder, hand);
  _animation = Make<CAnimation>("Reach", _character->GetAnimDummy());
  NewKeyedLayer(_animation, {0, 10}, {spine, shoulder, hand});
  Finalize("Arm on a spine");
  EXPECT_TRUE(ik->MustBeWatcher(spine));
  EXPECT_FALSE(ik->MustBeWatcher(hand));
  bool watched = false;
  // The spine may have other watchers too, so the loop looks for this controller anywhere in the
  // list and does not expect a fixed count or position.
  for (size_t i = 0; i < spine->GetWatchers().GetCount(); ++i) watched |= spine->GetWatchers().GetAt(i) == ik;
  EXPECT_TRUE(watched);

  // Inside an edit: while the time bar's button is down, a change does not mark the watched
  // objects out of date; otherwise they are, and recomputed when the step closes.
  SetMemberValue(ik, CController3D::__TargetRenderSizeRatio, 2.f);
  // This flag is static and so shared by all controllers. It has to be set back to false,
  // otherwise the next call here and any later test in the process would still skip the marking.
  CControllerIK::_sDoNotUpdateWatcheds = true;
  ik->OnSpaceKeyChanged();
  EXPECT_FALSE(ik->IsMemberInvalid(CControllerIK::__Watcheds));
  CControllerIK::_sDoNotUpdateWatcheds = false;
  ik->OnSpaceKeyChanged();
  EXPECT_TRUE(ik->IsMemberInvalid(CControllerIK::__Watcheds));
  Finalize("Space");
  EXPECT_FALSE(ik->IsMemberInvalid(CControllerIK::__Watcheds));
  EXPECT_TRUE(ik->MustBeWatcher(spine));
}

}  // namespace

namespace {

TEST_F(ControllerIKTest, AKeyCopyTellsAControllerCopyFromAChainCopy) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  track->GetKeyIK(1)->SetMRS(CMRSKey(Vec3f(-1.f, 2.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  track->GetKeyIK(1)->PoleAngle = 0.5f;
  track->GetKeyIK(1)->Flags = CKeyIK::FlagLocked;
  track->CleanCache();
  Finalize("Keys");
  // Worked out from key 1 before the copy, as the value the copied element must hold: a controller
  // copy stores the key converted to the parent space, not the raw key value.
  const CMRSKey parentValue = _ik->ComputeKeyInfoForController3DTargetRelatedPosition_CopyPasteTargetWorldPos(
      track->GetKeyIK(1)->GetMRS());

  // Selected keys: one element per selected key but the closing one, valued in the parent space.
  CClipboard::KeyData request;
  request.gaps = {10};
  CClipboard::ObjectKeyData keys;
  // The list {0, 1, 1} has one entry per key: key 0 is not selected, key 1 is, and the closing key
  // is selected but left out. That leaves one element, and the kind 1 marks it as a copy of the
  // controller.
  _ik->CopyClipboardKeyData(keys, request, {0, 1, 1}, track, stack, 0);
  EXPECT_EQ(keys.kind, 1u);
  ASSERT_EQ(keys.GetElementCount(), 1u);
  const auto* element = dynamic_cast<const ObjectKeyDataElementIK*>(keys.GetElement(0));
  ASSERT_NE(element, nullptr);
  EXPECT_TRUE(CMRSKey::IsEqual(element->value, parentValue));
  EXPECT_FLOAT_EQ(element->poleAngle, 0.5f);
  EXPECT_EQ(element->flag, 1u);

  // At the current frame without a key, with the chain selected: the chain kind taken at a frame,
  // its value relative to the chain root.
  CSelection::SelectObject(_elbow);
  // The selected elbow is a chain object, and that is what turns the next copy into a chain copy.
  // The empty key selection passed there makes the current frame the source.
  Finalize("Select");
  _ik->GetFileRoot()->SetCurrentFrame(10);
  CClipboard::ObjectKeyData frame;
  _ik->CopyClipboardKeyData(frame, CClipboard::KeyData(), {}, track, stack, 0);
  EXPECT_EQ(frame.kind, 5u);
  ASSERT_EQ(frame.GetElementCount(), 1u);
  const auto* chain = dynamic_cast<const ObjectKeyDataElementMRS*>(frame.GetElement(0));
  ASSERT_NE(chain, nullptr);
  // Multiplying by the inverse of the shoulder's matrix expresses the controller's placement in
  // the shoulder's space. The copied value is composed back into a matrix and compared with a
  // tolerance, since both sides come from floating-point matrix work.
  const Mat4f relative = glm::inverse(_shoulder->GetStackCTTInterpol(stack, 10).matrix) *
                         _ik->GetStackCTTInterpol(stack, 10).matrix;
  EXPECT_TRUE(pomtest::MatricesNear(chain->value.Compose(), relative, 1e-4f));
}

}  // namespace

namespace {

// Mirroring the skin hands the left arm's controller over to the right arm: the counterpart is
// made there as the add-IK command makes one, and only once.
TEST_F(ControllerIKTest, MirroringTheSkinMakesTheCounterpartControllerOnce) {
  NewArmLayer({0, 10, 20});
  // The left arm's mirror image across X, with the same names but for the prefix: r_ where the
  // left arm has l_. The match built below pairs the joints through those prefixes.
  CJoint* shoulder = Joint("r_Shoulder", _character, Vec3f(0.f, 10.f, 0.f));
  CJoint* elbow = Joint("r_Elbow", shoulder, Vec3f(-3.f, 0.f, 0.f));
  CJoint* hand = Joint("r_Hand", elbow, Vec3f(0.f, -3.f, 0.f));
  Finalize("Right arm");
  const CMirrorMatch match = CMirrorPreferences::BuildMirrorMatch(
      CMirrorPreferences::DefaultSuffixList, CMirrorPreferences::DefaultPrefixList,
      CMirrorPreferences::DefaultPatternList, CMirrorPreferences::DefaultPatternList2,
      CMirrorPreferences::DefaultPrefixListUpDown);

  ASSERT_TRUE(_ik->TakesPartInMirrorSkin());
  auto* made = dynamic_cast<CControllerIK*>(_ik->HandleMirrorSkin(match));
  Finalize("Mirror skin");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, _ik);
  EXPECT_EQ(made->GetName(), CAtom(QStringLiteral("IK_r_Hand")));
  EXPECT_EQ(made->GetChainRootObject(), shoulder);
  EXPECT_EQ(made->GetChainEndObject(), hand);
  EXPECT_EQ(elbow->GetConstraint(), made);
  EXPECT_EQ(CCharacter::FindCharacter(made), _character);

  // A repeated call returns null and not the existing controller, so a caller must not take null
  // for a failure.
  EXPECT_EQ(_ik->HandleMirrorSkin(match), nullptr) << "the counterpart exists already";
}

}  // namespace

namespace {

// An IK track read from a document must hold IK keys: one holding a plain move/rotate/scale key
// (a key class, but not the track's) is refused whole, naming the track, the list and the entry.
TEST_F(ControllerIKTest, AnIKTrackHoldingAPlainKeyIsRefused) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  Finalize("Layer");
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  {
    // Replaces the middle key through the generic array accessor, which accepts any key class. The
    // inner block ends the accessor's life before Finalize closes the edit.
    CArrayAccessor<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
    keys.Array()[1].Reset(static_cast<CKeyBase*>(CKeyMRS::SmartStructReg()->CreateValue()));
  }
  Finalize("Damage");
  // The document could be edited and saved with the wrong key in it, so the refusal comes from
  // loading. Entries are counted from 0, so entry 1 is the key replaced above.
  ExpectLoadFails(SaveBytes(), QStringLiteral("holds a key of the wrong kind at entry 1 of its \"KeyList\""));
}

}  // namespace
