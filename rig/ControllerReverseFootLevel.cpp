// Levelling the sole of a reverse foot: the flat-glue command's turn of a glued sole's bank and roll
// so that the controller keeps only its turn about the vertical.
#include "rig/ControllerReverseFoot.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "rig/ReverseFootSoleMath.h"
#include "scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace ReverseFootSole {

float Mod360(float degrees) {
  const float sign = degrees > 0.f ? 1.f : (degrees < 0.f ? -1.f : 0.f);
  float magnitude = sign * degrees;
  if (magnitude > 180.f) magnitude -= (std::floor((magnitude - 180.f) / 360.f) + 1.f) * 360.f;
  return sign * magnitude;
}

float MinimizeHorizontal(const Quatf& q, const Vec3f& axis) {
  // q * R(axis, theta) = cos(theta/2) q + sin(theta/2) q * (axis, 0): its x and z components, as a
  // quadratic form in (cos, sin) of the half angle, are smallest along the form's lower eigenvector.
  // The closed form below gives the eigenvector's components up to their signs; the four sign
  // choices are tried. Computed in double: near a quarter turn the square root of 1 - 4G^2/m
  // otherwise loses half of the float's digits.
  const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
  const double ax = axis.x, ay = axis.y, az = axis.z;
  const double h0 = az * qw + ay * qx - ax * qy;
  const double h1 = ax * qw + az * qy - ay * qz;
  const double M = h0 * h0 + h1 * h1 - qz * qz - qx * qx;
  const double G = h1 * qx + h0 * qz;
  const double m = M * M + 4.0 * G * G;
  if (m > -1e-5 && m < 1e-5) return 0.f;
  const double g = 0.5 * std::sqrt(std::max(0.0, 1.0 - 4.0 * G * G / m));
  const double c1 = std::sqrt(0.5 + g);
  const double s1 = std::sqrt(std::max(0.0, 1.0 - c1 * c1));
  const double c2 = std::sqrt(std::max(0.0, 0.5 - g));
  const double s2 = std::sqrt(std::max(0.0, 1.0 - c2 * c2));
  const double candidates[4][2] = {{s1, c1}, {-s1, c1}, {s2, c2}, {-s2, c2}};
  double best = 2.0;
  int winner = -1;
  for (int i = 0; i < 4; ++i) {
    const double s = candidates[i][0], c = candidates[i][1];
    // x and z of q * (s axis, c).
    const double x = qw * s * ax + qx * c + qy * s * az - qz * s * ay;
    const double z = qw * s * az + qx * s * ay - qy * s * ax + qz * c;
    const double e = x * x + z * z;
    if (e < best) {
      best = e;
      winner = i;
    }
  }
  if (winner < 0) return 0.f;
  return static_cast<float>(2.0 * std::atan2(candidates[winner][0], candidates[winner][1]));
}

}  // namespace ReverseFootSole

// ---- The controller's levelling ----

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

constexpr float kPi = 3.1415927f;
// Roll, twist and bank within this of 0 count as none (the sole is glued).
constexpr float kGlued = 1e-5f;

bool Inside(float value) {
  return value > -kGlued && value < kGlued;
}

// The rotation of `m`, its columns normalised first so that a scaled object gives a unit quaternion.
Quatf RotationOf(const Mat4f& m) {
  glm::mat3 r(m);
  for (int c = 0; c < 3; ++c) {
    const float length = glm::length(r[c]);
    if (length > 0.f) r[c] /= length;
  }
  return glm::quat_cast(r);
}

// Column `column` of `m` over its four components normalised, as a direction; the zero vector stays.
Vec3f AxisOf(const Mat4f& m, int column) {
  const float length = glm::length(m[column]);
  return length > 0.f ? Vec3f(m[column] / length) : Vec3f(0.f);
}

// The reverse-foot track of `controller` in `stack` that targets it, or null.
CAnimTrackReverseFoot_VK* FootTrack(const CControllerReverseFoot* controller, const CAnimStack* stack) {
  auto* track = stack ? dynamic_cast<CAnimTrackReverseFoot_VK*>(controller->GetTrack(stack)) : nullptr;
  return track && track->GetTarget() == controller ? track : nullptr;
}

}  // namespace

void CControllerReverseFoot::ToggleSoleHorizontal(CAnimStack* stack, unsigned key) {
  CAnimTrackReverseFoot_VK* track = FootTrack(this, stack);
  const CKeyReverseFoot* k = track ? track->GetKeyReverseFoot(key) : nullptr;
  if (!k) return;
  if (k->IsSoleGlued()) {
    for (int pass = 0; pass < 10; ++pass) {
      ToggleSoleHorizontalInnerIteration(stack, key, false);
      ToggleSoleHorizontalInnerIteration(stack, key, true);
    }
    return;
  }
  // A tilted sole is glued flat: no angle, the ball joint back on its rig pose, and the roll and the
  // controller taken again from the leg at the next update.
  {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(key);
    CKeyReverseFoot* written = track->GetKeyReverseFoot(key);
    written->RollAngle = 0.f;
    written->TwistAngle = 0.f;
    written->BankAngle = 0.f;
  }
  CObject3D* ball = GetBallJoint();
  if (auto* ballTrack = ball ? dynamic_cast<CAnimTrackMRS*>(ball->GetTrack(stack)) : nullptr) {
    if (CKeyMRS* ballKey = ballTrack->GetKeyMRS(key)) {
      KeyElementsAccessor keys(ballTrack, CAnimTrackBase::__KeyList);
      keys.MarkElement(key);
      ballKey->SetMRS(CMRSKey());
    }
  }
  std::vector<uint32_t>& requests = track->KeyUpdateRequests(track->GetKeyCount());
  requests[key] = CAnimTrackReverseFoot_VK::RequestLegToAngles | CAnimTrackReverseFoot_VK::RequestLegToShoe;
}

