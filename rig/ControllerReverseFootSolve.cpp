// Keeping a reverse foot's angles and its leg in step: the angle model that turns the shoe locators
// about their pivots, the leg solved to the shoe, the controller and the roll taken back from the
// leg, and the update pass that decides, key by key, which of them run.
#include "rig/ControllerReverseFoot.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

constexpr float kDegToRad = 0.017453292f;
// The quaternion constructor takes w first, here and in the functions below.
const Quatf kIdentityRotation(1.f, 0.f, 0.f, 0.f);

// Null for a missing object, layer or track and for a track of another kind, so callers need a
// single test.
CAnimTrackMRS* MRSTrackOf(const CObject3D* object, const CAnimStack* stack) {
  return object && stack ? dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack)) : nullptr;
}

// The key a layer's keys of `object` are relative to.
CMRSKey StackBaseKey(const CObject3D& object, const CAnimStack* stack) {
  return object.GetUsefulLTKFromStack(object.DeduceBindOrRefPoseFromStack(stack));
}

bool IsFinite(const CMRSKey& key) {
  const float values[] = {key.translationX, key.translationY, key.translationZ, key.rotation.x,
                          key.rotation.y,   key.rotation.z,   key.rotation.w,   key.scaleX,
                          key.scaleY,       key.scaleZ};
  return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
}

bool IsFinite(const Mat4f& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// Writes `value` into key `keyIndex` of `track`, marked in the running action's undo step.
void WriteKey(CAnimTrackMRS* track, unsigned keyIndex, const CMRSKey& value) {
  assert(IsFinite(value) && "a written foot or leg key is finite");
  // Where NDEBUG removes the assert, this test still keeps a non-finite value out: the key stays
  // as it was.
  if (!IsFinite(value)) return;
  KeyElementsAccessor accessor(track, CAnimTrackBase::__KeyList);
  accessor.MarkElement(keyIndex);
  if (CKeyMRS* key = track->GetKeyMRS(keyIndex)) key->SetMRS(value);
}

CMRSKey KeyOf(const IKBaseRefInfo& record) {
  return CMRSKey(Vec3f(record.Translation), record.Rotation, record.Scale);
}

Mat4f MatrixOf(const IKBaseRefInfo& record) {
  return KeyOf(record).Compose();
}

Mat4f RotationMatrix(const Quatf& q) {
  return glm::mat4_cast(q);
}

// The rotation by `angle` about the unit axis `axis`.
Quatf AxisAngle(const Vec3f& axis, float angle) {
  const float half = 0.5f * angle;
  const float s = std::sin(half);
  return Quatf(std::cos(half), axis.x * s, axis.y * s, axis.z * s);
}

// The shortest-arc rotation from direction u to direction v; the identity when either has no
// length or the quaternion has none (opposite directions).
Quatf ShortestArc(const Vec3f& u, const Vec3f& v) {
  const float lu = glm::length(u);
  const float lv = glm::length(v);
  if (!(lu > 0.f) || !(lv > 0.f) || !std::isfinite(lu) || !std::isfinite(lv)) return kIdentityRotation;
  const Vec3f a = u / lu;
  const Vec3f b = v / lv;
  const Vec3f c = glm::cross(a, b);
  // The cross product and 1 + dot together point along the half-angle quaternion, so normalising
  // is all that remains. For u = z and v = x this is (0, 1, 0, 1), which becomes w = y = 0.707, a
  // quarter turn about y.
  const Vec4f q(c, 1.f + glm::dot(a, b));
  const float length = glm::length(q);
  if (!(length > 0.f)) return kIdentityRotation;
  return Quatf(q.w / length, q.x / length, q.y / length, q.z / length);
}

// The rotation of a matrix whose columns may carry a scale.
Quatf RotationOf(const Mat4f& m) {
  return CMRSKey::Decompose(m).rotation;
}

// The matrix with its columns divided by `scale` (the scale of a Transform taken out).
Mat4f WithoutScale(const Mat4f& m, const Vec3f& scale) {
  Mat4f out = m;
  // A zero scale leaves its column alone instead of dividing by it. The translation column is not
  // touched.
  for (int c = 0; c < 3; ++c)
    if (scale[c] != 0.f) out[c] /= scale[c];
  return out;
}

Vec3f TranslationOf(const Mat4f& m) {
  const float w = m[3][3];
  return w != 0.f ? Vec3f(m[3]) / w : Vec3f(m[3]);
}

Mat4f TranslationMatrix(const Vec3f& v) {
  Mat4f m(1.f);
  m[3] = Vec4f(v, 1.f);
  return m;
}

// `controller`'s reverse-foot track in `stack` targeting it, or null.
CAnimTrackReverseFoot_VK* FootTrack(const CControllerReverseFoot& controller, const CAnimStack* stack) {
  auto* track = stack ? dynamic_cast<CAnimTrackReverseFoot_VK*>(controller.GetTrack(stack)) : nullptr;
  return track && track->GetTarget() == &controller ? track : nullptr;
}

}  // namespace

