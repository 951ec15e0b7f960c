#pragma once

// The channel adapters: one class template over a value type and a composer policy that holds
// every operation of that kind of channel. Included only where the adapters are built.

#include "animation/KeyAdapterBase.h"
#include "animation/MRSKey.h"

#include <vector>

// The adapters are reached through CKeyAdapterBase only; keeping their symbols inside the library
// lets the compiler inline their operations into one another.
#define POM_KEY_ADAPTER_LOCAL __attribute__((visibility("hidden")))

// Operations that translation and scale channels share: Kochanek–Bartels tangents, the Hermite
// segment, linear blends, a flat tangent of 0 and one channel value.
struct POM_KEY_ADAPTER_LOCAL KeyFloatOps {
  static float TangentIn(float prev, float cur, float next, float tPrev, float tCur, float tNext,
                         float tension, float continuity, float bias);
  static float TangentOut(float prev, float cur, float next, float tPrev, float tCur, float tNext,
                          float tension, float continuity, float bias);
  static float Hermite(float p0, float p1, float t0, float t1, float t);
  static float HermiteSlope(float p0, float p1, float t0, float t1, float t);
  static float Combine(float a, float b, float w) { return (1.f - w) * a + w * b; }
  // The operand of Combine that gives b; b itself where the weight leaves no solution.
  static float AntiCombine(float a, float b, float w, bool solveBase);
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
  static float Distance(T a, T b);
};

// Scale channels compose by multiplication.
template <class T>
struct POM_KEY_ADAPTER_LOCAL KeyMulComposer : KeyFloatOps {
  static T Compose(T a, T b) { return a * b; }
  static T AntiComposeFirst(T a, T b) { return b / a; }
  static T AntiComposeSecond(T a, T b) { return b / a; }
  static T Power(T v, float f);
  // Relative: |a / b - 1|.
  static float Distance(T a, T b);
};

// The rotation composes by quaternion product; its tangents and values live in logarithm space and
// its channel values are the three Euler angles.
struct POM_KEY_ADAPTER_LOCAL KeyQuatComposer {
  static Quatf TangentIn(const Quatf& prev, const Quatf& cur, const Quatf& next, float tPrev, float tCur,
                         float tNext, float tension, float continuity, float bias);
  static Quatf TangentOut(const Quatf& prev, const Quatf& cur, const Quatf& next, float tPrev, float tCur,
                          float tNext, float tension, float continuity, float bias);
  static Quatf Hermite(const Quatf& p0, const Quatf& p1, const Quatf& t0, const Quatf& t1, float t);
  static Quatf HermiteSlope(const Quatf& p0, const Quatf& p1, const Quatf& t0, const Quatf& t1, float t);
  static Quatf Combine(const Quatf& a, const Quatf& b, float w);
  static Quatf AntiCombine(const Quatf& a, const Quatf& b, float w, bool solveBase);
  static Quatf Flat() { return Quatf(1.f, 0.f, 0.f, 0.f); }
  static Quatf Compose(const Quatf& a, const Quatf& b) { return a * b; }
  static Quatf AntiComposeFirst(const Quatf& a, const Quatf& b);
  static Quatf AntiComposeSecond(const Quatf& a, const Quatf& b);
  static Quatf Power(const Quatf& q, float f);
  static float Distance(const Quatf& a, const Quatf& b);
  static void Append(const Quatf& q, std::vector<float>& values);
  static void Write(const Quatf& q, float*& p, unsigned mask);
  static void Read(Quatf& q, const float*& p);
};

// The channel of value type T at its offset in a CMRSKey, with the operations of `Composer`. Final,
// so that its own mixing calls its operations directly.
template <class T, class Composer>
class POM_KEY_ADAPTER_LOCAL CKeyAdapter final : public CKeyAdapterBase {
 public:
  using CKeyAdapterBase::CKeyAdapterBase;

  void SetValue(CMRSKey& dst, const void* value) const override;
  void* GetValueAddress(CMRSKey& key) const override;
  void ComputeTangentIn(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur, const CMRSKey& next,
                        float tPrev, float tCur, float tNext, float tension, float continuity,
                        float bias) const override;
  void ComputeTangentOut(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur, const CMRSKey& next,
                         float tPrev, float tCur, float tNext, float tension, float continuity,
                         float bias) const override;
  void HermiteInterpolate(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0,
                          const CMRSKey& t1, float t) const override;
  void HermiteTangent(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0,
                      const CMRSKey& t1, float t) const override;
  void AntiCombine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, bool solveBase) const override;
  void Combine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w) const override;
  void Multiply(CMRSKey& key, float f) const override;
  void Compose(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const override;
  void AntiComposeFirst(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const override;
  void AntiComposeSecond(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const override;
  void Copy(CMRSKey& dst, const CMRSKey& src) const override;
  float Distance(const CMRSKey& a, const CMRSKey& b) const override;
  void SetFlat(CMRSKey& key) const override;
  void AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive,
                     bool solveBase) const override;
  void MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive) const override;
  void AppendChannelValues(const CMRSKey& key, std::vector<float>& values) const override;
  void WriteChannelValues(const CMRSKey& key, float*& p, unsigned mask) const override;
  void ReadChannelValues(CMRSKey& dst, const float*& p) const override;

 private:
  T& At(CMRSKey& key) const;
  const T& At(const CMRSKey& key) const;
};

using CKeyAdapterTranslation = CKeyAdapter<float, KeyAddComposer<float>>;
using CKeyAdapterRotation = CKeyAdapter<Quatf, KeyQuatComposer>;
using CKeyAdapterScale = CKeyAdapter<float, KeyMulComposer<float>>;

extern template class CKeyAdapter<float, KeyAddComposer<float>>;
extern template class CKeyAdapter<Quatf, KeyQuatComposer>;
extern template class CKeyAdapter<float, KeyMulComposer<float>>;
