/*
 * Implements the arithmetic of key channels: tangents, Hermite segments, blends, compositions and
 * the inverses that recover one operand from a result. An adapter method finds its channel in the
 * keys through At and passes the values to a static function of its composer; the two matrix
 * mixing methods instead hand the adapter itself to the keymixing templates. The inverses return
 * the given value or the identity where no solution exists, so callers get no failure signal.
 */
#include "animation/internal/KeyAdapter.h"

#include "animation/QuatMath.h"
#include "animation/internal/KeyMixing.h"

#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kTimeEpsilon = 1e-5f;
// Below this weight an un-blend has no solution; the mixed value is returned as it is.
constexpr float kNoWeight = 1e-6f;
constexpr float kRotationEpsilon = 1e-5f;
constexpr float kFloatEpsilon = 1.1920929e-7f;
const Quatf kIdentity(1.f, 0.f, 0.f, 0.f);

// The bounds are two-sided, so a negative weight beyond them still counts as a weight.
bool NoWeight(float w) {
  return w > -kNoWeight && w < kNoWeight;
}

// Kochanek–Bartels tangent of a float channel; `out` selects the outgoing weights.
float FloatTangent(float prev, float cur, float next, float tPrev, float tCur, float tNext, float tension,
                   float continuity, float bias, bool out) {
  const float span = tNext - tPrev;
  // Neighbours at the same time leave no span to divide by, so the tangent is flat.
  if (span > -kTimeEpsilon && span < kTimeEpsilon) return 0.f;
  const float absK = std::fabs(continuity);
  // The tangent is scaled to its own side's share of the span. With times 0, 10, 40, value steps
  // of 10 and 20 and all three parameters 0, the incoming tangent is 0.25 * 30 = 7.5 and the
  // outgoing one 0.75 * 30 = 22.5.
  const float ratio = out ? (tNext - tCur) / span : (tCur - tPrev) / span;
  // As |continuity| goes to 1 the share fades to a fixed half, and uneven key spacing no longer
  // matters.
  const float f = 0.5f * absK + (1.f - absK) * ratio;
  const float oneMinusT = 1.f - tension;
  const float cPrev = out ? (1.f + continuity) : (1.f - continuity);
  const float cNext = out ? (1.f - continuity) : (1.f + continuity);
  return f *
         (oneMinusT * cPrev * (1.f + bias) * (cur - prev) + oneMinusT * cNext * (1.f - bias) * (next - cur));
}

float Length4(const Quatf& q) {
  return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// Conjugate over squared length, so q need not be a unit quaternion, but it must not be zero.
Quatf Inverse(const Quatf& q) {
  const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return Quatf(q.w, -q.x, -q.y, -q.z) * (1.f / lengthSquared);
}

}  // namespace

// Float channels.

float KeyFloatOps::TangentIn(float prev, float cur, float next, float tPrev, float tCur, float tNext,
                             float tension, float continuity, float bias) {
  return FloatTangent(prev, cur, next, tPrev, tCur, tNext, tension, continuity, bias, false);
}

float KeyFloatOps::TangentOut(float prev, float cur, float next, float tPrev, float tCur, float tNext,
                              float tension, float continuity, float bias) {
  return FloatTangent(prev, cur, next, tPrev, tCur, tNext, tension, continuity, bias, true);
}

// t runs from 0 at p0 to 1 at p1, and the tangents are value changes over the whole segment, not
// per frame.
float KeyFloatOps::Hermite(float p0, float p1, float t0, float t1, float t) {
  const float s = t * t;
  const float c = s * t;
  return (2.f * c - 3.f * s + 1.f) * p0 + (3.f * s - 2.f * c) * p1 + (c - 2.f * s + t) * t0 + (c - s) * t1;
}

// Derivative of Hermite by t, giving t0 at t = 0 and t1 at t = 1. A slope per frame needs a
// further division by the segment's length.
float KeyFloatOps::HermiteSlope(float p0, float p1, float t0, float t1, float t) {
  const float s = t * t;
  return (6.f * s - 6.f * t) * p0 + (6.f * t - 6.f * s) * p1 + (3.f * s - 4.f * t + 1.f) * t0 +
         (3.f * s - 2.f * t) * t1;
}

