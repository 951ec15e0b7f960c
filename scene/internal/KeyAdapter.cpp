/*
 * Applies the arithmetic of a composer policy to one channel inside a key, found by its byte
 * offset. Methods reach the channel through At, hand plain values to the policy and store the
 * result in the destination key. The policies return by value, so a destination may also be one of
 * the operands. The three instantiations at the end supply the code for translation, rotation and
 * scale.
 */
#include "scene/internal/KeyAdapter.h"

#include <cstring>

// The adapter: each operation applies the policy to the channel of the keys.

template <class T, class Composer>
T& CKeyAdapter<T, Composer>::At(CMRSKey& key) const {
  // The offset counts bytes from the start of the key, hence the char pointer; a T has to live at
  // that place.
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(&key) + GetOffset());
}

template <class T, class Composer>
const T& CKeyAdapter<T, Composer>::At(const CMRSKey& key) const {
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&key) + GetOffset());
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::SetValue(CMRSKey& dst, const void* value) const {
  // Copies raw bytes, so value needs no particular alignment but must point at sizeof(T) readable
  // bytes: one float, or a whole quaternion for rotation.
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
  // For a float channel with values 0, 2, 8 at times 0, 1, 4 and zero tension, continuity and
  // bias, the incoming share is 1/4 of the span, giving 0.25 * 8 = 2.
  At(dst) = Composer::TangentIn(At(prev), At(cur), At(next), tPrev, tCur, tNext, tension, continuity, bias);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::ComputeTangentOut(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur,
                                                 const CMRSKey& next, float tPrev, float tCur, float tNext,
                                                 float tension, float continuity, float bias) const {
  // The same float keys give 0.75 * 8 = 6 here, since the outgoing share is 3/4 of the span. A
  // span under 1e-5 gives 0.
  At(dst) = Composer::TangentOut(At(prev), At(cur), At(next), tPrev, tCur, tNext, tension, continuity, bias);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::HermiteInterpolate(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1,
                                                  const CMRSKey& t0, const CMRSKey& t1, float t) const {
  // t runs from 0 at p0 to 1 at p1. Rotation negates p1 when its dot product with p0 is not
  // positive, to take the shorter way.
  At(dst) = Composer::Hermite(At(p0), At(p1), At(t0), At(t1), t);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::HermiteTangent(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1,
                                              const CMRSKey& t0, const CMRSKey& t1, float t) const {
  // The slope is per unit of t, not of time: from 0 to 10 with zero tangents it is 15 at t = 0.5.
  // For rotation the result is not normalised.
  At(dst) = Composer::HermiteSlope(At(p0), At(p1), At(t0), At(t1), t);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiCombine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                           bool solveBase) const {
  // Here b is the blended value. With a = 2, b = 5 and w = 0.25, the layer is (5 - 1.5) / 0.25 =
  // 14, or with solveBase the base is (5 - 0.5) / 0.75 = 6.
  At(dst) = Composer::AntiCombine(At(a), At(b), w, solveBase);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Combine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w) const {
  At(dst) = Composer::Combine(At(a), At(b), w);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Multiply(CMRSKey& key, float f) const {
  // Scales the channel's effect rather than its number: translation is multiplied by f, scale is
  // raised to the power f (4 with f = 0.5 gives 2), and rotation has its angle multiplied.
  At(key) = Composer::Power(At(key), f);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Compose(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  At(dst) = Composer::Compose(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiComposeFirst(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  // Solves Compose(x, a) = b. The side matters only for rotation, whose product depends on order.
  At(dst) = Composer::AntiComposeFirst(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiComposeSecond(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const {
  // Solves Compose(a, x) = b, the step that recovers an additive layer above a known base.
  At(dst) = Composer::AntiComposeSecond(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::Copy(CMRSKey& dst, const CMRSKey& src) const {
  At(dst) = At(src);
}

template <class T, class Composer>
float CKeyAdapter<T, Composer>::Distance(const CMRSKey& a, const CMRSKey& b) const {
  // The scale measure is relative to b and not symmetric: 2 against 4 gives 0.5, 4 against 2 gives
  // 1. Rotation treats q and -q as equal.
  return Composer::Distance(At(a), At(b));
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::SetFlat(CMRSKey& key) const {
  // Flat means a zero tangent, so a scale channel receives 0 here, not its neutral value 1.
  At(key) = Composer::Flat();
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                             unsigned additive, bool solveBase) const {
  // For an additive scale layer with a = 2, b = 6 and w = 0.5, the ratio 3 is raised to 1 / w,
  // giving 9; mixing it back gives 2 * 3 = 6.
  At(dst) = keycomposers::AntiMix<Composer>(At(a), At(b), w, additive, solveBase);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                         unsigned additive) const {
  At(dst) = keycomposers::Mix<Composer>(At(a), At(b), w, additive);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::AppendChannelValues(const CMRSKey& key, std::vector<float>& values) const {
  Composer::Append(At(key), values);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::WriteChannelValues(const CMRSKey& key, float*& p, unsigned mask) const {
  // Advances p past what was written: one float whatever the mask, or for rotation only the Euler
  // angles the mask selects.
  Composer::Write(At(key), p, mask);
}

template <class T, class Composer>
void CKeyAdapter<T, Composer>::ReadChannelValues(CMRSKey& dst, const float*& p) const {
  // Rotation consumes three floats with no mask, so values written with a partial mask do not read
  // back through here.
  Composer::Read(At(dst), p);
}

// The header declares these instantiations extern, so a new pair of value type and composer needs
// an entry in both places.
template class CKeyAdapter<float, KeyAddComposer<float>>;
template class CKeyAdapter<Quatf, KeyQuatComposer>;
template class CKeyAdapter<float, KeyMulComposer<float>>;