// ---- Angle model ----

CControllerReverseFoot::AngleLimits CControllerReverseFoot::GetAngleLimits() const {
  // The scene holds its limits in degrees, as do the fallbacks used without a scene; the result is
  // in radians.
  const CScene* scene = scenedocument::SceneOf(this);
  const auto limit = [&](const CMemberStructAtom<float>& member, float fallback) {
    return (scene ? member.Value(scene) : fallback) * kDegToRad;
  };
  // The struct is filled by position, so the order here must follow its fields.
  return {limit(CScene::__BankAngleMax, 60.f),     limit(CScene::__TwistAngleMax, 60.f),
          limit(CScene::__RollAngleBackMax, 60.f), limit(CScene::__RollAnglePreMax, 60.f),
          limit(CScene::__RollAngleToesMax, 75.f), limit(CScene::__RollAngleFullMax, 85.f)};
}

// Splits a forward roll into a turn at the ball and one at the toe tip, in three phases. With
// limits of 60 and 75 degrees, a roll of 40 turns just the ball by 40, a roll of 80 turns just the
// tip by 80, and anything between blends the two.
void CControllerReverseFoot::SolveRoll(float roll, float& ballAngle, float& tipAngle) const {
  const AngleLimits limits = GetAngleLimits();
  const float pre = limits.rollPre;
  const float toes = limits.rollToes;
  ballAngle = 0.f;
  tipAngle = 0.f;
  if (roll < pre) {
    ballAngle = roll;
    return;
  }
  if (!(roll < toes)) {
    tipAngle = roll;
    return;
  }
  // The blend phase: the toe tip rises while the ball returns, so that the ankle keeps following
  // the arc it had at the pre limit.
  const CObject3D* plant = GetLocator(5);
  const CObject3D* ankle = GetLocator(6);
  float l = 0.f;
  float p = 0.f;
  // The ball marker's local matrix is relative to the toe tip, so l is the distance from ball to
  // ankle and p the one from toe tip to ball. If a marker is missing, both stay 0, arc returns 0
  // and the tip angle is simply toes * f.
  if (plant && ankle) {
    const Mat4f m5 = plant->GetUsefulLTK().Compose();
    const Mat4f m6 = ankle->GetUsefulLTK().Compose();
    l = glm::length(m5 * m6[3] - m5[3]);
    p = glm::length(Vec4f(0.f, 0.f, 0.f, 1.f) - m5[3]);
  }
  // The angle at the toe tip between the ball and the ankle once the ball has turned by x: with
  // the ball at distance p, the ankle stands l * cos(x) further along and l * sin(x) to the side.
  const auto arc = [&](float x) {
    const float numerator = l * std::sin(x);
    const float denominator = l * std::cos(x) + p;
    // Markers on top of each other leave no arc: 0 rather than an undefined quotient.
    if (denominator == 0.f) return numerator == 0.f ? 0.f : std::atan2(numerator, denominator);
    return std::atan(numerator / denominator);
  };
  // Both early returns have been passed, so pre <= roll < toes holds and the divisor is positive.
  const float f = (roll - pre) / (toes - pre);
  ballAngle = (1.f - f) * pre;
  // At f = 0 this is 0 and at f = 1 it is toes, so both ends join the outer phases without a jump.
  // With l = p, arc(x) is x / 2: a roll of 67.5 between 60 and 75 gives f = 0.5, ball 30 and tip
  // 30 - 15 + 22.5 = 37.5 degrees.
  tipAngle = arc(pre) - arc(ballAngle) + (toes - arc(pre)) * f;
}