// `a` is the known operand and `b` the blended result. For a = 2, b = 5, w = 0.25, the layer is (5
// - 1.5) / 0.25 = 14, and with solveBase the base is (5 - 0.5) / 0.75 = 6.
float KeyFloatOps::AntiCombine(float a, float b, float w, bool solveBase) {
  if (solveBase) return NoWeight(1.f - w) ? b : (b - w * a) / (1.f - w);
  return NoWeight(w) ? b : (b - (1.f - w) * a) / w;
}

template <class T>
float KeyAddComposer<T>::Distance(T a, T b) {
  return std::fabs(a - b);
}

// Scales compose by product, so applying one f times is a power: f = 0.5 turns 4 into 2, and f = 0
// gives the neutral 1.
template <class T>
T KeyMulComposer<T>::Power(T v, float f) {
  return std::pow(v, f);
}

template <class T>
float KeyMulComposer<T>::Distance(T a, T b) {
  // Not symmetric: 2 against 1 gives 1, while 1 against 2 gives 0.5. `b` is the reference.
  return std::fabs(a / b - 1.f);
}

// The rotation.

Quatf KeyQuatComposer::TangentIn(const Quatf& prev, const Quatf& cur, const Quatf& next, float tPrev,
                                 float tCur, float tNext, float tension, float continuity, float bias) {
  // The helper takes the times between prev and cur, unlike this function's own order.
  return ComputeQuatTangentIn(prev, tPrev, tCur, tNext, cur, next, tension, continuity, bias);
}

Quatf KeyQuatComposer::TangentOut(const Quatf& prev, const Quatf& cur, const Quatf& next, float tPrev,
                                  float tCur, float tNext, float tension, float continuity, float bias) {
  return ComputeQuatTangentOut(prev, tPrev, tCur, tNext, cur, next, tension, continuity, bias);
}

Quatf KeyQuatComposer::Hermite(const Quatf& p0, const Quatf& p1, const Quatf& t0, const Quatf& t1, float t) {
  // p1 and -p1 are the same rotation; the sign on p0's side is used so that the segment takes the
  // short way round.
  return QuatHermiteInterpolate(p0, glm::dot(p0, p1) <= 0.f ? -p1 : p1, t0, t1, t);
}

Quatf KeyQuatComposer::HermiteSlope(const Quatf& p0, const Quatf& p1, const Quatf& t0, const Quatf& t1,
                                    float t) {
  const float s = t * t;
  // Repeats Hermite's sign choice for p1, including the flip at a dot product of exactly 0;
  // otherwise slope and curve could follow different arcs. The result is a component-wise
  // derivative, not a unit rotation.
  const float k1 = glm::dot(p0, p1) > 0.f ? (6.f * t - 6.f * s) : -(6.f * t - 6.f * s);
  return p0 * (6.f * s - 6.f * t) + p1 * k1 + t0 * (3.f * s - 4.f * t + 1.f) + t1 * (3.f * s - 2.f * t);
}

// Normalised linear blend: b is brought to a's side first, so the blend takes the shorter arc and
// inputs q and -q give the same rotation.
Quatf KeyQuatComposer::Combine(const Quatf& a, const Quatf& b, float w) {
  const float sign = glm::dot(a, b) > 0.f ? 1.f : -1.f;
  const Quatf sum = a * (1.f - w) + b * (sign * w);
  const float length = Length4(sum);
  // Written as a negated test so that a NaN length also ends in the identity.
  if (!(length > 0.f)) return kIdentity;
  return sum * (1.f / length);
}

