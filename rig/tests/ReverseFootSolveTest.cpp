// Solving a reverse foot: the angle model at the scene's default limits (which locator turns about
// which pivot, and by how much), the pole-angle swing, the roll read back from the ball joint, the
// controller's record relative to the ball joint, the leg solved to the shoe, the update pass that
// chooses between them, and the degenerate directions that must still give finite keys.

#include "animation/AnimTrackElementsAccessor.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/tests/ReverseFootTestFixture.h"
#include "scene/Transform.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using rigtest::ReverseFootFixture;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

constexpr float kDeg = 0.017453292f;
// The scene's default limits.
constexpr float kPre = 60.f * kDeg;
constexpr float kToes = 75.f * kDeg;
constexpr float kFull = 85.f * kDeg;
const Vec3f kX(1.f, 0.f, 0.f);
const Vec3f kY(0.f, 1.f, 0.f);
const Vec3f kZ(0.f, 0.f, 1.f);

class ReverseFootSolveTest : public ReverseFootFixture {
 protected:
  void SetUp() override {
    ReverseFootFixture::SetUp();
    NewFoot("Hero");
  }
  // A new character with its leg and foot, which the other members then name. The knee is bent
  // forward so that the ankle can reach a little above and around where it stands.
  void NewFoot(const char* name) {
    _character = NewCharacter(name);
    _hip = Joint("hip", _character, Vec3f(2.f, 10.f, 0.f));
    _knee = Joint("knee", _hip, Vec3f(0.f, -4.5f, 1.f));
    _ankle = Joint("ankle", _knee, Vec3f(0.f, -4.5f, -1.f));
    _ball = Joint("ball_L", _ankle, Vec3f(0.f, -1.f, 10.f));
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    _stack = NewKeyedLayer(_animation, {0, 10, 20, 30}, {_hip, _knee, _ankle, _ball});
    _stack->CleanTrackList();
    Finalize("Rig");
    AddFoot();
    ASSERT_NE(_foot, nullptr);
    _track = dynamic_cast<CAnimTrackReverseFoot_VK*>(_foot->GetTrack(_stack));
    ASSERT_NE(_track, nullptr);
  }
  CKeyReverseFoot* Key(uint32_t k) const { return _track->GetKeyReverseFoot(k); }
  // Opens the key for writing in the running step.
  CKeyReverseFoot* Edit(uint32_t k) {
    KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
    keys.MarkElement(k);
    return Key(k);
  }
  static void Move(CAnimTrackMRS* track, uint32_t k, const CMRSKey& value) {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(k);
    track->GetKeyMRS(k)->SetMRS(value);
  }
  Mat4f At(CObject3D* object, uint32_t k = 1) const { return object->GetStackCTT(_stack, k).matrix; }
  // The turn of locator i's key in `keys` relative to its rig key.
  Quatf TurnOf(const std::vector<CMRSKey>& keys, unsigned i) const {
    return glm::inverse(_foot->GetLocator(i)->GetUsefulLTK().rotation) * keys[i].rotation;
  }
  static void ExpectTurn(const Quatf& actual, const Vec3f& axis, float angle, float tolerance = 1e-5f) {
    const Quatf expected = glm::angleAxis(angle, axis);
    EXPECT_NEAR(std::fabs(glm::dot(actual, expected)), 1.f, tolerance)
        << "turn (" << actual.w << ", " << actual.x << ", " << actual.y << ", " << actual.z << ")";
  }
  static bool Finite(const Mat4f& m) {
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        if (!std::isfinite(m[c][r])) return false;
    return true;
  }
  static void ExpectMatrixNear(const Mat4f& actual, const Mat4f& expected, float tolerance) {
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << c << "," << r;
  }
  // A(x) of the roll's blend phase, from the rig distances plant -> ankle marker and toe tip -> plant.
  float Arc(float x) const {
    const Vec3f plant = Position(_foot->GetLocator(5)->GetUsefulGTM());
    const float l = glm::distance(Position(_foot->GetLocator(6)->GetUsefulGTM()), plant);
    const float p = glm::distance(Position(_foot->GetLocator(4)->GetUsefulGTM()), plant);
    return std::atan(l * std::sin(x) / (l * std::cos(x) + p));
  }