// Builds the seven locators' local keys for the given angles and writes nothing to the scene: each
// starts from its GetUsefulLTK key and is then turned where the angles ask for it.
void CControllerReverseFoot::AnglesToControllerChain(std::vector<CMRSKey>& out, float roll, float twist,
                                                     float bank) const {
  const AngleLimits limits = GetAngleLimits();
  // Clamping acts on the local copies, so the foot stops at its limits while the key that supplied
  // the angles keeps its larger values. With the fallback limits, a roll of 100 degrees acts as 85
  // and one of -100 as -60.
  bank = std::min(std::max(bank, -limits.bank), limits.bank);
  twist = std::min(std::max(twist, -limits.twist), limits.twist);
  roll = std::min(std::max(roll, -limits.rollBack), limits.rollFull);

  out.assign(7, CMRSKey());
  for (unsigned i = 0; i < 7; ++i)
    if (const CObject3D* locator = GetLocator(i)) out[i] = locator->GetUsefulLTK();
  // Each turn is about the locator's own axis: the rotation multiplies on the right.
  const auto turn = [&](unsigned index, const Vec3f& axis, float angle) {
    out[index].rotation = out[index].rotation * AxisAngle(axis, angle);
  };
  // Each sign of bank has a pivot of its own, so the foot tilts over one edge and the other
  // locator keeps its base key.
  if (bank > 0.f) turn(2, Vec3f(0.f, 0.f, 1.f), bank);
  if (bank < 0.f) turn(1, Vec3f(0.f, 0.f, 1.f), bank);
  turn(3, Vec3f(0.f, 1.f, 0.f), twist);
  if (roll > 0.f) {
    float ball = 0.f;
    float tip = 0.f;
    SolveRoll(roll, ball, tip);
    const Vec3f axis(GetRollAxisPlant());
    const float length = glm::length(axis);
    // A roll axis of no length turns nothing rather than giving an undefined rotation.
    if (length > 0.f) turn(5, axis / length, ball);
    // This comes after the twist on the same locator. As turns multiply on the right, the tip
    // rises about the x axis already twisted; swapping the two would change the result.
    turn(3, Vec3f(1.f, 0.f, 0.f), tip);
  } else if (roll < 0.f) {
    // The roll is passed on still negative, so a backward roll turns locator 0 the opposite way to
    // a tip roll.
    turn(0, Vec3f(1.f, 0.f, 0.f), roll);
  }
}

// Takes out of q the part that turns about axis and returns the rest. A zero axis returns q
// unchanged.
Quatf CControllerReverseFoot::MinimizeQuat(const Quatf& q, const Vec3f& axis) {
  const float axisLength = glm::length(axis);
  if (!(axisLength > 0.f)) return q;
  const Vec3f a = axis / axisLength;
  const float d = glm::dot(a, Vec3f(q.x, q.y, q.z));
  const float norm = d * d + q.w * q.w;
  // A half turn about an axis perpendicular to `axis` has no twist to remove.
  if (!(norm > 1e-12f)) return q;
  // c and s are the cosine and sine of half the twist, both without sign, so the direction of the
  // twist is lost here. That is why both candidates are built below.
  const float c = std::sqrt(q.w * q.w / norm);
  // The max keeps rounding that lifts c just above 1 from giving the root of a negative number.
  const float s = std::sqrt(std::max(0.f, 1.f - c * c));
  const Quatf plus(-c, s * a.x, s * a.y, s * a.z);
  const Quatf minus(-c, -s * a.x, -s * a.y, -s * a.z);
  const Quatf withPlus = q * plus;
  const Quatf withMinus = q * minus;
  // The larger |w| means the smaller remaining turn, hence the candidate that cancelled the twist
  // instead of doubling it. A pure quarter turn about the axis gives w = -1 with plus and 0 with
  // minus, so plus wins; -1 is still the identity rotation.
  return std::fabs(withPlus.w) < std::fabs(withMinus.w) ? withMinus : withPlus;
}

// ---- Shoe from the angles ----

