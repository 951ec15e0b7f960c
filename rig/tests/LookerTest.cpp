// The look-at controller in a document: the add-look-at command's hidden joint and controller, the
// solve that turns the head toward the target, the target following the head at unlocked keys, the
// lock at the current frame and the colours it gives, what the editors may change, the string
// tangents of its track, the links between the controller, the head and the hidden joint, and the
// key copy of an animated camera that looks at a target.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "rig/ActionAddLooker.h"
#include "rig/AnimTrackLooker_VK.h"
#include "rig/HideJointForLooker.h"
#include "rig/KeyIK.h"
#include "rig/Looker.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/JointDrawing.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

const Quatf kIdentity(1.f, 0.f, 0.f, 0.f);

// A character whose neck stands at (0, 10, 0) with the head 10 above it, one layer keyed at frames
// 10, 20 and 30 (40 closes it) animating both, and a look-at controller on the head aimed along its
// +Z axis, made by the command: the hidden joint stands 90 in front of the head.
class LookerTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _neck = Joint("Neck", _character, Vec3f(0.f, 10.f, 0.f));
    _head = Joint("Head", _neck, Vec3f(0.f, 10.f, 0.f));
    _animation = Make<CAnimation>("Look", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    _stack = NewKeyedLayer(_animation, {10, 20, 30, 40}, {_neck, _head});
    _stack->CleanTrackList();
    Finalize("Rig");
    _looker = CActionAddLooker::PublicExecute(_head, 2);
    Finalize("Add look-at");
    ASSERT_NE(_looker, nullptr);
    _hidden = dynamic_cast<CHideJointForLooker*>(_looker->GetChainEndObject());
    ASSERT_NE(_hidden, nullptr);
    _track = dynamic_cast<CAnimTrackLooker_VK*>(_looker->GetIKTrack(_stack));
    ASSERT_NE(_track, nullptr);
  }
  void TearDown() override {
    CDialogManager::Release();
    SceneKeysFixture::TearDown();
  }

  CKeyIK* Key(uint32_t key) const { return _track->GetKeyIK(key); }
  Vec3f At(CObject3D* object, uint32_t key) const {
    return Vec3f(object->GetStackCTT(_stack, key).matrix[3]);
  }
  static void ExpectNear(const Vec3f& actual, const Vec3f& expected, float tolerance) {
    EXPECT_LT(glm::distance(actual, expected), tolerance)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
  }
  static void ExpectRecord(const IKBaseRefInfo& record, const CMRSKey& key) {
    EXPECT_NEAR(glm::distance(record.Translation, Vec4f(key.GetTranslation(), 1.f)), 0.f, 1e-5f);
    EXPECT_NEAR(std::fabs(glm::dot(record.Rotation, key.rotation)), 1.f, 1e-5f);
    EXPECT_NEAR(glm::distance(record.Scale, key.GetScale()), 0.f, 1e-5f);
  }
  static std::array<int, 4> Rgba(const RGBAi& c) { return {c.r, c.g, c.b, c.a}; }
  // The current layer and frame, as the time bar sets them.
  void CurrentAt(int frame) {
    CDialogManager::Get()->SetCurrentStack(_stack);
    _looker->GetFileRoot()->SetCurrentFrame(frame);
  }
  void Lock(const std::vector<bool>& locks) {
    for (uint32_t k = 0; k < locks.size(); ++k) Key(k)->Flags = locks[k] ? CKeyIK::FlagLocked : 0u;
  }
  // The look-at controllers below `under`.
  static std::vector<CLooker*> Lookers(const CDataObject* under) {
    std::vector<CLooker*> found;
    under->GetChildrenOfKindRec(found);
    return found;
  }

  CCharacter* _character = nullptr;
  CJoint* _neck = nullptr;
  CJoint* _head = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
  CLooker* _looker = nullptr;
  CHideJointForLooker* _hidden = nullptr;
  CAnimTrackLooker_VK* _track = nullptr;
};

