// The flat-glue command's work on a reverse foot's key: a glued sole whose controller is tilted is
// levelled by its bank and roll until the controller only turns about the vertical, within the
// scene's limits; a tilted sole is glued flat.

#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "objectmodel/AccessorBase.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/tests/ReverseFootTestFixture.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
// Checks ToggleSoleHorizontal on key 1 of a reverse foot's track, in both directions. TiltKey
// writes a turned, locked controller key with the sole still glued; the toggle then levels it
// through roll and bank, and a second toggle glues the sole again. Tilt() measures the result from
// the mixed controller matrix, not from the key's angles, so it sees what the foot really does.
// Edits are closed with Finalize before the outcome is measured, since the track is updated from
// the changed key in between.
constexpr float kDeg = 0.017453292f;

class ReverseFootLevelTest : public rigtest::ReverseFootFixture {
 protected:
  void SetUp() override {
    ReverseFootFixture::SetUp();
    BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
    AddFoot();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the foot and
    // its track without checking them again.
    ASSERT_NE(_foot, nullptr);
    _track = dynamic_cast<CAnimTrackReverseFoot_VK*>(_foot->GetTrack(_stack));
    ASSERT_NE(_track, nullptr);
  }
  // Key 1 of the controller, locked, turned by `rotation` about its place (the sole glued: no
  // angle), as an edit in the views writes it.
  void TiltKey(const Quatf& rotation) {
    {
      // The inner block ends the accessor's life before Finalize closes the step, and the mark
      // comes before the key is written.
      KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
      keys.MarkElement(1);
      CKeyReverseFoot* key = _track->GetKeyReverseFoot(1);
      // The whole value is read and just the rotation replaced, so the controller turns in place
      // and keeps its position.
      CMRSKey value = key->CKeyMRS::GetMRS();
      value.rotation = rotation;
      key->SetMRS(value);
      key->Flags |= CKeyIK::FlagLocked;
    }
    Finalize("Tilt the foot");
  }
  // The angle between the controller's up axis at key 1 and the vertical.
  float Tilt() {
    const Mat4f m = _foot->GetPartiallyMixedCTT(_stack, _stack->Time(1)).matrix;
    // Matrices are stored by column, so column 1 is the controller's up axis; normalizing removes
    // any scale.
    const Vec3f up = glm::normalize(Vec3f(m[1]));
    // Rounding can push the cosine slightly above 1, for which acos gives NaN, so it is capped at
    // 1.
    return std::acos(std::min(1.f, up.y));
  }
  const CKeyReverseFoot& Key() const { return *_track->GetKeyReverseFoot(1); }

  CAnimTrackReverseFoot_VK* _track = nullptr;
};

Quatf About(const Vec3f& axis, float degrees) {
  return glm::angleAxis(degrees * kDeg, axis);
}

TEST_F(ReverseFootLevelTest, AGluedSoleLevelsTheControllerToATurnAboutTheVertical) {
  const Vec3f x(1.f, 0.f, 0.f), y(0.f, 1.f, 0.f), z(0.f, 0.f, 1.f);
  const struct {
    const char* name;
    Quatf rotation;
  } cases[] = {
      {"tilted onto its side", About(z, 12.f)},
      {"tilted onto its other side", About(z, -9.f)},
      {"pitched up", About(x, -10.f)},
      {"turned, pitched and tilted", About(y, 30.f) * About(x, 8.f) * About(z, -6.f)},
  };
  // In the last case the rightmost factor acts first: tilt, then pitch, then the turn about the
  // vertical, which adds no tilt. The smallest tilt of the four is 9 degrees, about 0.157 radians,
  // well above the 0.1 asked for below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TiltKey(c.rotation);
    ASSERT_TRUE(Key().IsSoleGlued());
    ASSERT_GT(Tilt(), 0.1f);
    _foot->ToggleSoleHorizontal(_stack, 1);
    Finalize("Level the sole");
    EXPECT_LT(Tilt(), 1e-3f);
    // Levelling works by giving the key a roll or bank angle, so the sole no longer counts as
    // glued; the twist stays exactly zero.
    EXPECT_FALSE(Key().IsSoleGlued());
    EXPECT_EQ(Key().TwistAngle, 0.f);
    for (float angle : {Key().RollAngle, Key().BankAngle}) EXPECT_TRUE(std::isfinite(angle));
    // Back to a glued sole for the next case.
    _foot->ToggleSoleHorizontal(_stack, 1);
    Finalize("Glue the sole");
    EXPECT_TRUE(Key().IsSoleGlued());
  }
}