void CControllerReverseFoot::AnglesToShoe(CAnimStack* stack, unsigned k, bool keepControllerRecord) {
  // Turns the key's angles into locator keys, applies a pending pole-angle change to the
  // controller, and records where the controller stands relative to the ball joint. LegToShoe
  // reads that record, so the two must run in this order.
  CAnimTrackReverseFoot_VK* track = FootTrack(*this, stack);
  if (!track || !track->GetKeyReverseFoot(k) || k >= stack->GetTimeArraySize()) return;
  const int t = stack->Time(k);
  std::vector<CMRSKey> chainKeys;
  {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(k);
    const CKeyReverseFoot* key = track->GetKeyReverseFoot(k);
    AnglesToControllerChain(chainKeys, key->RollAngle, key->TwistAngle, key->BankAngle);
  }

  for (unsigned i = 0; i < 7; ++i) {
    CObject3D* locator = GetLocator(i);
    CAnimTrackMRS* locatorTrack = MRSTrackOf(locator, stack);
    const CKeyMRS* locatorKey = locatorTrack ? locatorTrack->GetKeyMRS(k) : nullptr;
    if (!locatorKey) continue;
    // The value starts from the present key because ComputeKey is given the track's own channel
    // mask here, unlike for the leg, where all channels are written.
    CMRSKey value = locatorKey->GetMRS();
    CMRSKey::ComputeKey(value, chainKeys[i], StackBaseKey(*locator, stack), locatorTrack->GetChannelMask());
    WriteKey(locatorTrack, k, value);
  }

  CKeyReverseFoot* key = track->GetKeyReverseFoot(k);
  if (key->Flags & CKeyIK::FlagKeepEndRotation) {
    // The Spinner turned the pole angle: the controller swings by the change about the line from the
    // hip through the ankle, pivoting on the ankle.
    const float delta = key->PoleAngle - key->LocalDrivingRefPoleAngle;
    CObject3D* hip = GetJointsString().GetCount() ? GetJointsString().GetAt(0) : nullptr;
    // The chain ends with the ankle and then the ball, so the ankle is the last but one.
    CObject3D* ankle = GetJointsString().GetCount() >= 2
                           ? GetJointsString().GetAt(GetJointsString().GetCount() - 2)
                           : nullptr;
    if (hip && ankle) {
      const Vec3f a = TranslationOf(ankle->GetPartiallyMixedCTT(stack, t).matrix);
      const Vec3f h = TranslationOf(hip->GetPartiallyMixedCTT(stack, t).matrix);
      const Vec3f line = a - h;
      const float length = glm::length(line);
      // When hip and ankle coincide there is no line to swing about; the swing is skipped, yet the
      // flag is still cleared below.
      if (length > 0.f && std::isfinite(length)) {
        // Shift the ankle to the origin, turn, shift back: the ankle, and the whole line with it,
        // stays in place.
        const Mat4f swing =
            TranslationMatrix(a) * RotationMatrix(AxisAngle(line / length, delta)) * TranslationMatrix(-a);
        const Mat4f space = GetPartiallyMixedTargetSpaceCTM(stack, t);
        const CMRSKey base = StackBaseKey(*this, stack);
        CMRSKey local;
        // The stored key is relative to the layer's base, so it is composed with the base to get
        // the full local key before the swing.
        local.Compose(base, key->CKeyMRS::GetMRS());
        // The swing is a global motion, so the local matrix is taken out to global space, swung
        // and brought back.
        const Mat4f moved = glm::inverse(space) * swing * space * local.Compose();
        CMRSKey value;
        CMRSKey::ComputeKey(value, CMRSKey::Decompose(moved), base, TrackTypeMRS::AllTracksMRS);
        WriteKey(track, k, value);
      }
    }
  }
  {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(k);
    key = track->GetKeyReverseFoot(k);
    // Clearing the flag and moving the reference angle up to the current one makes the swing
    // happen once: a second run would find no flag and a difference of 0.
    key->Flags &= ~uint32_t(CKeyIK::FlagKeepEndRotation);
    key->LocalDrivingRefPoleAngle = key->PoleAngle;
  }
  // The caller can keep the previous controller record; the locator keys are written by then.
  if (keepControllerRecord) return;

  // The controller relative to the ball joint when the ankle marker sits on the ankle joint.
  const size_t n = GetJointsString().GetCount();
  CObject3D* ankle = n >= 2 ? GetJointsString().GetAt(n - 2) : nullptr;
  CObject3D* ball = n >= 1 ? GetJointsString().GetAt(n - 1) : nullptr;
  if (!ankle || !ball) return;
  Mat4f ankleMarker(1.f);
  // The product of the seven local keys is the ankle marker in controller space. The controller's
  // own key is not part of it.
  for (const CMRSKey& chainKey : chainKeys) ankleMarker = ankleMarker * chainKey.Compose();
  const Mat4f ankleMatrix = ankle->GetPartiallyMixedCTT(stack, t).matrix;
  const Mat4f ballMatrix = ball->GetPartiallyMixedCTT(stack, t).matrix;
  // LegToShoe multiplies the ball by this offset. The ball then cancels out and leaves ankle *
  // inverse(marker), the controller placement that puts the ankle marker exactly on the ankle.
  const Mat4f offset = glm::inverse(ankleMarker * glm::inverse(ankleMatrix) * ballMatrix);
  // A collapsed matrix has no finite inverse; the previous record then stays.
  if (!IsFinite(offset)) return;
  KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
  keys.MarkElement(k);
  key = track->GetKeyReverseFoot(k);
  // The array holds one record per joint and one more, at index n, for the controller.
  if (key->RefArray.size() < n + 1) key->SetRefArrayDefaultValues();
  key->RefArray[n] = IKBaseRefInfo::FromKey(CMRSKey::Decompose(offset));
}