  CAnimTrackReverseFoot_VK* _track = nullptr;
};

TEST_F(ReverseFootSolveTest, TheRollTurnsTheHeelTheBallOrTheToeTipAtTheDefaultLimits) {
  // Along +Z with unturned joints the roll axis in the ball joint's frame is +X.
  ExpectNear(Vec3f(_foot->GetRollAxisPlant()), kX);
  const float blendTip = Arc(kPre) - Arc(30.f * kDeg) + (kToes - Arc(kPre)) * 0.5f;
  struct Case {
    float rollDegrees;
    float heel, ball, tip;  // expected turns about X, radians
  } const cases[] = {
      {30.f, 0.f, 30.f * kDeg, 0.f}, {80.f, 0.f, 0.f, 80.f * kDeg}, {67.5f, 0.f, 30.f * kDeg, blendTip},
      {100.f, 0.f, 0.f, kFull},      {-70.f, -kPre, 0.f, 0.f},      {0.f, 0.f, 0.f, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rollDegrees);
    std::vector<CMRSKey> keys(3);
    _foot->AnglesToControllerChain(keys, c.rollDegrees * kDeg, 0.f, 0.f);
    ASSERT_EQ(keys.size(), 7u);
    ExpectTurn(TurnOf(keys, 0), kX, c.heel);
    ExpectTurn(TurnOf(keys, 5), kX, c.ball);
    ExpectTurn(TurnOf(keys, 3), kX, c.tip);
    for (unsigned i : {1u, 2u, 4u, 6u}) {
      ExpectTurn(TurnOf(keys, i), kX, 0.f);
      EXPECT_TRUE(CMRSKey::IsEqual(keys[i], _foot->GetLocator(i)->GetUsefulLTK())) << i;
    }
  }
  // The blend phase hands over continuously at both ends.
  float ball = -1.f;
  float tip = -1.f;
  _foot->SolveRoll(kPre, ball, tip);
  EXPECT_NEAR(ball, kPre, 1e-6f);
  EXPECT_NEAR(tip, 0.f, 1e-6f);
  _foot->SolveRoll(kToes, ball, tip);
  EXPECT_NEAR(ball, 0.f, 1e-6f);
  EXPECT_NEAR(tip, kToes, 1e-6f);
}

TEST_F(ReverseFootSolveTest, BankTurnsOneEdgeAndTwistTheToeTip) {
  struct Case {
    float bank, twist;
    float left, right, toes;  // expected turns: the edges about Z, the toe tip about Y
  } const cases[] = {
      {0.2f, 0.f, 0.f, 0.2f, 0.f},   {-0.2f, 0.f, -0.2f, 0.f, 0.f},     {0.f, 0.f, 0.f, 0.f, 0.f},
      {0.f, -0.3f, 0.f, 0.f, -0.3f}, {2.f, 0.f, 0.f, 60.f * kDeg, 0.f},  // beyond the limit: clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bank) + " " + std::to_string(c.twist));
    std::vector<CMRSKey> keys(12);
    _foot->AnglesToControllerChain(keys, 0.f, c.twist, c.bank);
    ASSERT_EQ(keys.size(), 7u);
    ExpectTurn(TurnOf(keys, 1), kZ, c.left);
    ExpectTurn(TurnOf(keys, 2), kZ, c.right);
    ExpectTurn(TurnOf(keys, 3), kY, c.toes);
    for (unsigned i : {0u, 4u, 5u, 6u})
      EXPECT_TRUE(CMRSKey::IsEqual(keys[i], _foot->GetLocator(i)->GetUsefulLTK()));
  }
}

