#include "animation/internal/KeyAdapter.h"

#include "animation/QuatMath.h"
#include "animation/internal/KeyMixing.h"

#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_geometric.hpp>

#include <cmath>
#include <cstring>

namespace {

constexpr float kTimeEpsilon = 1e-5f;
// Below this weight an un-blend has no solution; the mixed value is returned as it is.
constexpr float kNoWeight = 1e-6f;
constexpr float kRotationEpsilon = 1e-5f;
constexpr float kFloatEpsilon = 1.1920929e-7f;
const Quatf kIdentity(1.f, 0.f, 0.f, 0.f);

bool NoWeight(float w) {
  return w > -kNoWeight && w < kNoWeight;
}

// Kochanek–Bartels tangent of a float channel; `out` selects the outgoing weights.
float FloatTangent(float prev, float cur, float next, float tPrev, float tCur, float tNext, float tension,
                   float continuity, float bias, bool out) {
  const float span = tNext - tPrev;
  if (span > -kTimeEpsilon && span < kTimeEpsilon) return 0.f;
  const float absK = std::fabs(continuity);
  const float ratio = out ? (tNext - tCur) / span : (tCur - tPrev) / span;
  const float f = 0.5f * absK + (1.f - absK) * ratio;
  const float oneMinusT = 1.f - tension;
  const float cPrev = out ? (1.f + continuity) : (1.f - continuity);
  const float cNext = out ? (1.f - continuity) : (1.f + continuity);
  return f *
         (oneMinusT * cPrev * (1.f + bias) * (cur - prev) + oneMinusT * cNext * (1.f - bias) * (next - cur));
}

float HermiteValue(float p0, float p1, float t0, float t1, float t) {
  const float s = t * t;
  const float c = s * t;
  return (2.f * c - 3.f * s + 1.f) * p0 + (3.f * s - 2.f * c) * p1 + (c - 2.f * s + t) * t0 + (c - s) * t1;
}

float HermiteDerivative(float p0, float p1, float t0, float t1, float t) {
  const float s = t * t;
  return (6.f * s - 6.f * t) * p0 + (6.f * t - 6.f * s) * p1 + (3.f * s - 4.f * t + 1.f) * t0 +
         (3.f * s - 2.f * t) * t1;
}

float Length4(const Quatf& q) {
  return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

}  // namespace

template <class T>
float KeyAddComposer<T>::Distance(T a, T b) {
  return std::fabs(a - b);
}

template <class T>
T KeyMulComposer<T>::Power(T v, float f) {
  return std::pow(v, f);
}

template <class T>
float KeyMulComposer<T>::Distance(T a, T b) {
  return std::fabs(a / b - 1.f);
}

// Float channels.

template <class T, class Composer>
T& CKeyAdapter<T, Composer>::At(CMRSKey& key) const {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(&key) + GetOffset());
}