// ---- Controller and roll from the leg ----

void CControllerReverseFoot::LegToShoe(CAnimStack* stack, unsigned k) {
  // Makes the current leg the new reference of the key, then moves the controller so that it keeps
  // its recorded offset from the ball joint. The leg's keys are not changed.
  CAnimTrackReverseFoot_VK* track = FootTrack(*this, stack);
  const size_t n = GetJointsString().GetCount();
  CObject3D* ball = n ? GetJointsString().GetAt(n - 1) : nullptr;
  if (!track || !ball || !track->GetKeyReverseFoot(k) || k >= stack->GetTimeArraySize()) return;
  const int t = stack->Time(k);
  IKBaseRefInfo offset;
  {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(k);
    CKeyReverseFoot* key = track->GetKeyReverseFoot(k);
    // Solve turns the knee plane by PoleAngle - RefPoleAngle. The joints recorded below already
    // include the present pole angle, so the difference must start again from 0.
    key->RefPoleAngle = key->PoleAngle;
    if (key->RefArray.size() < n + 1) key->SetRefArrayDefaultValues();
    for (size_t i = 0; i < n; ++i)
      if (CObject3D* joint = GetJointsString().GetAt(i))
        key->RefArray[i] = IKBaseRefInfo::FromKey(joint->GetPartiallyMixedLTK(stack, t));
    offset = key->RefArray[n];
  }
  const Mat4f ballMatrix = ball->GetPartiallyMixedCTT(stack, t).matrix;
  // Ball times offset is the controller in global space; the inverse of its target space makes it
  // local for ComputeKey.
  const Mat4f local = glm::inverse(GetPartiallyMixedTargetSpaceCTM(stack, t)) * ballMatrix * MatrixOf(offset);
  CMRSKey value;
  CMRSKey::ComputeKey(value, local, StackBaseKey(*this, stack), TrackTypeMRS::AllTracksMRS);
  WriteKey(track, k, value);
}

// Reads the roll back from the ball joint's key, the reverse of SolveRoll. The ball angle alone is
// ambiguous, since the ball first bends and later straightens again, so the old roll decides which
// phase is meant.
void CControllerReverseFoot::LegToAngles(CAnimStack* stack, unsigned k) {
  CAnimTrackReverseFoot_VK* track = FootTrack(*this, stack);
  const size_t n = GetJointsString().GetCount();
  CObject3D* ball = n ? GetJointsString().GetAt(n - 1) : nullptr;
  CAnimTrackMRS* ballTrack = MRSTrackOf(ball, stack);
  const CKeyMRS* ballKey = ballTrack ? ballTrack->GetKeyMRS(k) : nullptr;
  if (!track || !ballKey || !track->GetKeyReverseFoot(k)) return;
  const AngleLimits limits = GetAngleLimits();

  KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
  keys.MarkElement(k);
  CKeyReverseFoot* key = track->GetKeyReverseFoot(k);
  const float old = key->RollAngle;
  const Quatf q = ballKey->GetMRS().rotation;
  Vec3f axis(GetRollAxisPlant());
  const float axisLength = glm::length(axis);
  if (!(axisLength > 0.f)) return;
  axis /= axisLength;
  const float e = glm::dot(axis, Vec3f(q.x, q.y, q.z));
  const float norm = std::sqrt(e * e + q.w * q.w);
  // A half turn about an axis perpendicular to the roll axis has no defined roll: the key keeps
  // its roll.
  if (!(norm > 1e-6f)) return;
  // Only a ball turned the negative way about the roll axis rolls the foot forward.
  const float theta = e * q.w <= 0.f ? 2.f * std::acos(std::min(1.f, std::fabs(q.w) / norm)) : 0.f;
  float roll = old;
  if (theta <= -1e-5f || theta >= 1e-5f) {
    // With limits of 60 and 75 degrees and a ball angle of 30, an old roll up to 60 gives 30,
    // while a larger one gives 15 * (1 - 0.5) + 60 = 67.5, the roll at which SolveRoll turns the
    // ball by 30.
    const float r = std::min(theta, limits.rollPre);
    roll = old > limits.rollPre
               ? (limits.rollToes - limits.rollPre) * (1.f - r / limits.rollPre) + limits.rollPre
               : r;
  } else {
    // A straight ball fits both ends of the roll. Past the pre limit it means the full roll;
    // otherwise an old backward roll is kept within its limit, since that happens at the heel, and
    // an old forward roll drops to 0.
    roll = old > limits.rollPre ? limits.rollFull : std::min(0.f, std::max(-limits.rollBack, old));
  }
  assert(std::isfinite(roll));
  if (std::isfinite(roll)) key->RollAngle = roll;
}