TEST_F(ReverseFootSolveTest, APendingPoleChangeSwingsTheControllerAboutTheHipAnkleLine) {
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending);
    {
      CKeyReverseFoot* key = Edit(1);
      key->Flags = pending ? CKeyIK::FlagKeepEndRotation : 0u;
      key->PoleAngle = 0.5f;
      key->LocalDrivingRefPoleAngle = 0.2f;
    }
    const Mat4f before = At(_foot);
    const Vec3f ankle = Position(At(_ankle));
    const Vec3f line = glm::normalize(ankle - Position(At(_hip)));
    _foot->AnglesToShoe(_stack, 1, false);
    const Mat4f expected = pending ? glm::translate(Mat4f(1.f), ankle) *
                                         glm::mat4_cast(glm::angleAxis(0.3f, line)) *
                                         glm::translate(Mat4f(1.f), -ankle) * before
                                   : before;
    ExpectMatrixNear(At(_foot), expected, 1e-4f);
    EXPECT_EQ(Key(1)->Flags & CKeyIK::FlagKeepEndRotation, 0u);
    EXPECT_EQ(Key(1)->LocalDrivingRefPoleAngle, 0.5f);
    Finalize("Pole");
  }
}

TEST_F(ReverseFootSolveTest, TheRollIsReadBackFromTheBallJointsTurnAboutTheRollAxis) {
  struct Case {
    const char* name;
    Quatf ballTurn;
    float oldRoll;
    float roll;
  } const cases[] = {
      {"turned back 0.4", glm::angleAxis(-0.4f, kX), 0.1f, 0.4f},
      {"turned forward 0.4", glm::angleAxis(0.4f, kX), 0.1f, 0.f},
      {"no turn, rocked back", Quatf(1.f, 0.f, 0.f, 0.f), -0.3f, -0.3f},
      {"no turn, rocked back past the limit", Quatf(1.f, 0.f, 0.f, 0.f), -1.5f, -kPre},
      {"no turn, past the pre limit", Quatf(1.f, 0.f, 0.f, 0.f), 1.2f, kFull},
      {"turned back 0.4, past the pre limit", glm::angleAxis(-0.4f, kX), 1.2f,
       (kToes - kPre) * (1.f - 0.4f / kPre) + kPre},
      {"turned back beyond the pre limit", glm::angleAxis(-1.5f, kX), 0.f, kPre},
      {"a twist about another axis adds nothing", glm::angleAxis(-0.4f, kX) * glm::angleAxis(0.7f, kY), 0.f,
       0.4f},
      // A half turn about an axis perpendicular to the roll axis: no defined roll, the key keeps its own.
      {"half turn", Quatf(0.f, 0.f, 1.f, 0.f), 0.25f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edit(1)->RollAngle = c.oldRoll;
    Move(TrackIn(_stack, _ball), 1, CMRSKey(Vec3f(0.f), c.ballTurn, Vec3f(1.f)));
    _foot->LegToAngles(_stack, 1);
    EXPECT_TRUE(std::isfinite(Key(1)->RollAngle));
    EXPECT_NEAR(Key(1)->RollAngle, c.roll, 2e-5f);
    EXPECT_EQ(Key(1)->TwistAngle, 0.f);
    EXPECT_EQ(Key(1)->BankAngle, 0.f);
    Finalize("Roll");
    Undo(_character);
  }
}

TEST_F(ReverseFootSolveTest, TheControllerRecordIsTheControllerSeenFromTheBallJoint) {
  // The leg exactly in its rig pose at key 1.
  for (CObject3D* joint : std::vector<CObject3D*>{_hip, _knee, _ankle, _ball})
    Move(TrackIn(_stack, joint), 1, CMRSKey());
  Finalize("Rig pose");
  for (const float roll : {0.f, 0.3f}) {
    SCOPED_TRACE(roll);
    {
      CKeyReverseFoot* key = Edit(1);
      key->RollAngle = roll;
      // A key short of its controller record gets the defaults before the record is written.
      key->RefArray.resize(4);
    }
    // The resolved ball joint's place turned into the controller's.
    Mat4f controller = At(_ball);
    _track->LeafToController(controller, 1);
    ASSERT_EQ(Key(1)->RefArray.size(), 5u);
    EXPECT_EQ(Key(1)->RefArray[4].Translation.w, 1.f);
    // The ankle marker sits on the ankle joint there.
    std::vector<CMRSKey> shoe;
    _foot->AnglesToControllerChain(shoe, roll, 0.f, 0.f);
    Mat4f ankleMarker = controller;
    for (const CMRSKey& key : shoe) ankleMarker = ankleMarker * key.Compose();
    ExpectNear(Position(ankleMarker), Position(At(_ankle)));
    // Put back on the ball joint through the record, the controller lands where it was put.
    _foot->LegToShoe(_stack, 1);
    ExpectMatrixNear(At(_foot), controller, 1e-4f);
    Finalize("Resolve");
  }
}

TEST_F(ReverseFootSolveTest, AResolvedKeyReattachesTheControllerWhereTheResolutionPutIt) {
  const Mat4f wanted = glm::translate(Mat4f(1.f), Vec3f(0.f, 0.6f, 0.8f)) * At(_foot);
  _track->ResolveStackMRS(CMRSKey(), Transform(wanted, Vec3f(1.f)), 10);
  Finalize("Resolve");
  const Mat4f resolved = At(_foot);
  ExpectNear(Position(resolved), Position(wanted), 1e-2f);
  // The leg follows the shoe there; put back on the leg, the controller does not move.
  ExpectNear(Position(At(_ankle)), Position(At(_foot->GetLocator(6))), 2e-3f);
  _foot->LegToShoe(_stack, 1);
  ExpectMatrixNear(At(_foot), resolved, 1e-4f);
  Finalize("Back on the leg");
}

TEST_F(ReverseFootSolveTest, TheLegFollowsTheShoeWhenTheControllerOrItsAnglesChange) {
  struct Case {
    const char* name;
    CMRSKey controller;
    float roll, bank;
    bool locked;
  } const cases[] = {
      {"raised and moved forward, unlocked",
       CMRSKey(Vec3f(0.f, 0.8f, 1.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)), 0.f, 0.f, false},
      {"raised and turned, locked", CMRSKey(Vec3f(0.f, 0.5f, 0.f), glm::angleAxis(0.4f, kY), Vec3f(1.f)), 0.f,
       0.f, true},
      {"rolled onto the ball", CMRSKey(), 10.f * kDeg, 0.f, true},
      {"rolled onto the ball and banked", CMRSKey(), 8.f * kDeg, 0.15f, false},
      {"rocked back on the heel", CMRSKey(), -20.f * kDeg, 0.f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CMRSKey kneeBefore = TrackIn(_stack, _knee)->GetKeyMRS(1)->GetMRS();
    const CMRSKey heelBefore = TrackIn(_stack, _foot->GetLocator(0))->GetKeyMRS(1)->GetMRS();
    {
      CKeyReverseFoot* key = Edit(1);
      key->RollAngle = c.roll;
      key->BankAngle = c.bank;
      key->Flags = c.locked ? CKeyIK::FlagLocked : 0u;
    }
    Move(_track, 1, c.controller);
    Finalize("Move");
    const Vec3f ankleMarker = Position(At(_foot->GetLocator(6)));
    const Vec3f plantMarker = Position(At(_foot->GetLocator(5)));
    // The ankle reaches its marker (within the damped solver's tolerance); the ball joint, a rigid
    // bone away, lies on the plant marker.
    ExpectNear(Position(At(_ankle)), ankleMarker, 2e-3f);
    ExpectNear(Position(At(_ball)), plantMarker, 2e-3f);
    // The bones keep their lengths.
    const float bone = std::sqrt(4.5f * 4.5f + 1.f);
    EXPECT_NEAR(glm::distance(Position(At(_knee)), Position(At(_ankle))), bone, 1e-3f);
    EXPECT_NEAR(glm::distance(Position(At(_hip)), Position(At(_knee))), bone, 1e-3f);
    // The toes point at the toe-tip marker.
    const Vec3f toes = Position(At(_foot->GetLocator(4)));
    const Vec3f ballAxis = glm::normalize(Vec3f(At(_ball) * Vec4f(0.f, -0.5f, 5.f, 0.f)));
    EXPECT_GT(glm::dot(ballAxis, glm::normalize(toes - Position(At(_ball)))), 0.9999f);
    if (c.roll > 0.f) {
      EXPECT_GT(Position(At(_ankle)).y, 1.5f) << "the heel is lifted";
    }
    // One undo step takes back the controller, the shoe and the leg together.
    Undo(_character);
    EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(_stack, _knee)->GetKeyMRS(1)->GetMRS(), kneeBefore));
    EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(_stack, _foot->GetLocator(0))->GetKeyMRS(1)->GetMRS(), heelBefore));
    EXPECT_EQ(Key(1)->RollAngle, 0.f);
  }
}