void CControllerReverseFoot::ToggleSoleHorizontalInnerIteration(CAnimStack* stack, unsigned key,
                                                                bool rollStep) {
  if (!stack || key >= stack->GetTimeArraySize()) return;
  const int t = stack->Time(key);
  // The controller's rotation in the character, taken with w >= 0.
  Quatf qc = RotationOf(GetPartiallyMixedCTT(stack, t).matrix);
  const float sign = qc.w > 0.f ? 1.f : (qc.w < 0.f ? -1.f : 0.f);
  qc = Quatf(qc.w * sign, qc.x * sign, qc.y * sign, qc.z * sign);
  const Vec3f xyz(qc.x, qc.y, qc.z);
  if (glm::length(xyz) < kGlued) return;

  CAnimTrackReverseFoot_VK* track = FootTrack(this, stack);
  if (!track || !track->GetKeyReverseFoot(key)) return;
  float roll = 0.f, bank = 0.f;
  {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(key);
    const CKeyReverseFoot* k = track->GetKeyReverseFoot(key);
    roll = k->RollAngle;
    bank = k->BankAngle;
  }
  const Vec3f n = glm::normalize(xyz);
  const Quatf p = glm::inverse(qc);

  // The pivot the sole turns about: the edge (bank) or the end (roll) it already leans on, else the
  // one whose axis undoes more of the tilt.
  const unsigned first = rollStep ? LocatorSoleHeel : LocatorSoleLeft;
  const unsigned second = rollStep ? LocatorSoleToes : LocatorSoleRight;
  const int column = rollStep ? 0 : 2;
  CObject3D* firstLocator = GetLocator(first);
  CObject3D* secondLocator = GetLocator(second);
  if (!firstLocator || !secondLocator) return;
  const Vec3f a1 = AxisOf(firstLocator->GetPartiallyMixedCTT(stack, t).matrix, column);
  const Vec3f a2 = AxisOf(secondLocator->GetPartiallyMixedCTT(stack, t).matrix, column);
  const float current = rollStep ? roll : bank;
  Vec3f axis;
  if (Inside(current))
    axis = -glm::dot(a1, n) >= glm::dot(a2, n) ? a1 : a2;
  else
    axis = current < 0.f ? a1 : a2;

  float theta = ReverseFootSole::MinimizeHorizontal(p, axis);
  // The level found upside down: the other half turn.
  if ((p * glm::angleAxis(theta, axis) * Vec3f(0.f, 1.f, 0.f)).y < 0.f) theta += kPi;
  theta = ReverseFootSole::Mod360(theta * 57.295776f) * kPi / 180.f;

  float deltaRoll = 0.f, deltaBank = 0.f;
  if (!rollStep) {
    const float bankMax = GetAngleLimits().bank;
    deltaBank = std::min(std::max(theta, -bankMax - bank), bankMax - bank);
  } else {
    const AngleLimits limits = GetAngleLimits();
    const float backMax = limits.rollBack;
    const float fullMax = limits.rollFull;
    deltaRoll = std::min(std::max(theta, -backMax - roll), fullMax - roll);
    // The ball joint takes the ball rotation of the new roll.
    float ballAngle = 0.f;
    if (roll + deltaRoll > 0.f) {
      float tipAngle = 0.f;
      SolveRoll(roll + deltaRoll, ballAngle, tipAngle);
    }
    CObject3D* ball = GetBallJoint();
    auto* ballTrack = ball ? dynamic_cast<CAnimTrackMRS*>(ball->GetTrack(stack)) : nullptr;
    if (ballTrack && ballTrack->GetKeyMRS(key)) {
      const CMRSKey rig = ball->GetUsefulLTK();
      CMRSKey turned = rig;
      Vec3f rollAxis(GetRollAxisPlant());
      rollAxis = glm::length(rollAxis) > 0.f ? glm::normalize(rollAxis) : Vec3f(1.f, 0.f, 0.f);
      turned.rotation = rig.rotation * glm::angleAxis(-ballAngle, rollAxis);
      KeyElementsAccessor keys(ballTrack, CAnimTrackBase::__KeyList);
      keys.MarkElement(key);
      CMRSKey value = ballTrack->GetKeyMRS(key)->GetMRS();
      CMRSKey::ComputeKey(value, turned, rig, ballTrack->GetChannelMask());
      keys.MarkElement(key);
      ballTrack->GetKeyMRS(key)->SetMRS(value);
    }
  }

  // The controller is put back on the leg at once, through the record the new angles give.
  track->KeyUpdateRequests(track->GetKeyCount())[key] = 0x240;
  {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(key);
    CKeyReverseFoot* k = track->GetKeyReverseFoot(key);
    k->RollAngle = roll + deltaRoll;
    k->BankAngle = bank + deltaBank;
  }
  UpdateMRSKeyValue(track);
}