Quatf KeyQuatComposer::AntiCombine(const Quatf& a, const Quatf& b, float w, bool solveBase) {
  // The blend is symmetric: the base sought under layer a is the layer sought over base a with the
  // complementary weight.
  const float wp = solveBase ? 1.f - w : w;
  if (NoWeight(wp)) return b;
  const float o = 1.f - wp;
  const float g = glm::dot(a, b);
  // With unit a, b and x, the blend means lambda * b = o * a + wp * x for some length lambda.
  // Requiring |x| = 1 gives lambda² - 2 * o * g * lambda + o² - wp² = 0, and this is a quarter of
  // its discriminant. It is negative when the weight is too small to pull a as far as b: at wp =
  // 0.25, |g| must be at least about 0.943.
  const float discriminant = o * o * g * g - 1.f + 2.f * wp;
  if (discriminant < 0.f) return kIdentity;
  const float root = std::sqrt(discriminant);
  for (const float lambda : {o * g + root, o * g - root}) {
    Quatf x = (b * lambda - a * o) * (1.f / wp);
    const float length = Length4(x);
    x = length > 0.f ? x * (1.f / length) : kIdentity;
    // A root can solve the equation yet fail the real blend, because Combine may flip x. At wp =
    // 0.5 the roots are g and 0; the 0 root gives x = -a, which blends back to a. Hence each
    // candidate is blended again and compared with b under either sign.
    const Quatf check = Combine(a, x, wp);
    if (std::min(Length4(check - b), Length4(check + b)) < kRotationEpsilon) return x;
  }
  return kIdentity;
}

// Solves x * a = b. Quaternion products do not commute, so the inverse must stand on the right
// here and on the left in AntiComposeSecond.
Quatf KeyQuatComposer::AntiComposeFirst(const Quatf& a, const Quatf& b) {
  return b * Inverse(a);
}

Quatf KeyQuatComposer::AntiComposeSecond(const Quatf& a, const Quatf& b) {
  return Inverse(a) * b;
}

Quatf KeyQuatComposer::Power(const Quatf& q, float f) {
  if (Length4(q) < kRotationEpsilon) return kIdentity;
  const Vec3f v(q.x, q.y, q.z);
  const float vLength = glm::length(v);
  // Half the rotation angle, kept within 0 to 90 degrees by the absolute w, so the shorter turn is
  // scaled. A 90 degree turn has theta 45; f = 0.5 makes it 22.5, a 45 degree turn.
  const float theta = std::atan2(vLength, std::fabs(q.w));
  Vec3f axis(0.f);
  if (vLength >= kFloatEpsilon) axis = v / vLength;
  // q and -q are one rotation: the axis follows the sign of w.
  if (q.w < 0.f) axis = -axis;
  const Vec3f scaled = axis * (f * theta);
  // The length drops the sign of f, but `scaled` keeps it in its direction, so a negative f turns
  // the other way.
  const float phi = glm::length(scaled);
  if (phi < kFloatEpsilon) return kIdentity;
  const Vec3f xyz = scaled * (std::sin(phi) / phi);
  return Quatf(std::cos(phi), xyz.x, xyz.y, xyz.z);
}

// Measured to both b and -b, so two signs of one rotation are at distance 0.
float KeyQuatComposer::Distance(const Quatf& a, const Quatf& b) {
  return std::min(Length4(a - b), Length4(a + b));
}

void KeyQuatComposer::Append(const Quatf& q, std::vector<float>& values) {
  const Vec3f euler = GetEulerValues(q);
  values.push_back(euler.x);
  values.push_back(euler.y);
  values.push_back(euler.z);
}

// Advances p by one float per selected axis, none to three, so the buffer's layout depends on the
// mask.
void KeyQuatComposer::Write(const Quatf& q, float*& p, unsigned mask) {
  const Vec3f euler = GetEulerValues(q);
  if (mask & TrackTypeMRS::RotateX) *p++ = euler.x;
  if (mask & TrackTypeMRS::RotateY) *p++ = euler.y;
  if (mask & TrackTypeMRS::RotateZ) *p++ = euler.z;
}

// Takes all three angles with no mask, so three floats must remain at p.
void KeyQuatComposer::Read(Quatf& q, const float*& p) {
  q = GetQuatFromEulerValues(p[0], p[1], p[2]);
  p += 3;
}

// The adapter: each operation applies the policy to the channel of the keys.