TEST_F(ReverseFootSolveTest, BetweenLockedKeysTheLegIsSolvedToTheShoeAtEveryFrame) {
  {
    CKeyReverseFoot* key = Edit(1);
    key->Flags = CKeyIK::FlagLocked;
  }
  {
    CKeyReverseFoot* key = Edit(2);
    key->Flags = CKeyIK::FlagLocked;
    key->RollAngle = 12.f * kDeg;
  }
  Move(_track, 2, CMRSKey(Vec3f(0.f, 0.3f, 1.5f), glm::angleAxis(0.2f, kY), Vec3f(1.f)));
  Finalize("Step");
  for (int frame : {12, 15, 18}) {
    SCOPED_TRACE(frame);
    const Vec3f ankle = Position(_ankle->GetStackCTTInterpol(_stack, frame).matrix);
    const Vec3f marker = Position(_foot->GetLocator(6)->GetStackCTTInterpol(_stack, frame).matrix);
    ExpectNear(ankle, marker, 2e-3f);
    const Vec3f ball = Position(_ball->GetStackCTTInterpol(_stack, frame).matrix);
    ExpectNear(ball, Position(_foot->GetLocator(5)->GetStackCTTInterpol(_stack, frame).matrix), 2e-3f);
  }
}

TEST_F(ReverseFootSolveTest, TheUpdatePassChoosesWhichSideFollowsFromWhatWasWritten) {
  const CMRSKey bentKnee(Vec3f(0.f), glm::angleAxis(0.5f, kX), Vec3f(1.f));
  struct Case {
    const char* name;
    bool locked;
    uint32_t request;
    bool controllerFollows;  // the controller is put back on the ball joint at its recorded offset
    bool legSolved;          // the knee's key is solved again so that the ankle meets its marker
  } const cases[] = {
      {"knee at an unlocked key", false, 0u, true, false},
      {"knee at a locked key", true, 0u, false, true},
      {"knee at an unlocked key of a pasted pose", false, 0x100u, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewFoot(c.name);
    Edit(1)->Flags = c.locked ? CKeyIK::FlagLocked : 0u;
    Finalize("Lock");
    const Mat4f controllerBefore = At(_foot);
    const IKBaseRefInfo record = Key(1)->RefArray[4];
    if (c.request) _track->SetKeyUpdateRequest(1, c.request);
    Move(TrackIn(_stack, _knee), 1, bentKnee);
    Finalize("Bend");
    const CMRSKey knee = TrackIn(_stack, _knee)->GetKeyMRS(1)->GetMRS();
    EXPECT_EQ(CMRSKey::IsEqual(knee, bentKnee), !c.legSolved);
    if (c.controllerFollows) {
      const Mat4f offset = CMRSKey(Vec3f(record.Translation), record.Rotation, record.Scale).Compose();
      ExpectMatrixNear(At(_foot), At(_ball) * offset, 1e-4f);
      EXPECT_GT(glm::distance(Position(At(_foot)), Position(controllerBefore)), 0.5f);
    } else {
      ExpectMatrixNear(At(_foot), controllerBefore, 1e-4f);
    }
    if (c.legSolved) {
      ExpectNear(Position(At(_ankle)), Position(At(_foot->GetLocator(6))), 2e-3f);
    }
    // The pass consumed the requests.
    EXPECT_EQ(_track->GetKeyUpdateRequest(1), 0u);
  }
}

TEST_F(ReverseFootSolveTest, AReorientationTakesTheRollFromTheBallAndPutsTheShoeOnTheLeg) {
  // The ball joint turned back about the roll axis at an unlocked key, and the joints re-oriented.
  Move(TrackIn(_stack, _ball), 1, CMRSKey(Vec3f(0.f), glm::angleAxis(-0.3f, kX), Vec3f(1.f)));
  _foot->OnReorient();
  EXPECT_EQ(_track->GetUpdateRequests(), 0x70u);
  _foot->InvalidateAll(_stack);
  Finalize("Reorient");
  // Reading the controller brings its keys up to date.
  const Mat4f controller = At(_foot);
  // The rolled shoe meets the leg: its ankle and plant markers on the ankle and the ball joints.
  ExpectNear(Position(At(_foot->GetLocator(6))), Position(At(_ankle)), 1e-4f);
  ExpectNear(Position(At(_foot->GetLocator(5))), Position(At(_ball)), 1e-4f);
  EXPECT_NEAR(Key(1)->RollAngle, 0.3f, 1e-5f);
  EXPECT_EQ(_track->GetUpdateRequests(), 0u);
  // The leg did not move: the sole lies along the toes, which the ball joint turned up.
  EXPECT_GT(glm::dot(glm::normalize(Vec3f(controller[2])), glm::normalize(Vec3f(At(_ball)[2]))), 0.9999f);
  ExpectTurn(glm::inverse(_foot->GetLocator(5)->GetUsefulLTK().rotation) *
                 _foot->GetLocator(5)->GetLTK(_stack, 1u).rotation,
             kX, 0.3f);
}

TEST_F(ReverseFootSolveTest, APassFromAResolutionNeverMovesTheControllerAndKeepsTheRequests) {
  // The knee bent at an unlocked key, with a request to put the controller back on the leg.
  const CMRSKey controllerBefore = Key(1)->CKeyMRS::GetMRS();
  Move(TrackIn(_stack, _knee), 1, CMRSKey(Vec3f(0.f), glm::angleAxis(0.5f, kX), Vec3f(1.f)));
  _track->AddUpdateRequests(0x40);
  _foot->SubUpdate(_track, true);
  EXPECT_TRUE(CMRSKey::IsEqual(Key(1)->CKeyMRS::GetMRS(), controllerBefore));
  EXPECT_EQ(_track->GetUpdateRequests(), 0x40u);
  const std::vector<bool>* written = CUndoRedoManager::Get()->GetTrackElementsArray(
      TrackIn(_stack, _knee), CAnimTrackBase::__KeyList, CUndoRedoManager::LookOnly);
  ASSERT_NE(written, nullptr);
  for (bool bit : *written) EXPECT_FALSE(bit);
  Finalize("Resolve");
}

TEST_F(ReverseFootSolveTest, DegenerateDirectionsGiveFiniteKeys) {
  // Every marker on the ankle joint: the ankle and ball aims have no direction.
  const CKeyReverseFoot key(*Key(1));
  const Mat4f ankle = At(_ankle);
  std::vector<Mat4f> out;
  _foot->Solve(out, key, Transform(), ankle, ankle, ankle);
  ASSERT_EQ(out.size(), 4u);
  for (const Mat4f& m : out) EXPECT_TRUE(Finite(m));

  // Removing the twist about an axis: a pure twist leaves nothing, a pure swing is kept, a half turn
  // about a perpendicular axis (no defined twist) comes back as it was.
  struct Case {
    const char* name;
    Quatf q;
    Quatf swing;
  } const cases[] = {
      {"twist", glm::angleAxis(0.7f, kX), Quatf(1.f, 0.f, 0.f, 0.f)},
      {"swing", glm::angleAxis(0.7f, kY), glm::angleAxis(0.7f, kY)},
      {"swing after twist", glm::angleAxis(0.5f, kZ) * glm::angleAxis(0.9f, kX), glm::angleAxis(0.5f, kZ)},
      {"half turn", Quatf(0.f, 0.f, 1.f, 0.f), Quatf(0.f, 0.f, 1.f, 0.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Quatf swing = CControllerReverseFoot::MinimizeQuat(c.q, kX * 3.f);
    EXPECT_NEAR(std::fabs(glm::dot(swing, c.swing)), 1.f, 1e-5f);
  }
  EXPECT_TRUE(std::isfinite(CControllerReverseFoot::MinimizeQuat(glm::angleAxis(0.3f, kY), Vec3f(0.f)).w));
}

}  // namespace