// ---- Leg from the shoe ----

void CControllerReverseFoot::ShoeToLeg(CAnimStack* stack, unsigned k) {
  // Solves the leg to the shoe's markers, writes the joint keys and then records the controller's
  // offset from the ball as it came out.
  CAnimTrackReverseFoot_VK* track = FootTrack(*this, stack);
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  const size_t n = chain.GetCount();
  if (!track || n < 2 || !track->GetKeyReverseFoot(k) || k >= stack->GetTimeArraySize()) return;
  CObject3D* ankleLocator = GetLocator(6);
  CObject3D* plantLocator = GetLocator(5);
  CObject3D* tipLocator = GetLocator(4);
  if (!ankleLocator || !plantLocator || !tipLocator) return;
  track->HandlePOANImportIfNeeded();
  const int t = stack->Time(k);

  // Stays the default transform when the chain root has no 3D parent.
  Transform rootParent;
  if (CObject3D* root = GetChainRootObject())
    if (auto* parent = dynamic_cast<CObject3D*>(root->GetParent()))
      rootParent = parent->GetPartiallyMixedCTT(stack, t);
  const Mat4f ankleMarker = ankleLocator->GetPartiallyMixedCTT(stack, t).matrix;
  const Mat4f plantMarker = plantLocator->GetPartiallyMixedCTT(stack, t).matrix;
  const Mat4f tipMarker = tipLocator->GetPartiallyMixedCTT(stack, t).matrix;

  std::vector<Mat4f> matrices;
  {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(k);
    CKeyReverseFoot* key = track->GetKeyReverseFoot(k);
    // Solve gives no matrices for a record array shorter than the chain, so the array is filled
    // with defaults first.
    if (key->RefArray.size() < n + 1) key->SetRefArrayDefaultValues();
    Solve(matrices, *key, rootParent, ankleMarker, plantMarker, tipMarker);
  }

  // Solve leaves the vector empty when it cannot work, for example with fewer than three joints,
  // and then no joint key is written.
  for (size_t i = 0; i < n && i < matrices.size(); ++i) {
    CObject3D* joint = chain.GetAt(i);
    CAnimTrackMRS* jointTrack = MRSTrackOf(joint, stack);
    if (!jointTrack || !jointTrack->GetKeyMRS(k)) continue;
    // All nine channels, whatever the track's channel mask: the leg is placed whole.
    CMRSKey value;
    CMRSKey::ComputeKey(value, matrices[i], StackBaseKey(*joint, stack), TrackTypeMRS::AllTracksMRS);
    WriteKey(jointTrack, k, value);
  }

  // The controller relative to the ball joint as the leg was solved.
  const Mat4f ballMatrix =
      chain.GetAt(n - 1) ? chain.GetAt(n - 1)->GetPartiallyMixedCTT(stack, t).matrix : Mat4f(1.f);
  // The ball is read after the joint keys were written, so the offset holds the gap that remains
  // when the leg cannot reach its marker. It goes into the record that AnglesToShoe fills from an
  // ideal fit, replacing that value.
  const Mat4f offset = glm::inverse(ballMatrix) * GetPartiallyMixedCTT(stack, t).matrix;
  if (!IsFinite(offset)) return;
  KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
  keys.MarkElement(k);
  CKeyReverseFoot* key = track->GetKeyReverseFoot(k);
  if (key->RefArray.size() < n + 1) key->SetRefArrayDefaultValues();
  key->RefArray[n] = IKBaseRefInfo::FromKey(CMRSKey::Decompose(offset));
}