template <class T, class Composer>
T& CKeyAdapter<T, Composer>::At(CMRSKey& key) const {
  // The offset is in bytes and must be that of a T inside CMRSKey; nothing here checks it.
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(&key) + GetOffset());
}

template <class T, class Composer>
const T& CKeyAdapter<T, Composer>::At(const CMRSKey& key) const {
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&key) + GetOffset());
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::SetValue(CMRSKey& dst, const void* value) const {
  // Copies sizeof(T) bytes, so `value` must point to a whole T but need not be aligned for one.
  std::memcpy(&At(dst), value, sizeof(T));
}

template <class T, class Composer>
void* CKeyAdapter<T, Composer>::GetValueAddress(CMRSKey& key) const {
  return &At(key);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::ComputeTangentIn(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur,
                                                const CMRSKey& next, float tPrev, float tCur, float tNext,
                                                float tension, float continuity, float bias) const {
  // The composer returns by value before the store, so dst may be the same key as an input. Only
  // this adapter's channel of dst is written.
  At(dst) = Composer::TangentIn(At(prev), At(cur), At(next), tPrev, tCur, tNext, tension, continuity, bias);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::ComputeTangentOut(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur,
                                                 const CMRSKey& next, float tPrev, float tCur, float tNext,
                                                 float tension, float continuity, float bias) const {
  At(dst) = Composer::TangentOut(At(prev), At(cur), At(next), tPrev, tCur, tNext, tension, continuity, bias);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::HermiteInterpolate(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1,
                                                  const CMRSKey& t0, const CMRSKey& t1, float t) const {
  At(dst) = Composer::Hermite(At(p0), At(p1), At(t0), At(t1), t);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::HermiteTangent(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1,
                                              const CMRSKey& t0, const CMRSKey& t1, float t) const {
  At(dst) = Composer::HermiteSlope(At(p0), At(p1), At(t0), At(t1), t);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiCombine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                           bool solveBase) const {
  At(dst) = Composer::AntiCombine(At(a), At(b), w, solveBase);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Combine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w) const {
  At(dst) = Composer::Combine(At(a), At(b), w);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Multiply(CMRSKey& key, float f) const {
  // What f scales depends on the composer: the offset of a translation, the exponent of a scale,
  // the angle of a rotation.
  At(key) = Composer::Power(At(key), f);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Compose(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = Composer::Compose(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiComposeFirst(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = Composer::AntiComposeFirst(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiComposeSecond(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = Composer::AntiComposeSecond(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Copy(CMRSKey& dst, const CMRSKey& src) const {
  At(dst) = At(src);
}

template <class T, class Composer>
float CKeyAdapter<T, Composer>::Distance(const CMRSKey& a, const CMRSKey& b) const {
  return Composer::Distance(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::SetFlat(CMRSKey& key) const {
  // A tangent's neutral value, not a key's: a scale channel gets 0 here, not 1, and the rotation
  // gets the identity.
  At(key) = Composer::Flat();
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                             unsigned additive, bool solveBase) const {
  // Passing the adapter lets the shared mixing code call back into this channel's own operations.
  keymixing::AntiMix(*this, dst, a, b, w, additive, solveBase);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                         unsigned additive) const {
  keymixing::Mix(*this, dst, a, b, w, additive);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AppendChannelValues(const CMRSKey& key, std::vector<float>& values) const {
  Composer::Append(At(key), values);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::WriteChannelValues(const CMRSKey& key, float*& p, unsigned mask) const {
  // p is passed on by reference, so adapters called in turn on one pointer fill the buffer one
  // after another.
  Composer::Write(At(key), p, mask);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::ReadChannelValues(CMRSKey& dst, const float*& p) const {
  Composer::Read(At(dst), p);
}

// The member definitions are visible only here, so another value type or composer needs its own
// instantiation here, with a matching extern declaration in the header.
template class CKeyAdapter<float, KeyAddComposer<float>>;
template class CKeyAdapter<Quatf, KeyQuatComposer>;
template class CKeyAdapter<float, KeyMulComposer<float>>;
