// The reverse-foot commands on a character with three legs: the lock on the selected keys of the
// selected feet, the flat glue of a tilted sole, when the flat-glue command is offered, the current
// key acted on without a key selection, and one undo step for each run.

#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "rig/ActionReverseFoot.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/tests/ReverseFootTestFixture.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <array>
#include <vector>

namespace {

// Keys at frames 0, 10, ..., 60; 70 closes the layer.
constexpr uint32_t kKeys = 7;

class ReverseFootCommandsTest : public rigtest::ReverseFootFixture {
 protected:
  struct Leg {
    CJoint* hip;
    CJoint* knee;
    CJoint* ankle;
    CJoint* ball;
    CControllerReverseFoot* foot;
  };

  void SetUp() override {
    ReverseFootFixture::SetUp();
    _character = NewCharacter("Hero");
    std::vector<CObject3D*> joints;
    for (const char* side : {"L", "R", "B"}) {
      Leg leg{};
      const float x = side[0] == 'L' ? 3.f : side[0] == 'R' ? -3.f : 9.f;
      leg.hip = Joint(qPrintable(QStringLiteral("hip_%1").arg(side)), _character, Vec3f(x, 10.f, 0.f));
      leg.knee = Joint(qPrintable(QStringLiteral("knee_%1").arg(side)), leg.hip, Vec3f(0.f, -5.f, 0.f));
      leg.ankle = Joint(qPrintable(QStringLiteral("ankle_%1").arg(side)), leg.knee, Vec3f(0.f, -4.f, 0.f));
      leg.ball = Joint(qPrintable(QStringLiteral("ball_%1").arg(side)), leg.ankle, Vec3f(0.f, -1.f, 10.f));
      joints.insert(joints.end(), {leg.hip, leg.knee, leg.ankle, leg.ball});
      _legs.push_back(leg);
    }
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    _stack = NewKeyedLayer(_animation, {0, 10, 20, 30, 40, 50, 60, 70}, joints);
    _stack->CleanTrackList();
    Finalize("Rig");
    for (Leg& leg : _legs) {
      leg.foot = CActionAddReverseFoot::PublicExecute(leg.hip, leg.ball);
      ASSERT_NE(leg.foot, nullptr);
    }
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    Finalize("Feet");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->SetCurrentStack(_stack);
  }
  void TearDown() override {
    CDialogManager::Release();
    ReverseFootFixture::TearDown();
  }