TEST_F(ReverseFootLevelTest, TheScenesLimitsStopTheBankAndTheRoll) {
  const struct {
    const char* name;
    Quatf rotation;
    // A pointer to the member lets each case lower a different scene limit through the same code.
    const CMemberStructAtom<float>* limit;
    bool roll;
    float sign;  // of the angle at the limit
  } cases[] = {
      {"bank onto the right edge", About(Vec3f(0.f, 0.f, 1.f), 15.f), &CScene::__BankAngleMax, false, 1.f},
      {"bank onto the left edge", About(Vec3f(0.f, 0.f, 1.f), -15.f), &CScene::__BankAngleMax, false, -1.f},
      {"roll back onto the heel", About(Vec3f(1.f, 0.f, 0.f), -15.f), &CScene::__RollAngleBackMax, true,
       -1.f},
      {"roll forward over the ball", About(Vec3f(1.f, 0.f, 0.f), 15.f), &CScene::__RollAngleFullMax, true,
       1.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old limit is kept and written back at the end of the pass, so the lowered value does not
    // leak into the next case.
    const float before = c.limit->Value(_scene);
    SetMemberValue(_scene, *c.limit, 4.f);
    Finalize("Limit");
    TiltKey(c.rotation);
    _foot->ToggleSoleHorizontal(_stack, 1);
    Finalize("Level the sole");
    const float angle = c.roll ? Key().RollAngle : Key().BankAngle;
    // The limit is set in degrees and the key holds radians: 4 degrees become about 0.0698, with
    // the sign giving the side.
    EXPECT_NEAR(angle, c.sign * 4.f * kDeg, 1e-5f);
    // What the limit left of the tilt stays.
    EXPECT_GT(Tilt(), 5.f * kDeg);
    SetMemberValue(_scene, *c.limit, before);
    _foot->ToggleSoleHorizontal(_stack, 1);
    Finalize("Glue the sole");
  }
}

TEST_F(ReverseFootLevelTest, ATiltedSoleIsGluedFlatAndTakenAgainFromTheLeg) {
  {
    KeyElementsAccessor keys(_track, CAnimTrackBase::__KeyList);
    keys.MarkElement(1);
    CKeyReverseFoot* key = _track->GetKeyReverseFoot(1);
    key->RollAngle = 0.2f;
    key->TwistAngle = -0.1f;
    key->BankAngle = 0.05f;
  }
  Finalize("Roll the foot");
  // The update request and the ball's reset key are checked straight after the toggle, before
  // Finalize closes the step; the zeroed angles are checked after it.
  _foot->ToggleSoleHorizontal(_stack, 1);
  EXPECT_EQ(_track->GetKeyUpdateRequest(1), 0x50u);
  EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(_stack, _ball)->GetKeyMRS(1)->GetMRS(), CMRSKey()));
  Finalize("Glue the sole");
  EXPECT_EQ(Key().RollAngle, 0.f);
  EXPECT_EQ(Key().TwistAngle, 0.f);
  EXPECT_EQ(Key().BankAngle, 0.f);
}

TEST_F(ReverseFootLevelTest, OneUndoRestoresTheAnglesTheLegAndTheController) {
  // The 20 degree turn about the vertical leaves the up axis alone, so the measured tilt is the 10
  // degrees about z, roughly 0.175 radians.
  TiltKey(About(Vec3f(0.f, 1.f, 0.f), 20.f) * About(Vec3f(0.f, 0.f, 1.f), 10.f));
  const float tilt = Tilt();
  const Vec3f ankle = Position(_ankle->GetPartiallyMixedCTT(_stack, _stack->Time(1)).matrix);
  _foot->ToggleSoleHorizontal(_stack, 1);
  Finalize("Level the sole");
  // Without this assertion an undo that did nothing could pass, because the tilt would never have
  // changed.
  ASSERT_LT(Tilt(), 1e-3f);
  Undo(_foot);
  EXPECT_TRUE(Key().IsSoleGlued());
  EXPECT_NEAR(Tilt(), tilt, 1e-5f);
  ExpectNear(Position(_ankle->GetPartiallyMixedCTT(_stack, _stack->Time(1)).matrix), ankle);
}

}  // namespace
