#pragma once

// The three kinds of channel adapter. Included only where the adapters are built and by tests.

#include "animation/KeyAdapterBase.h"
#include "animation/MRSKey.h"

#include <vector>

// The adapters are reached through CKeyAdapterBase only; keeping their symbols inside the library
// lets the compiler inline their operations into one another.
#define POM_KEY_ADAPTER_LOCAL __attribute__((visibility("hidden")))

// Translation channels compose by addition.
template <class T>
struct POM_KEY_ADAPTER_LOCAL KeyAddComposer {
  static T Compose(T a, T b) { return a + b; }
  // x with Compose(a, x) = b, which is also x with Compose(x, a) = b.
  static T AntiCompose(T a, T b) { return b - a; }
  static T Power(T v, float f) { return v * f; }
  static float Distance(T a, T b);
};

// Scale channels compose by multiplication.
template <class T>
struct POM_KEY_ADAPTER_LOCAL KeyMulComposer {
  static T Compose(T a, T b) { return a * b; }
  static T AntiCompose(T a, T b) { return b / a; }
  static T Power(T v, float f);
  static float Distance(T a, T b);
};

// The rotation composes by quaternion product; its operations are written in the adapter itself.
struct KeyQuatComposer {};

// A float channel with composer policy `Composer`. The adapter classes are final, so that their own
// mixing calls their operations directly.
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

// The rotation channel.
template <>
class POM_KEY_ADAPTER_LOCAL CKeyAdapter<Quatf, KeyQuatComposer> final : public CKeyAdapterBase {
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

  // The pure operations behind the overrides.
  static Quatf Blend(const Quatf& a, const Quatf& b, float w);
  static Quatf Power(const Quatf& q, float f);
  static Quatf Inverse(const Quatf& q);

 private:
  Quatf& At(CMRSKey& key) const;
  const Quatf& At(const CMRSKey& key) const;
};

using CKeyAdapterTranslation = CKeyAdapter<float, KeyAddComposer<float>>;
using CKeyAdapterRotation = CKeyAdapter<Quatf, KeyQuatComposer>;
using CKeyAdapterScale = CKeyAdapter<float, KeyMulComposer<float>>;

extern template class CKeyAdapter<float, KeyAddComposer<float>>;
extern template class CKeyAdapter<float, KeyMulComposer<float>>;
