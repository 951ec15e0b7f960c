#pragma once

// The channel adapters: one class template over a value type and a composer policy that holds
// every operation of that kind of channel (internal/KeyComposers.h). Included only where the
// adapters are built.

#include "scene/KeyAdapterBase.h"
#include "scene/MRSKey.h"
#include "scene/internal/KeyComposers.h"

#include <vector>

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
