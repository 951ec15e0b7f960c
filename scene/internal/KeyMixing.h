#pragma once

// The layer mixing of one channel, written once for the base class and for each final adapter
// class, where the calls below are resolved at compile time.

#include "scene/MRSKey.h"

namespace keymixing {

// Below this opacity an additive layer's value cannot be recovered.
constexpr float kNoWeight = 1e-6f;

template <class Adapter>
inline void Mix(const Adapter& adapter, CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                unsigned additive) {
  if (!additive) {
    adapter.Combine(dst, a, b, w);
    return;
  }
  CMRSKey weighted;
  adapter.Copy(weighted, b);
  adapter.Multiply(weighted, w);
  adapter.Compose(dst, a, weighted);
}

template <class Adapter>
inline void AntiMix(const Adapter& adapter, CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                    unsigned additive, bool solveBase) {
  if (!additive) {
    adapter.AntiCombine(dst, a, b, w, solveBase);
    return;
  }
  if (solveBase) {
    // The base x with Compose(x, a^w) = b.
    CMRSKey weighted;
    adapter.Copy(weighted, a);
    adapter.Multiply(weighted, w);
    adapter.AntiComposeFirst(dst, weighted, b);
    return;
  }
  // The layer x with Compose(a, x^w) = b.
  if (w > -kNoWeight && w < kNoWeight) {
    adapter.Copy(dst, b);
    return;
  }
  adapter.AntiComposeSecond(dst, a, b);
  adapter.Multiply(dst, 1.f / w);
}

}  // namespace keymixing