template <class T, class Composer>
const T& CKeyAdapter<T, Composer>::At(const CMRSKey& key) const {
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&key) + GetOffset());
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::SetValue(CMRSKey& dst, const void* value) const {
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
  At(dst) = FloatTangent(At(prev), At(cur), At(next), tPrev, tCur, tNext, tension, continuity, bias, false);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::ComputeTangentOut(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur,
                                                 const CMRSKey& next, float tPrev, float tCur, float tNext,
                                                 float tension, float continuity, float bias) const {
  At(dst) = FloatTangent(At(prev), At(cur), At(next), tPrev, tCur, tNext, tension, continuity, bias, true);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::HermiteInterpolate(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1,
                                                  const CMRSKey& t0, const CMRSKey& t1, float t) const {
  At(dst) = HermiteValue(At(p0), At(p1), At(t0), At(t1), t);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::HermiteTangent(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1,
                                              const CMRSKey& t0, const CMRSKey& t1, float t) const {
  At(dst) = HermiteDerivative(At(p0), At(p1), At(t0), At(t1), t);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiCombine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                           bool solveBase) const {
  const T va = At(a);
  const T vb = At(b);
  if (solveBase)
    At(dst) = NoWeight(1.f - w) ? vb : (vb - w * va) / (1.f - w);
  else
    At(dst) = NoWeight(w) ? vb : (vb - (1.f - w) * va) / w;
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Combine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w) const {
  At(dst) = (1.f - w) * At(a) + w * At(b);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Multiply(CMRSKey& key, float f) const {
  At(key) = Composer::Power(At(key), f);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Compose(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = Composer::Compose(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiComposeFirst(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = Composer::AntiCompose(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiComposeSecond(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = Composer::AntiCompose(At(a), At(b));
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
  At(key) = T(0);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AppendChannelValues(const CMRSKey& key, std::vector<float>& values) const {
  values.push_back(At(key));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::WriteChannelValues(const CMRSKey& key, float*& p, unsigned) const {
  *p++ = At(key);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::ReadChannelValues(CMRSKey& dst, const float*& p) const {
  At(dst) = *p++;
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                             unsigned additive, bool solveBase) const {
  keymixing::AntiMix(*this, dst, a, b, w, additive, solveBase);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                         unsigned additive) const {
  keymixing::Mix(*this, dst, a, b, w, additive);
}

template class CKeyAdapter<float, KeyAddComposer<float>>;
template class CKeyAdapter<float, KeyMulComposer<float>>;

// The rotation channel.

Quatf& CKeyAdapterRotation::At(CMRSKey& key) const {
  return *reinterpret_cast<Quatf*>(reinterpret_cast<char*>(&key) + GetOffset());
}

const Quatf& CKeyAdapterRotation::At(const CMRSKey& key) const {
  return *reinterpret_cast<const Quatf*>(reinterpret_cast<const char*>(&key) + GetOffset());
}

Quatf CKeyAdapterRotation::Blend(const Quatf& a, const Quatf& b, float w) {
  const float sign = glm::dot(a, b) > 0.f ? 1.f : -1.f;
  const Quatf sum = a * (1.f - w) + b * (sign * w);
  const float length = Length4(sum);
  if (!(length > 0.f)) return kIdentity;
  return sum * (1.f / length);
}

Quatf CKeyAdapterRotation::Power(const Quatf& q, float f) {
  if (Length4(q) < kRotationEpsilon) return kIdentity;
  const Vec3f v(q.x, q.y, q.z);
  const float vLength = glm::length(v);
  const float theta = std::atan2(vLength, std::fabs(q.w));
  Vec3f axis(0.f);
  if (vLength >= kFloatEpsilon) axis = v / vLength;
  // q and -q are one rotation: the axis follows the sign of w.
  if (q.w < 0.f) axis = -axis;
  const Vec3f scaled = axis * (f * theta);
  const float phi = glm::length(scaled);
  if (phi < kFloatEpsilon) return kIdentity;
  const Vec3f xyz = scaled * (std::sin(phi) / phi);
  return Quatf(std::cos(phi), xyz.x, xyz.y, xyz.z);
}

Quatf CKeyAdapterRotation::Inverse(const Quatf& q) {
  const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return Quatf(q.w, -q.x, -q.y, -q.z) * (1.f / lengthSquared);
}

void CKeyAdapterRotation::SetValue(CMRSKey& dst, const void* value) const {
  std::memcpy(&At(dst), value, sizeof(Quatf));
}

void* CKeyAdapterRotation::GetValueAddress(CMRSKey& key) const {
  return &At(key);
}

void CKeyAdapterRotation::ComputeTangentIn(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur,
                                           const CMRSKey& next, float tPrev, float tCur, float tNext,
                                           float tension, float continuity, float bias) const {
  At(dst) = ComputeQuatTangentIn(At(prev), tPrev, tCur, tNext, At(cur), At(next), tension, continuity, bias);
}

void CKeyAdapterRotation::ComputeTangentOut(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur,
                                            const CMRSKey& next, float tPrev, float tCur, float tNext,
                                            float tension, float continuity, float bias) const {
  At(dst) = ComputeQuatTangentOut(At(prev), tPrev, tCur, tNext, At(cur), At(next), tension, continuity, bias);
}

void CKeyAdapterRotation::HermiteInterpolate(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1,
                                             const CMRSKey& t0, const CMRSKey& t1, float t) const {
  const Quatf q0 = At(p0);
  const Quatf q1 = glm::dot(q0, At(p1)) <= 0.f ? -At(p1) : At(p1);
  At(dst) = QuatHermiteInterpolate(q0, q1, At(t0), At(t1), t);
}

void CKeyAdapterRotation::HermiteTangent(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1,
                                         const CMRSKey& t0, const CMRSKey& t1, float t) const {
  const Quatf& q0 = At(p0);
  const Quatf& q1 = At(p1);
  const float s = t * t;
  const float k1 = glm::dot(q0, q1) > 0.f ? (6.f * t - 6.f * s) : -(6.f * t - 6.f * s);
  At(dst) =
      q0 * (6.f * s - 6.f * t) + q1 * k1 + At(t0) * (3.f * s - 4.f * t + 1.f) + At(t1) * (3.f * s - 2.f * t);
}

void CKeyAdapterRotation::AntiCombine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                      bool solveBase) const {
  const Quatf qa = At(a);
  const Quatf qb = At(b);
  // The blend is symmetric: the base sought under layer a is the layer sought over base a with the
  // complementary weight.
  const float wp = solveBase ? 1.f - w : w;
  if (NoWeight(wp)) {
    At(dst) = qb;
    return;
  }
  const float o = 1.f - wp;
  const float g = glm::dot(qa, qb);
  const float discriminant = o * o * g * g - 1.f + 2.f * wp;
  Quatf result = kIdentity;
  if (discriminant >= 0.f) {
    const float root = std::sqrt(discriminant);
    for (const float lambda : {o * g + root, o * g - root}) {
      Quatf x = (qb * lambda - qa * o) * (1.f / wp);
      const float length = Length4(x);
      x = length > 0.f ? x * (1.f / length) : kIdentity;
      const Quatf check = Blend(qa, x, wp);
      if (std::min(Length4(check - qb), Length4(check + qb)) < kRotationEpsilon) {
        result = x;
        break;
      }
    }
  }
  At(dst) = result;
}

void CKeyAdapterRotation::Combine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w) const {
  At(dst) = Blend(At(a), At(b), w);
}

void CKeyAdapterRotation::Multiply(CMRSKey& key, float f) const {
  At(key) = Power(At(key), f);
}

void CKeyAdapterRotation::Compose(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = At(a) * At(b);
}

void CKeyAdapterRotation::AntiComposeFirst(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = At(b) * Inverse(At(a));
}

void CKeyAdapterRotation::AntiComposeSecond(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = Inverse(At(a)) * At(b);
}

void CKeyAdapterRotation::Copy(CMRSKey& dst, const CMRSKey& src) const {
  At(dst) = At(src);
}

float CKeyAdapterRotation::Distance(const CMRSKey& a, const CMRSKey& b) const {
  return std::min(Length4(At(a) - At(b)), Length4(At(a) + At(b)));
}

void CKeyAdapterRotation::SetFlat(CMRSKey& key) const {
  At(key) = kIdentity;
}

void CKeyAdapterRotation::AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                        unsigned additive, bool solveBase) const {
  keymixing::AntiMix(*this, dst, a, b, w, additive, solveBase);
}

void CKeyAdapterRotation::MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                    unsigned additive) const {
  keymixing::Mix(*this, dst, a, b, w, additive);
}

void CKeyAdapterRotation::AppendChannelValues(const CMRSKey& key, std::vector<float>& values) const {
  const Vec3f euler = GetEulerValues(At(key));
  values.push_back(euler.x);
  values.push_back(euler.y);
  values.push_back(euler.z);
}

void CKeyAdapterRotation::WriteChannelValues(const CMRSKey& key, float*& p, unsigned mask) const {
  const Vec3f euler = GetEulerValues(At(key));
  if (mask & TrackTypeMRS::RotateX) *p++ = euler.x;
  if (mask & TrackTypeMRS::RotateY) *p++ = euler.y;
  if (mask & TrackTypeMRS::RotateZ) *p++ = euler.z;
}

void CKeyAdapterRotation::ReadChannelValues(CMRSKey& dst, const float*& p) const {
  At(dst) = GetQuatFromEulerValues(p[0], p[1], p[2]);
  p += 3;
}
