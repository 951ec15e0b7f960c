#include "animation/KeyAdapterBase.h"

#include "animation/MRSKey.h"

namespace {

// Below this opacity an additive layer's value cannot be recovered.
constexpr float kNoWeight = 1e-6f;

}  // namespace

void CKeyAdapterBase::MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                unsigned additive) const {
  if (!additive) {
    Combine(dst, a, b, w);
    return;
  }
  CMRSKey weighted;
  Copy(weighted, b);
  Multiply(weighted, w);
  Compose(dst, a, weighted);
}

void CKeyAdapterBase::AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                    unsigned additive, bool solveBase) const {
  if (!additive) {
    AntiCombine(dst, a, b, w, solveBase);
    return;
  }
  if (solveBase) {
    // The base x with Compose(x, a^w) = b.
    CMRSKey weighted;
    Copy(weighted, a);
    Multiply(weighted, w);
    AntiComposeFirst(dst, weighted, b);
    return;
  }
  // The layer x with Compose(a, x^w) = b.
  if (w > -kNoWeight && w < kNoWeight) {
    Copy(dst, b);
    return;
  }
  AntiComposeSecond(dst, a, b);
  Multiply(dst, 1.f / w);
}