  // The animation context at `frame`.
  void At(int frame) {
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
    SetMemberValue(_scene, CScene::__Time, int32_t(frame));
    SetMemberValue(_animation, CAnimation::__CurrentTime, int32_t(frame));
    Finalize("Time");
  }
  void SelectKeys(const std::vector<uint8_t>& keys) {
    auto* selection = CAnimStackSelection::Create_();
    selection->SetParent(_stack);
    selection->SetSelectionArray(keys);
    Finalize("Key selection");
  }
  void Select(std::initializer_list<CDataObject*> objects) {
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  // Runs the command on `foot` and, unless `close` is false, closes its undo step.
  template <class Action>
  static void Run(CControllerReverseFoot* foot, bool close = true) {
    Action action;
    action.Execute(CParamList(1, new CParameterDirect<CControllerReverseFoot*>(foot)), nullptr);
    if (close) Finalize("Command");
  }
  CAnimTrackReverseFoot_VK* Track(const Leg& leg) const { return leg.foot->GetReverseFootTrack(_stack); }
  CKeyReverseFoot* Key(const Leg& leg, uint32_t key) const { return Track(leg)->GetKeyReverseFoot(key); }
  // The locked keys of `leg`'s track, as one bit per key.
  unsigned Locks(const Leg& leg) const {
    unsigned bits = 0;
    for (uint32_t k = 0; k < kKeys; ++k)
      if (Key(leg, k)->IsLocked()) bits |= 1u << k;
    return bits;
  }
  void SetRoll(const Leg& leg, uint32_t key, float roll) {
    ASSERT_TRUE(Track(leg)->SetAngleValue(10, static_cast<int>(key), roll));
    Finalize("Roll");
  }

  std::vector<Leg> _legs;
};

TEST_F(ReverseFootCommandsTest, TheLockTogglesTheSelectedKeysOfTheSelectedFeetOnly) {
  At(20);
  SelectKeys({0, 0, 1, 0, 0, 1, 0, 0});
  // Left and right selected; the third foot only through its knee.
  Select({_legs[0].foot, _legs[1].foot, _legs[2].knee});
  Run<CActionToggleReverseFootLock>(_legs[0].foot);
  EXPECT_EQ(Locks(_legs[0]), 0b100100u);
  EXPECT_EQ(Locks(_legs[1]), 0b100100u);
  EXPECT_EQ(Locks(_legs[2]), 0u);
  // On a locked current key the same command unlocks.
  Run<CActionToggleReverseFootLock>(_legs[1].foot);
  EXPECT_EQ(Locks(_legs[0]), 0u);
  EXPECT_EQ(Locks(_legs[1]), 0u);
  Undo(_character);
  EXPECT_EQ(Locks(_legs[0]), 0b100100u);
  EXPECT_EQ(Locks(_legs[1]), 0b100100u);
}

TEST_F(ReverseFootCommandsTest, WithoutAKeySelectionTheCurrentKeyIsActedOn) {
  // An unselected foot: the parameter alone, at the current key 3.
  At(30);
  Run<CActionToggleReverseFootLock>(_legs[2].foot);
  EXPECT_EQ(Locks(_legs[2]), 1u << 3);
  EXPECT_EQ(Locks(_legs[0]), 0u);
  SetRoll(_legs[2], 4, 0.3f);
  At(40);
  Run<CActionToggleReverseFootFlatGlued>(_legs[2].foot);
  EXPECT_TRUE(Key(_legs[2], 4)->IsSoleGlued());
  // Between keys, or on the closing entry of a layer that does not loop, nothing happens.
  for (int frame : {35, 70}) {
    At(frame);
    Run<CActionToggleReverseFootLock>(_legs[2].foot);
    EXPECT_EQ(Locks(_legs[2]), 1u << 3) << frame;
  }
}

TEST_F(ReverseFootCommandsTest, FlatGlueZeroesATiltedSolesAnglesAndBallKeyInOneUndoStep) {
  SetRoll(_legs[0], 2, 0.2f);
  CKeyReverseFoot* key = Key(_legs[0], 2);
  key->TwistAngle = 0.1f;
  key->BankAngle = -0.05f;
  CAnimTrackMRS* ballTrack = TrackIn(_stack, _legs[0].ball);
  ASSERT_NE(ballTrack, nullptr);
  const CMRSKey turned(Vec3f(0.f), glm::angleAxis(0.3f, Vec3f(1.f, 0.f, 0.f)), Vec3f(1.f));
  ballTrack->GetKeyMRS(2)->SetMRS(turned);
  Finalize("Tilt");
  At(20);
  Select({_legs[0].foot});
  Run<CActionToggleReverseFootFlatGlued>(_legs[0].foot, false);
  // The key asks for its roll and its controller from the leg (0x50) ...
  EXPECT_EQ(Track(_legs[0])->GetKeyUpdateRequest(2) & 0x50u, 0x50u);
  Finalize("Flat glue");
  key = Key(_legs[0], 2);
  EXPECT_FLOAT_EQ(key->RollAngle, 0.f);
  EXPECT_FLOAT_EQ(key->TwistAngle, 0.f);
  EXPECT_FLOAT_EQ(key->BankAngle, 0.f);
  EXPECT_TRUE(CMRSKey::IsEqual(ballTrack->GetKeyMRS(2)->GetMRS(), CMRSKey()));
  // ... and only key 2 changed.
  EXPECT_TRUE(Key(_legs[0], 1)->IsSoleGlued());
  Undo(_character);
  key = Key(_legs[0], 2);
  EXPECT_FLOAT_EQ(key->RollAngle, 0.2f);
  EXPECT_FLOAT_EQ(key->TwistAngle, 0.1f);
  EXPECT_FLOAT_EQ(key->BankAngle, -0.05f);
  EXPECT_TRUE(CMRSKey::IsEqual(ballTrack->GetKeyMRS(2)->GetMRS(), turned));
}

TEST_F(ReverseFootCommandsTest, FlatGlueIsOfferedWhenEverySelectedKeyIsInTheFirstOnesState) {
  SetRoll(_legs[0], 5, 0.2f);
  SetRoll(_legs[1], 2, 0.2f);
  SetRoll(_legs[1], 5, 0.2f);
  SelectKeys({0, 0, 1, 0, 0, 1, 0, 0});
  const struct {
    const char* name;
    int frame;
    std::vector<int> feet;
    bool offered;
  } cases[] = {
      {"nothing selected", 20, {}, false},
      {"one glued and one tilted key", 20, {0}, false},
      {"both keys tilted", 20, {1}, true},
      {"between keys", 25, {1}, false},
      {"a second foot whose keys differ", 20, {1, 0}, false},
      {"on the other selected key", 50, {1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    Finalize("Deselect");
    for (int foot : c.feet) Select({_legs[static_cast<size_t>(foot)].foot});
    At(c.frame);
    EXPECT_EQ(CActionToggleReverseFootFlatGlued::CanSelfExec(), c.offered);
  }
  CSelectionManager::Get(_scene)->DeselectAllControllers();
  Select({_legs[1].ankle});
  At(20);
  EXPECT_TRUE(CActionToggleReverseFootFlatGlued::CanSelfExec());
}

}  // namespace