// Gives one local matrix per chain joint, in chain order, or none if the chain or its records are
// too short. FABRIK places the joints down to the ankle; ankle and ball are then aimed in turn,
// each building on the one above it.
void CControllerReverseFoot::Solve(std::vector<Mat4f>& out, const CKeyReverseFoot& key,
                                   const Transform& rootParent, const Mat4f& ankleMarker,
                                   const Mat4f& plantMarker, const Mat4f& tipMarker) {
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  const size_t n = chain.GetCount();
  out.clear();
  if (n < 3 || key.RefArray.size() < n) return;
  for (size_t i = 0; i < n; ++i)
    if (!chain.GetAt(i)) return;
  // The joints are counted from the end, so extra joints above the knee are allowed: a chain of
  // four has its knee at 1, ankle at 2 and ball at 3.
  const size_t kneeIndex = n - 3;
  const size_t ankleIndex = n - 2;
  const size_t ballIndex = n - 1;
  CObject3D* ankle = chain.GetAt(ankleIndex);
  CObject3D* ball = chain.GetAt(ballIndex);

  // FABRIK from the hip to the ankle toward the ankle marker.
  std::vector<IKBaseRefInfo> refs(key.RefArray.begin(),
                                  key.RefArray.begin() + static_cast<long>(ankleIndex + 1));
  AlignedArrayPriming(refs, nullptr);
  std::vector<bool> inheritsScale;
  for (size_t i = 0; i <= ankleIndex; ++i)
    inheritsScale.push_back((chain.GetAt(i)->GetFlags() &
                             (CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo)) == 0);
  std::vector<CMRSKey> keys;
  Quatf endRotation = kIdentityRotation;
  FabrikSolve(CMRSKey::Decompose(rootParent.matrix), refs, key.PoleAngle - key.RefPoleAngle,
              CMRSKey::Decompose(ankleMarker), keys, endRotation, 0, kIdentityRotation, inheritsScale, -1);
  // Ensures one key per joint even if the solver gives back fewer, as the indexing below relies on
  // it.
  if (keys.size() < ankleIndex + 1) keys.resize(ankleIndex + 1);
  for (size_t i = 0; i <= ankleIndex; ++i) out.push_back(keys[i].Compose());

  Transform g = rootParent;
  // Walks down from the root's parent and stops before the knee, so g ends as the transform of the
  // knee's parent.
  for (size_t i = 0; i < kneeIndex; ++i) {
    Transform next;
    chain.GetAt(i)->ComputeGTTfromGTTs_LTK(next, g, keys[i]);
    g = next;
  }
  Transform knee;
  chain.GetAt(kneeIndex)->ComputeGTTfromGTTs_LTK(knee, g, keys[kneeIndex]);
  Transform ankleGlobal;
  ankle->ComputeGTTfromGTTs_LTK(ankleGlobal, knee, keys[ankleIndex]);

  // The ankle turned so that the ball lies toward the plant marker.
  const Mat4f ma = ankleGlobal.matrix;
  // Without the scale, the marker's direction in ankle space is not distorted and can be compared
  // with the ball's own offset.
  const Mat4f ankleFrame = WithoutScale(ma, ankleGlobal.scale);
  const Vec3f b1 = ball->GetUsefulLTK().GetTranslation();
  const Vec3f b2 = Vec3f(glm::inverse(ankleFrame) * plantMarker[3]);
  // The turn multiplies on the right, in the ankle's own frame, so the ankle stays where FABRIK
  // put it.
  const Transform ankleAimed(ma * RotationMatrix(ShortestArc(b1, b2)), ankleGlobal.scale);
  CMRSKey ankleLocal;
  ankle->ComputeLTKfromGTTs_GTT(ankleLocal, knee, ankleAimed);
  // Replaces the ankle matrix pushed above rather than adding one, which keeps the output in step
  // with the chain.
  out[ankleIndex] = ankleLocal.Compose();

  // The ball turned so that the toes point at the toe-tip marker.
  Transform ballGlobal;
  ball->ComputeGTTfromGTTs_LTK(ballGlobal, ankleAimed, KeyOf(key.RefArray[ballIndex]));
  const Mat4f mb = ballGlobal.matrix;
  const Mat4f ballFrame = WithoutScale(mb, ballGlobal.scale);
  const CObject3D* plant = GetLocator(5);
  // The ball marker hangs under the toe tip, so the inverse of its local matrix gives the tip as
  // seen from the ball. Without the marker the direction is zero and ShortestArc returns the
  // identity.
  const Vec3f u1 = plant ? Vec3f(glm::inverse(plant->GetUsefulLTK().Compose())[3]) : Vec3f(0.f);
  const Vec3f u2 = Vec3f(glm::inverse(ballFrame) * tipMarker[3]);
  const Mat4f ballTurned = mb * RotationMatrix(ShortestArc(u1, u2));
  const Transform ballAimed(ballTurned, ballGlobal.scale);
  CMRSKey ballLocalKey;
  ball->ComputeLTKfromGTTs_GTT(ballLocalKey, ankleAimed, ballAimed);
  const Mat4f ballLocal = ballLocalKey.Compose();

  // No twist of the ball about the toe direction relative to its rig pose.
  const Mat4f rig = ball->GetUsefulLTK().Compose();
  // Written as rig * d, the ball's local matrix shows in d how far it departs from the rig pose;
  // that departure is what gets untwisted.
  const Mat4f d = glm::inverse(rig) * ballLocal;
  const Vec3f toward = Vec3f(glm::inverse(ballTurned) * tipMarker[3]);
  Mat4f result = ballLocal;
  const float towardLength = glm::length(toward);
  if (towardLength > 0.f && std::isfinite(towardLength)) {
    const Quatf q = RotationOf(d);
    // This is the turn that takes q to its twist-free form. It is about the toe direction itself,
    // so appending it leaves the toes aimed at the marker.
    const Quatf untwist = glm::inverse(q) * MinimizeQuat(q, toward / towardLength);
    result = rig * d * RotationMatrix(untwist);
  }
  out.push_back(result);
}