TEST_F(LookerTest, TheCommandHidesAJointInFrontOfTheHeadAndChainsTheControllerToIt) {
  EXPECT_EQ(_looker->GetName(), CAtom(QStringLiteral("Looker_Head")));
  EXPECT_EQ(_looker->GetParent(), _character);
  EXPECT_EQ(_hidden->GetParent(), _head);
  ASSERT_EQ(_looker->GetJointsString().GetCount(), 2u);
  EXPECT_EQ(_looker->GetChainRootObject(), _head);
  EXPECT_EQ(_head->GetConstraint(), _looker);
  EXPECT_EQ(_hidden->GetConstraint(), _looker);
  // Hidden from the views' drawing and picking, and no bone is drawn toward it.
  EXPECT_EQ(_hidden->GetFlags() & CObject3D::FlagVisible, 0u);
  EXPECT_NE(_hidden->GetFlags() & 0x80u, 0u);
  const jointdraw::Input head = jointdrawing::InputOf(*_head);
  ASSERT_EQ(head.children.size(), 1u);
  EXPECT_FALSE(head.children[0].drawsBone);
  // The target starts on the hidden joint, 90 in front of the head.
  ExpectNear(At(_hidden, 0), Vec3f(0.f, 20.f, 90.f), 1e-4f);
  ExpectNear(At(_looker, 0), Vec3f(0.f, 20.f, 90.f), 1e-4f);
  // Every key takes the chain's rig keys as its reference records.
  for (uint32_t k = 0; k < _track->GetKeyCount(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(Key(k)->RefArray.size(), 2u);
    ExpectRecord(Key(k)->RefArray[1], _hidden->GetUsefulLTK());
  }

  // One undo step takes the controller and its hidden joint away; redone, they come back linked.
  Undo(_character);
  EXPECT_TRUE(Lookers(_scene).empty());
  std::vector<CHideJointForLooker*> hidden;
  _scene->GetChildrenOfKindRec(hidden);
  EXPECT_TRUE(hidden.empty());
  EXPECT_EQ(_head->GetConstraint(), nullptr);
  Redo(_character);
  const std::vector<CLooker*> lookers = Lookers(_character);
  ASSERT_EQ(lookers.size(), 1u);
  EXPECT_EQ(_head->GetConstraint(), lookers[0]);
  ASSERT_NE(lookers[0]->GetChainEndObject(), nullptr);
  EXPECT_EQ(lookers[0]->GetChainEndObject()->GetConstraint(), lookers[0]);
}

TEST_F(LookerTest, TheCommandPlacesTheHiddenJointAlongTheChosenAxis) {
  struct Case {
    const char* name;
    bool onNeck;
    unsigned axis;
    Vec3f place;
  } const cases[] = {
      {"X, parent joint 10 away", false, 0, {90.f, 0.f, 0.f}},
      {"-Y, parent joint 10 away", false, 4, {0.f, -90.f, 0.f}},
      {"-Z, parent joint 10 away", false, 5, {0.f, 0.f, -90.f}},
      {"Y, no parent joint", true, 1, {0.f, 60.f, 0.f}},
      {"-X, no parent joint", true, 3, {-60.f, 0.f, 0.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CJoint* joint = c.onNeck ? _neck : _head;
    CLooker* looker = CActionAddLooker::PublicExecute(joint, c.axis);
    Finalize("Add look-at");
    ASSERT_NE(looker, nullptr);
    CObject3D* hidden = looker->GetChainEndObject();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->GetParent(), joint);
    ExpectNear(Vec3f(hidden->GetLTM()[3]), c.place, 1e-4f);
    EXPECT_EQ(looker->GetChainRootObject(), joint);
  }
}

TEST_F(LookerTest, TheSelectedHeadsOfTwoCharactersGetTheirOwnNamesAndTheSelectionStays) {
  CCharacter* villain = NewCharacter("Villain");
  CJoint* head = Joint("Head", villain, Vec3f(0.f, 15.f, 0.f));
  Finalize("Villain");
  MakeCurrent();
  CSelection::SelectObject(_head);
  CSelection::SelectObject(head);
  Finalize("Select");
  CActionAddLooker action;
  action.Execute(CParamList(1, new CParameterDirect<unsigned>(1u)), nullptr);
  Finalize("Add look-at");

  const std::vector<CLooker*> villains = Lookers(villain);
  ASSERT_EQ(villains.size(), 1u);
  EXPECT_EQ(villains[0]->GetName(), CAtom(QStringLiteral("Looker_Head")));
  EXPECT_EQ(villains[0]->GetChainRootObject(), head);
  // A second look-at on the hero's head is named uniquely beside the first.
  const std::vector<CLooker*> heroes = Lookers(_character);
  ASSERT_EQ(heroes.size(), 2u);
  EXPECT_NE(heroes[0]->GetName(), heroes[1]->GetName());
  for (CLooker* looker : heroes) {
    EXPECT_EQ(looker->GetChainRootObject(), _head);
    EXPECT_TRUE(looker->GetName().GetName().startsWith(QStringLiteral("Looker_Head")));
  }
  EXPECT_TRUE(_head->IsSelected());
  EXPECT_TRUE(head->IsSelected());
  EXPECT_FALSE(villains[0]->IsSelected());
}

TEST_F(LookerTest, RunFromAShortcutTheCommandAimsAlongTheFirstChildJoint) {
  struct Case {
    const char* name;
    std::vector<Vec3f> children;
    unsigned axis;
  } const cases[] = {
      {"child up", {{0.f, 10.f, 0.f}}, 1},
      {"child down", {{0.f, -3.f, 0.f}}, 4},
      {"child mostly left", {{-5.f, 1.f, 0.f}}, 3},
      {"child in front", {{0.f, 0.5f, 2.f}}, 2},
      {"the first child decides", {{0.f, 0.f, -4.f}, {6.f, 0.f, 0.f}}, 5},
      {"no child", {}, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CJoint* joint = Joint(("Root" + std::to_string(index++)).c_str(), _character, Vec3f(0.f));
    int child = 0;
    for (const Vec3f& offset : c.children)
      Joint(("Child" + std::to_string(index) + "_" + std::to_string(child++)).c_str(), joint, offset);
    Finalize("Joints");
    EXPECT_EQ(CActionAddLooker::AxisTowardFirstChild(*joint), c.axis);
  }
  // The hidden joint of a look-at is no child to aim at: the head has none other.
  EXPECT_EQ(CActionAddLooker::AxisTowardFirstChild(*_head), 0u);
  EXPECT_EQ(CActionAddLooker::AxisTowardFirstChild(*_neck), 1u);
}

TEST_F(LookerTest, MovingTheTargetTurnsTheHeadTowardItAndPutsTheHiddenJointOnIt) {
  const Vec3f head = At(_head, 1);
  const Vec3f targets[] = {{6.f, 24.f, 40.f}, {-30.f, 5.f, 10.f}, {0.f, 20.f, -50.f}, {2.f, 120.f, 3.f}};
  for (const Vec3f& target : targets) {
    SCOPED_TRACE(target.x);
    CKeyIK* key = Key(1);
    key->Flags = CKeyIK::FlagLocked;
    // The target's key is relative to its rig place, the hidden joint's.
    key->SetMRS(CMRSKey(target - Vec3f(0.f, 20.f, 90.f), kIdentity, Vec3f(1.f)));
    _track->CleanCache();
    Finalize("Move the target");
    ExpectNear(At(_looker, 1), target, 1e-4f);
    _looker->Solve(_track, *Key(1), 1, 0);
    Finalize("Solve");
    ExpectNear(At(_hidden, 1), target, 1e-3f);
    ExpectNear(At(_head, 1), head, 1e-5f);
    // The head's +Z axis, along which the hidden joint was placed, points at the target.
    const Vec3f axis(glm::mat4_cast(_head->GetStackCTT(_stack, 1).rotation) * Vec4f(0.f, 0.f, 1.f, 0.f));
    EXPECT_NEAR(glm::dot(axis, glm::normalize(target - head)), 1.f, 1e-4f);
    // Other keys are left alone.
    ExpectNear(At(_hidden, 0), Vec3f(0.f, 20.f, 90.f), 1e-4f);
  }
}

TEST_F(LookerTest, TheSolverPutsTheHiddenJointOnTheGoalUnderAMovedParent) {
  // The head's parent frame is turned and moved: the hidden joint's key is the goal seen from the
  // head as solved in that frame.
  const CMRSKey base(Vec3f(1.f, 2.f, 3.f), glm::angleAxis(0.7f, glm::normalize(Vec3f(0.3f, 1.f, 0.f))),
                     Vec3f(1.f));
  std::vector<IKBaseRefInfo> refs(2);
  refs[0].Translation = Vec4f(0.f, 10.f, 0.f, 1.f);
  refs[1].Translation = Vec4f(0.f, 0.f, 90.f, 1.f);
  const CMRSKey goal(Vec3f(30.f, -4.f, 25.f), kIdentity, Vec3f(1.f));
  std::vector<CMRSKey> out;
  Quatf endRotation = kIdentity;
  _looker->FabrikSolve(base, refs, 0.f, goal, out, endRotation, 0, kIdentity, {true}, 1);
  ASSERT_EQ(out.size(), 2u);
  const Mat4f head = base.Compose() * out[0].Compose();
  ExpectNear(Vec3f((head * out[1].Compose())[3]), goal.GetTranslation(), 1e-3f);
  const Vec3f axis(head * Vec4f(0.f, 0.f, 1.f, 0.f));
  EXPECT_NEAR(glm::dot(glm::normalize(axis), glm::normalize(goal.GetTranslation() - Vec3f(head[3]))), 1.f,
              1e-4f);
}

// The head turned at an unlocked key takes the target along onto the hidden joint, unless the
// one-shot request holds it for one update; the reference records follow the chain either way.
TEST_F(LookerTest, TurningTheHeadAtAnUnlockedKeyMovesTheTargetUnlessAskedOnce) {
  TrackIn(_stack, _head)
      ->GetKeyMRS(2)
      ->SetMRS(CMRSKey(Vec3f(0.f), glm::angleAxis(0.5f, Vec3f(0.f, 1.f, 0.f)), Vec3f(1.f)));
  TrackIn(_stack, _head)->CleanCache();
  Key(2)->PoleAngle = 0.3f;
  Finalize("Turn the head");
  const Vec3f hidden = At(_hidden, 2);
  ExpectNear(hidden, Vec3f(0.f, 20.f, 0.f) + 90.f * Vec3f(std::sin(0.5f), 0.f, std::cos(0.5f)), 1e-3f);
  const CMRSKey before = Key(2)->GetMRS();

  // Held: the key stays where it is, the reference records are retaken (checked before the edit's
  // end, whose update pass solves the key just written).
  _looker->SetIgnoreLookerPositionReplace(true);
  _looker->StringToController(_stack, 2, 0x20);
  EXPECT_TRUE(CMRSKey::IsEqual(Key(2)->GetMRS(), before));
  EXPECT_FLOAT_EQ(Key(2)->RefPoleAngle, 0.3f);
  ExpectRecord(Key(2)->RefArray[0], _head->GetLTK(_stack, 2));
  ExpectRecord(Key(2)->RefArray[1], _hidden->GetLTK(_stack, 2));

  // The update pass at the edit's end clears the request whatever it did; undone, the head is
  // turned again and the next call moves the target onto the hidden joint.
  Finalize("Follow, held");
  EXPECT_FALSE(_looker->GetIgnoreLookerPositionReplace());
  Undo(_character);
  ExpectNear(At(_hidden, 2), hidden, 1e-3f);
  _looker->StringToController(_stack, 2, 0x20);
  Finalize("Follow");
  ExpectNear(At(_looker, 2), hidden, 1e-3f);
}

TEST_F(LookerTest, WithoutTheChainMovedOnlyTheHeadsRecordIsRetaken) {
  TrackIn(_stack, _head)
      ->GetKeyMRS(1)
      ->SetMRS(CMRSKey(Vec3f(0.f), glm::angleAxis(-0.4f, Vec3f(1.f, 0.f, 0.f)), Vec3f(1.f)));
  TrackIn(_stack, _hidden)->GetKeyMRS(1)->SetMRS(CMRSKey(Vec3f(0.f, 0.f, 5.f), kIdentity, Vec3f(1.f)));
  Key(1)->PoleAngle = -0.2f;
  Finalize("Keys");
  const CMRSKey before = Key(1)->GetMRS();
  const IKBaseRefInfo hiddenRecord = Key(1)->RefArray[1];
  _looker->StringToController(_stack, 1, 0x10);
  // Checked before the edit's end, whose update pass solves the key just written.
  EXPECT_FLOAT_EQ(Key(1)->RefPoleAngle, -0.2f);
  ExpectRecord(Key(1)->RefArray[0], _head->GetLTK(_stack, 1));
  EXPECT_EQ(Key(1)->RefArray[1], hiddenRecord);
  EXPECT_TRUE(CMRSKey::IsEqual(Key(1)->GetMRS(), before));
  Finalize("Solve word");
}

TEST_F(LookerTest, TheLockAtTheCurrentFrame) {
  struct Case {
    const char* name;
    std::vector<bool> locks;  // keys 0 to 2 and the closing entry's
    bool loop;
    int frame;
    bool locked;
  } const cases[] = {
      {"before the first key", {true, true, true, true}, false, 5, false},
      {"on a key: its own lock", {false, true, false, false}, false, 20, true},
      {"on an unlocked key between locked ones", {true, false, true, true}, false, 20, false},
      {"between two locked keys", {true, true, false, false}, false, 15, true},
      {"between a locked and an unlocked key", {true, false, true, true}, false, 15, false},
      {"after the last key: its interval ends on key 0", {true, false, true, false}, false, 35, true},
      {"after the last key, key 0 unlocked", {false, false, true, true}, false, 35, false},
      {"on the loop-closing entry: key 0's lock", {true, false, false, false}, true, 40, true},
      {"on the loop-closing entry, key 0 unlocked", {false, true, true, true}, true, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lock(c.locks);
    _stack->ModifyFlags(c.loop ? CAnimStack::FlagLoop : 0u, c.loop ? 0u : CAnimStack::FlagLoop);
    CurrentAt(c.frame);
    EXPECT_EQ(_looker->OverrideInterpolate(), c.locked);
  }
  // Without a current layer nothing is locked.
  Lock({true, true, true, true});
  CurrentAt(20);
  EXPECT_TRUE(_looker->OverrideInterpolate());
  CDialogManager::Get()->SetCurrentStack(nullptr);
  EXPECT_FALSE(_looker->OverrideInterpolate());
}

TEST_F(LookerTest, TheColoursOfTheLockAndTheSelection) {
  struct Case {
    bool selected;
    bool locked;
    RGBAi colour;
  } const cases[] = {
      {false, false, {184, 184, 184, 127}},
      {true, false, {255, 255, 255, 127}},
      {false, true, {21, 119, 165, 127}},
      {true, true, {3, 169, 244, 127}},
  };
  CurrentAt(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + std::to_string(c.locked));
    Lock({c.locked, false, false, false});
    if (c.selected)
      CSelection::SelectObject(_looker);
    else
      CSelection::DeselectObject(_looker);
    Finalize("Select");
    RGBAi colour;
    _looker->GetColor(colour);
    EXPECT_EQ(Rgba(colour), Rgba(c.colour));
  }
}

TEST_F(LookerTest, TheEditorsMayMoveTheTargetAndTurnTheHeadButNotTurnOrScaleTheTarget) {
  const unsigned forbidden = _track->UserForbiddenChannelMask();
  EXPECT_EQ(forbidden & (TrackTypeMRS::RotateXYZ | TrackTypeMRS::ScaleXYZ),
            TrackTypeMRS::RotateXYZ | TrackTypeMRS::ScaleXYZ);
  EXPECT_EQ(forbidden & (TrackTypeMRS::TranslateXYZ | TrackTypeIK_RF::PoleAngle), 0u);
  for (unsigned channel = 0; channel < 13; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(_looker->HasAngleChannel(channel), channel < 9);
  }
  // At a locked key the head may still be turned, the hidden joint not; unlocked, both may.
  Lock({true, false, false, false});
  EXPECT_EQ(_looker->ConstraintAllowsSpinnerTransform(_head, _stack, 0, 0x1FF), 1);
  EXPECT_EQ(_looker->ConstraintAllowsSpinnerTransform(_hidden, _stack, 0, 0x1FF), 2);
  EXPECT_EQ(_looker->ConstraintAllowsSpinnerTransform(_head, _stack, 1, 0x1FF), 1);
  EXPECT_EQ(_looker->ConstraintAllowsSpinnerTransform(_hidden, _stack, 1, 0x1FF), 1);
  // The chain objects' keys are their own; new keys are clamped.
  EXPECT_FALSE(_looker->ConstrainsKey(TrackIn(_stack, _head), 0));
  EXPECT_EQ(_looker->GetDefaultTangentType(), 3);
}

TEST_F(LookerTest, DeletingTheControllerOrEitherEndOfItsChainRemovesTheOthers) {
  enum Erased { Controller, Hidden, Head };
  for (Erased erased : {Controller, Hidden, Head}) {
    SCOPED_TRACE(erased);
    CLooker* looker = Lookers(_character).at(0);
    CObject3D* head = looker->GetChainRootObject();
    CObject3D* hidden = looker->GetChainEndObject();
    ASSERT_NE(hidden, nullptr);
    switch (erased) {
      case Controller:
        looker->Erase();
        break;
      case Hidden:
        hidden->Erase();
        break;
      case Head:
        head->Erase();
        break;
    }
    Finalize("Delete");
    EXPECT_TRUE(Lookers(_scene).empty());
    std::vector<CHideJointForLooker*> hiddenJoints;
    _scene->GetChildrenOfKindRec(hiddenJoints);
    EXPECT_TRUE(hiddenJoints.empty());
    if (erased != Head) {
      EXPECT_EQ(head->GetConstraint(), nullptr);
    }
    // One undo brings the three back, linked.
    Undo(_character);
    const std::vector<CLooker*> restored = Lookers(_character);
    ASSERT_EQ(restored.size(), 1u);
    ASSERT_EQ(restored[0]->GetJointsString().GetCount(), 2u);
    EXPECT_EQ(restored[0]->GetChainRootObject()->GetConstraint(), restored[0]);
    EXPECT_EQ(restored[0]->GetChainEndObject()->GetConstraint(), restored[0]);
    EXPECT_EQ(restored[0]->GetChainEndObject()->GetParent(), restored[0]->GetChainRootObject());
  }
}

TEST_F(LookerTest, TheLookAtComesBackFromASavedDocument) {
  Key(1)->Flags = CKeyIK::FlagLocked;
  Finalize("Lock");
  CScene* scene = LoadBytes(SaveBytes());
  ASSERT_NE(scene, nullptr);
  const std::vector<CLooker*> lookers = Lookers(scene);
  ASSERT_EQ(lookers.size(), 1u);
  CLooker* looker = lookers[0];
  EXPECT_EQ(looker->GetName(), CAtom(QStringLiteral("Looker_Head")));
  auto* hidden = dynamic_cast<CHideJointForLooker*>(looker->GetChainEndObject());
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetFlags() & CObject3D::FlagVisible, 0u);
  EXPECT_EQ(looker->GetChainRootObject()->GetName(), CAtom(QStringLiteral("Head")));
  EXPECT_EQ(looker->GetChainRootObject()->GetConstraint(), looker);
  EXPECT_EQ(hidden->GetConstraint(), looker);
  std::vector<CAnimTrackLooker_VK*> tracks;
  scene->GetChildrenOfKindRec(tracks);
  const CAnimTrackLooker_VK* track = nullptr;
  for (const CAnimTrackLooker_VK* candidate : tracks)
    if (candidate->GetAnimStack() && candidate->GetAnimStack()->GetTimeArraySize() == 4) track = candidate;
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetTarget(), looker);
  ASSERT_NE(track->GetKeyIK(1), nullptr);
  EXPECT_TRUE(track->GetKeyIK(1)->IsLocked());
  EXPECT_EQ(track->GetKeyIK(1)->RefArray.size(), 2u);
}

// One side's tangents of the translation x group at the middle key, the values 0, 1 and v2 at
// frames 0, 10 and 20; the object's own stored tangents are 7 (outgoing) and 5 (incoming).
TEST_F(LookerTest, StringTangentsByTangentType) {
  struct Case {
    const char* name;
    int out;
    int in;
    float v2;
    float outTangent;
    float inTangent;
  } const cases[] = {
      {"custom keeps the stored tangents", 15, 15, 3.f, 7.f, 5.f},
      {"linear", 1, 1, 3.f, 2.f, 1.f},
      {"spline", 0, 0, 3.f, 1.5f, 1.5f},
      {"clamped, neighbours far", 3, 3, 3.f, 1.5f, 1.5f},
      {"clamped, the next value within 0.1", 3, 3, 1.05f, 0.f, 0.f},
      {"clamped out, spline in, next within 0.1", 3, 0, 1.05f, 0.f, 0.525f},
      {"custom out, linear in", 15, 1, 3.f, 7.f, 1.f},
  };
  const auto value = [](float x) { return CMRSKey(Vec3f(x, 0.f, 0.f), kIdentity, Vec3f(1.f)); };
  const Quatf storedRotation = glm::angleAxis(0.2f, Vec3f(0.f, 0.f, 1.f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimTrackLooker_VK::GroupTypes types{};
    for (int g = 0; g < 7; ++g) {
      types.out[g] = c.out;
      types.in[g] = c.in;
    }
    CMRSKey out(Vec3f(7.f, 7.f, 7.f), storedRotation, Vec3f(7.f));
    CMRSKey in(Vec3f(5.f, 5.f, 5.f), storedRotation, Vec3f(5.f));
    bool outWritten = true;
    bool inWritten = true;
    CAnimTrackLooker_VK::ComputeGroupTangents(types, 0.f, value(0.f), 10.f, value(1.f), 20.f, value(c.v2),
                                              out, in, outWritten, inWritten);
    EXPECT_NEAR(out.translationX, c.outTangent, 1e-5f);
    EXPECT_NEAR(in.translationX, c.inTangent, 1e-5f);
    EXPECT_EQ(outWritten, c.out != 15);
    EXPECT_EQ(inWritten, c.in != 15);
    // The rotation group: a custom side keeps its rotation; the rotations are equal elsewhere, so
    // every other type gives the flat tangent of a rotation that does not change.
    EXPECT_EQ(out.rotation == storedRotation, c.out == 15);
    EXPECT_EQ(in.rotation == storedRotation, c.in == 15);
  }
}

// In a document the types come from each chain object's own track at the key, and a side whose
// groups are all custom leaves the object's record as it was; an object without a track is passed
// over.
TEST_F(LookerTest, StringTangentsReadEachChainObjectsOwnTrack) {
  CAnimTrackMRS* headTrack = TrackIn(_stack, _head);
  for (unsigned channel = 0; channel < 9; ++channel) headTrack->SetTangentOutType(1, channel, 15);
  headTrack->SetTangentInType(1, 0, 1);
  Finalize("Tangent types");

  CJoint* loose = Joint("Loose", _character, Vec3f(1.f, 0.f, 0.f));
  Finalize("Loose joint");
  CKeyIK k0, k1, k2;
  k0.SetMRS(CMRSKey(Vec3f(0.f, 0.f, 0.f), kIdentity, Vec3f(1.f)));
  k1.SetMRS(CMRSKey(Vec3f(2.f, 1.f, 0.f), kIdentity, Vec3f(1.f)));
  k2.SetMRS(CMRSKey(Vec3f(6.f, 1.f, 0.f), kIdentity, Vec3f(1.f)));
  CKeyIK out, in;
  IKBaseRefInfo untouched;
  untouched.Translation = Vec4f(9.f, 9.f, 9.f, 1.f);
  out.RefArray.assign(3, untouched);
  in.RefArray.assign(3, untouched);
  _track->ComputeStringTangent(out, in, {_head, _hidden, loose}, 1, _stack, 10.f, k0, 20.f, k1, 30.f, k2);
  // The head: every outgoing group custom, its record unchanged; incoming x linear, the others of
  // the head's default type (spline).
  EXPECT_EQ(out.RefArray[0], untouched);
  EXPECT_NEAR(in.RefArray[0].Translation.x, 2.f, 1e-5f);
  EXPECT_NEAR(in.RefArray[0].Translation.y, (1.f - 0.f) * 10.f / 20.f, 1e-5f);
  EXPECT_EQ(in.RefArray[0].Translation.w, 1.f);
  // The hidden joint: spline on both sides.
  EXPECT_NEAR(out.RefArray[1].Translation.x, 6.f * 10.f / 20.f, 1e-5f);
  EXPECT_NEAR(in.RefArray[1].Translation.x, 6.f * 10.f / 20.f, 1e-5f);
  // The loose joint has no track in the layer.
  EXPECT_EQ(out.RefArray[2], untouched);
  EXPECT_EQ(in.RefArray[2], untouched);
}

TEST_F(LookerTest, TheSteppedKeysOfTheChainObjectsOwnTracksHoldTheChain) {
  CAnimTrackMRS* headTrack = TrackIn(_stack, _head);
  headTrack->SetTangentOutType(1, 0, 5);
  Finalize("Step");
  EXPECT_TRUE(_track->StepInterpolationNeeded(1, _head, _stack));
  EXPECT_FALSE(_track->StepInterpolationNeeded(0, _head, _stack));
  EXPECT_FALSE(_track->StepInterpolationNeeded(1, _hidden, _stack));
  EXPECT_FALSE(_track->StepInterpolationNeeded(1, nullptr, _stack));
}

// An animated camera's key copy asks nothing of the target it looks at; a target left out of the
// copy is told to keep its keys at its next update.
TEST_F(LookerTest, AnAnimatedCameraCopiesAloneAndHoldsAnUnselectedTarget) {
  auto* camera = Make<CCameraAnimated>("Shot", _scene);
  auto* target = Make<CLooker>("Target", _scene);
  camera->SetConstraint(target);
  Finalize("Camera");
  ASSERT_TRUE(camera->HasLookAtTargetConstraint());
  for (bool selected : {true, false}) {
    SCOPED_TRACE(selected);
    target->SetIgnoreLookerPositionReplace(false);
    if (selected)
      CSelection::SelectObject(target);
    else
      CSelection::DeselectObject(target);
    Finalize("Select");
    std::set<CObject3D*> objects;
    EXPECT_TRUE(camera->GetObjectsToClipboardCopy(objects, _stack));
    EXPECT_EQ(objects, std::set<CObject3D*>{camera});
    EXPECT_EQ(target->GetIgnoreLookerPositionReplace(), !selected);
  }
  // A head under a look-at copies through its controller as any constrained object does.
  std::set<CObject3D*> objects;
  EXPECT_TRUE(_head->GetObjectsToClipboardCopy(objects, _stack));
  EXPECT_EQ(objects.count(_looker), 1u);
  EXPECT_FALSE(_looker->GetIgnoreLookerPositionReplace());
}

// The move/rotate/scale manipulator is refused while the target of the animated camera a view
// shows is the last selected object; a look-at on a joint never refuses it.
TEST_F(LookerTest, TheManipulatorIsRefusedForTheTargetOfTheShownAnimatedCamera) {
  EXPECT_FALSE(_looker->ForbidMRSManipulatorWhenLastSelected());
  _scene->CreateLayouts();
  auto* shot = Make<CCameraAnimated>("Shot", _scene);
  auto* target = Make<CLooker>("Target", _scene);
  {
    CRefArrayAccessor<CObject3D> chain(target, CControllerIK::__JointsString);
    chain.Insert(0, shot);
  }
  Finalize("Camera");
  ASSERT_NE(_scene->GetFocusedView(), nullptr);
  EXPECT_FALSE(target->ForbidMRSManipulatorWhenLastSelected());
  _scene->GetFocusedView()->ChangeCamera(shot);
  EXPECT_TRUE(target->ForbidMRSManipulatorWhenLastSelected());
}

}  // namespace
