#pragma once

// The composer policies of the channel adapters: every operation of one kind of channel
// (translation, rotation, scale) on plain values. Defined here, inline, so that the adapters and
// CMRSKey's own channel loops compile the same formulas and give the same bits. Included only by
// the adapters and the key.

#include "scene/MRSKey.h"
#include "scene/QuatMath.h"

#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_geometric.hpp>
#include <glm/geometric.hpp>

#include <math.h>
#include <algorithm>
#include <cmath>
#include <vector>

// The adapters and their policies are reached through CKeyAdapterBase and CMRSKey only; keeping
// their symbols inside the library lets the compiler inline their operations into one another.
#define POM_KEY_ADAPTER_LOCAL __attribute__((visibility("hidden")))

namespace keycomposers {

constexpr float kTimeEpsilon = 1e-5f;
// Below this weight an un-blend has no solution; the mixed value is returned as it is.
constexpr float kNoWeight = 1e-6f;
constexpr float kRotationEpsilon = 1e-5f;
constexpr float kFloatEpsilon = 1.1920929e-7f;
// cos 0.5: above it the arc cosine loses precision and the arc sine is used.
constexpr float kCosHalf = 0.87758256f;

inline bool NoWeight(float w) {
  return w > -kNoWeight && w < kNoWeight;
}

// Kochanek–Bartels tangent of a float channel; `out` selects the outgoing weights.
inline float FloatTangent(float prev, float cur, float next, float tPrev, float tCur, float tNext,
                          float tension, float continuity, float bias, bool out) {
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

inline float Length4(const Quatf& q) {
  return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

inline Quatf Inverse(const Quatf& q) {
  const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return Quatf(q.w, -q.x, -q.y, -q.z) * (1.f / lengthSquared);
}

inline Quatf Identity() {
  return Quatf(1.f, 0.f, 0.f, 0.f);
}

}  // namespace keycomposers

// Operations that translation and scale channels share: Kochanek–Bartels tangents, the Hermite
// segment, linear blends, a flat tangent of 0 and one channel value.
struct POM_KEY_ADAPTER_LOCAL KeyFloatOps {
  static float TangentIn(float prev, float cur, float next, float tPrev, float tCur, float tNext,
                         float tension, float continuity, float bias) {
    return keycomposers::FloatTangent(prev, cur, next, tPrev, tCur, tNext, tension, continuity, bias, false);
  }
  static float TangentOut(float prev, float cur, float next, float tPrev, float tCur, float tNext,
                          float tension, float continuity, float bias) {
    return keycomposers::FloatTangent(prev, cur, next, tPrev, tCur, tNext, tension, continuity, bias, true);
  }
  static float Hermite(float p0, float p1, float t0, float t1, float t) {
    const float s = t * t;
    const float c = s * t;
    return (2.f * c - 3.f * s + 1.f) * p0 + (3.f * s - 2.f * c) * p1 + (c - 2.f * s + t) * t0 + (c - s) * t1;
  }
  static float HermiteSlope(float p0, float p1, float t0, float t1, float t) {
    const float s = t * t;
    return (6.f * s - 6.f * t) * p0 + (6.f * t - 6.f * s) * p1 + (3.f * s - 4.f * t + 1.f) * t0 +
           (3.f * s - 2.f * t) * t1;
  }
  static float Combine(float a, float b, float w) { return (1.f - w) * a + w * b; }
  // The operand of Combine that gives b; b itself where the weight leaves no solution.
  static float AntiCombine(float a, float b, float w, bool solveBase) {
    if (solveBase) return keycomposers::NoWeight(1.f - w) ? b : (b - w * a) / (1.f - w);
    return keycomposers::NoWeight(w) ? b : (b - (1.f - w) * a) / w;
  }
  static float Flat() { return 0.f; }
  static void Append(float v, std::vector<float>& values) { values.push_back(v); }
  // One value whatever the mask.
  static void Write(float v, float*& p, unsigned) { *p++ = v; }
  static void Read(float& v, const float*& p) { v = *p++; }
};

// Translation channels compose by addition.
template <class T>
struct POM_KEY_ADAPTER_LOCAL KeyAddComposer : KeyFloatOps {
  static T Compose(T a, T b) { return a + b; }
  // x with Compose(x, a) = b and x with Compose(a, x) = b.
  static T AntiComposeFirst(T a, T b) { return b - a; }
  static T AntiComposeSecond(T a, T b) { return b - a; }
  static T Power(T v, float f) { return v * f; }
  static float Distance(T a, T b) { return std::fabs(a - b); }
};

// Scale channels compose by multiplication.
template <class T>
struct POM_KEY_ADAPTER_LOCAL KeyMulComposer : KeyFloatOps {
  static T Compose(T a, T b) { return a * b; }
  static T AntiComposeFirst(T a, T b) { return b / a; }
  static T AntiComposeSecond(T a, T b) { return b / a; }
  static T Power(T v, float f) { return std::pow(v, f); }
  // Relative: |a / b - 1|.
  static float Distance(T a, T b) { return std::fabs(a / b - 1.f); }
};

// The rotation composes by quaternion product; its tangents and values live in logarithm space and
// its channel values are the three Euler angles.
struct POM_KEY_ADAPTER_LOCAL KeyQuatComposer {
  static Quatf TangentIn(const Quatf& prev, const Quatf& cur, const Quatf& next, float tPrev, float tCur,
                         float tNext, float tension, float continuity, float bias) {
    return ComputeQuatTangentIn(prev, tPrev, tCur, tNext, cur, next, tension, continuity, bias);
  }
  static Quatf TangentOut(const Quatf& prev, const Quatf& cur, const Quatf& next, float tPrev, float tCur,
                          float tNext, float tension, float continuity, float bias) {
    return ComputeQuatTangentOut(prev, tPrev, tCur, tNext, cur, next, tension, continuity, bias);
  }
  static Quatf Hermite(const Quatf& p0, const Quatf& p1, const Quatf& t0, const Quatf& t1, float t) {
    return QuatHermiteInterpolate(p0, glm::dot(p0, p1) <= 0.f ? -p1 : p1, t0, t1, t);
  }
  static Quatf HermiteSlope(const Quatf& p0, const Quatf& p1, const Quatf& t0, const Quatf& t1, float t) {
    const float s = t * t;
    const float k1 = glm::dot(p0, p1) > 0.f ? (6.f * t - 6.f * s) : -(6.f * t - 6.f * s);
    return p0 * (6.f * s - 6.f * t) + p1 * k1 + t0 * (3.f * s - 4.f * t + 1.f) + t1 * (3.f * s - 2.f * t);
  }
  static Quatf Combine(const Quatf& a, const Quatf& b, float w) {
    const float sign = glm::dot(a, b) > 0.f ? 1.f : -1.f;
    const Quatf sum = a * (1.f - w) + b * (sign * w);
    const float length = keycomposers::Length4(sum);
    if (!(length > 0.f)) return keycomposers::Identity();
    return sum * (1.f / length);
  }
  static Quatf AntiCombine(const Quatf& a, const Quatf& b, float w, bool solveBase) {
    // The blend is symmetric: the base sought under layer a is the layer sought over base a with the
    // complementary weight.
    const float wp = solveBase ? 1.f - w : w;
    if (keycomposers::NoWeight(wp)) return b;
    const float o = 1.f - wp;
    const float g = glm::dot(a, b);
    const float discriminant = o * o * g * g - 1.f + 2.f * wp;
    if (discriminant < 0.f) return keycomposers::Identity();
    const float root = std::sqrt(discriminant);
    for (const float lambda : {o * g + root, o * g - root}) {
      Quatf x = (b * lambda - a * o) * (1.f / wp);
      const float length = keycomposers::Length4(x);
      x = length > 0.f ? x * (1.f / length) : keycomposers::Identity();
      const Quatf check = Combine(a, x, wp);
      if (std::min(keycomposers::Length4(check - b), keycomposers::Length4(check + b)) <
          keycomposers::kRotationEpsilon)
        return x;
    }
    return keycomposers::Identity();
  }
  static Quatf Flat() { return keycomposers::Identity(); }
  // Products as glm's, component for component (QuatProduct).
  static Quatf Compose(const Quatf& a, const Quatf& b) { return QuatProduct(a, b); }
  static Quatf AntiComposeFirst(const Quatf& a, const Quatf& b) {
    return QuatProduct(b, keycomposers::Inverse(a));
  }
  static Quatf AntiComposeSecond(const Quatf& a, const Quatf& b) {
    return QuatProduct(keycomposers::Inverse(a), b);
  }
  // q raised to the power f: the angle θ of q (its length does not count), on the hemisphere of
  // w ≥ 0 so that q and -q give one result, times f, about q's axis. θ, the angle atan2(|v|, |w|),
  // comes from the arc sine of |v| / |q| while |w| / |q| is above cos 0.5 and from the arc cosine of
  // |w| / |q| below, each where it keeps its precision, and both cheaper than the arc tangent.
  static Quatf Power(const Quatf& q, float f) {
    using namespace keycomposers;
    const float length = Length4(q);
    if (length < kRotationEpsilon) return Identity();
    const Vec3f v(q.x, q.y, q.z);
    const float vLength = glm::length(v);
    if (vLength < kFloatEpsilon) return Identity();
    const float theta =
        std::fabs(q.w) > kCosHalf * length ? std::asin(vLength / length) : std::acos(std::fabs(q.w) / length);
    const float angle = f * theta;
    if (std::fabs(angle) < kFloatEpsilon) return Identity();
    // Sine and cosine in one call (the C library's, bit for bit those of sinf and cosf).
    float sine = 0.f;
    float cosine = 1.f;
    ::sincosf(angle, &sine, &cosine);
    // The axis follows the sign of w.
    const float k = (q.w < 0.f ? -sine : sine) / vLength;
    return Quatf(cosine, v.x * k, v.y * k, v.z * k);
  }
  static float Distance(const Quatf& a, const Quatf& b) {
    return std::min(keycomposers::Length4(a - b), keycomposers::Length4(a + b));
  }
  static void Append(const Quatf& q, std::vector<float>& values) {
    const Vec3f euler = GetEulerValues(q);
    values.push_back(euler.x);
    values.push_back(euler.y);
    values.push_back(euler.z);
  }
  static void Write(const Quatf& q, float*& p, unsigned mask) {
    const Vec3f euler = GetEulerValues(q);
    if (mask & TrackTypeMRS::RotateX) *p++ = euler.x;
    if (mask & TrackTypeMRS::RotateY) *p++ = euler.y;
    if (mask & TrackTypeMRS::RotateZ) *p++ = euler.z;
  }
  static void Read(Quatf& q, const float*& p) {
    q = GetQuatFromEulerValues(p[0], p[1], p[2]);
    p += 3;
  }
};

namespace keycomposers {

// One channel's layer mixing (the adapters' MixMatrix): the layer value b over the base a with
// opacity w, blended (additive 0) or weighted by w and composed after a.
template <class Composer, class T>
inline T Mix(const T& a, const T& b, float w, unsigned additive) {
  if (!additive) return Composer::Combine(a, b, w);
  return Composer::Compose(a, Composer::Power(b, w));
}

// One channel's un-mixing (the adapters' AntiMixMatrix), b being the mixed value: with solveBase
// the base under the layer value a, otherwise the layer value over the base a. A weight that leaves
// no solution gives b.
template <class Composer, class T>
inline T AntiMix(const T& a, const T& b, float w, unsigned additive, bool solveBase) {
  if (!additive) return Composer::AntiCombine(a, b, w, solveBase);
  if (solveBase) return Composer::AntiComposeFirst(Composer::Power(a, w), b);
  if (NoWeight(w)) return b;
  return Composer::Power(Composer::AntiComposeSecond(a, b), 1.f / w);
}

}  // namespace keycomposers