// ---- The update pass ----

void CControllerReverseFoot::SubUpdate(CAnimTrackMRS* mrsTrack, bool fromResolve) {
  // Decides per key which conversions run from what changed and what was requested, runs them in
  // dependency order, then refreshes the render keys. Both early exits come before the guard is
  // set, so none leaves it on.
  auto* track = dynamic_cast<CAnimTrackReverseFoot_VK*>(mrsTrack);
  if (!track || track->GetUpdateGuard() == UpdateGuardRunning) return;
  CAnimStack* stack = track->GetAnimStack();
  if (!stack) return;
  // A nested call for the same track returns at once until the guard is reset at the end.
  track->SetUpdateGuard(UpdateGuardRunning);
  const uint32_t pending = track->GetUpdateRequests();

  std::vector<unsigned> dirty;
  WhoIsDirty(dirty, stack);
  const std::vector<uint32_t> keyRequests = track->KeyUpdateRequests(track->GetKeyCount());

  std::vector<unsigned> actions(dirty.size(), 0u);
  for (uint32_t i = 0; i < dirty.size(); ++i) {
    // Requests on the whole track are added to those of each single key; a key beyond the request
    // list has none of its own.
    const uint32_t requests = (i < keyRequests.size() ? keyRequests[i] : 0u) | pending;
    const CKeyReverseFoot* key = track->GetKeyReverseFoot(i);
    const bool locked = key && key->IsLocked();
    const unsigned any = requests | dirty[i];
    const bool legMoved = (any & (DirtyChain | DirtyRootSpace)) != 0;
    if ((requests & RequestAnglesToShoe) || (dirty[i] & DirtyController)) actions[i] |= ActionAnglesToShoe;
    if (requests & RequestLegToAngles) actions[i] |= ActionLegToAngles;
    // For a leg that moved, the lock decides which side gives way: unlocked, the shoe follows the
    // leg here; locked, the leg is solved back to the shoe below. A pasted pose or a resolve
    // blocks the shoe from following, even on request.
    if (!(requests & RequestPastedPose) && !fromResolve &&
        ((requests & RequestLegToShoe) || (!locked && legMoved)))
      actions[i] |= ActionLegToShoe;
    if ((dirty[i] & DirtyController) || (locked && legMoved)) actions[i] |= ActionShoeToLeg;
  }

  CleanZeroScale(track, actions);

  // Every key's angles, shoe and controller first, then the legs.
  for (uint32_t i = 0; i < actions.size(); ++i) {
    // The order matters within a key: LegToAngles sets the roll that AnglesToShoe reads, and
    // AnglesToShoe records the offset that LegToShoe uses.
    if (actions[i] & ActionLegToAngles) LegToAngles(stack, i);
    if (actions[i] & ActionAnglesToShoe) AnglesToShoe(stack, i, false);
    if (actions[i] & ActionLegToShoe) LegToShoe(stack, i);
  }
  for (uint32_t i = 0; i < actions.size(); ++i)
    if (actions[i] & ActionShoeToLeg) ShoeToLeg(stack, i);

  UpdateRenderKeys(track, actions);

  if (fromResolve) {
    // The leg keys just solved were not written by the user.
    ForgetChainKeysWritten(stack);
  } else {
    // Requests are dropped just in a normal pass; after a resolve they stay pending for the next
    // one.
    track->ClearUpdateRequests();
    track->ClearKeyUpdateRequests(track->GetKeyCount());
  }
  track->SetUpdateGuard(0);
}
