#pragma once

#include <cstdint>
#include <vector>

class CMRSKey;

// One channel of a CMRSKey (a translation or scale float, or the rotation quaternion), with every
// channel-wise operation written once per kind of channel. Each operation reads and writes only the
// adapter's channel of the keys it is given: `dst` is written, the other keys are read. `dst` may be
// one of the read keys.
//
// Tangents are in units of value per segment (the segment parameter runs from 0 to 1); rotation
// tangents are in the logarithm-space form QuatHermiteInterpolate expects.
class CKeyAdapterBase {
 public:
  // `mask`: the channel bits (0x1, 0x2, 0x4, 0x38, 0x40, 0x80 or 0x100); `offset`: where the channel
  // lies in a CMRSKey, from the member descriptor.
  CKeyAdapterBase(unsigned mask, uint32_t offset) : _mask(mask), _offset(offset) {}
  CKeyAdapterBase(const CKeyAdapterBase&) = delete;
  CKeyAdapterBase& operator=(const CKeyAdapterBase&) = delete;
  virtual ~CKeyAdapterBase() = default;

  unsigned GetMask() const { return _mask; }
  uint32_t GetOffset() const { return _offset; }

  // Sets the channel from `value` (one float, or the four quaternion floats x, y, z, w).
  virtual void SetValue(CMRSKey& dst, const void* value) const = 0;
  virtual void* GetValueAddress(CMRSKey& key) const = 0;
  // Kochanek–Bartels tangents of `cur` between `prev` and `next` at the three times, with tension,
  // continuity and bias. Coincident neighbour times give a flat tangent.
  virtual void ComputeTangentIn(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur, const CMRSKey& next,
                                float tPrev, float tCur, float tNext, float tension, float continuity,
                                float bias) const = 0;
  virtual void ComputeTangentOut(CMRSKey& dst, const CMRSKey& prev, const CMRSKey& cur, const CMRSKey& next,
                                 float tPrev, float tCur, float tNext, float tension, float continuity,
                                 float bias) const = 0;
  // Value and derivative of the cubic Hermite segment from p0 to p1 (outgoing tangent t0 of p0,
  // incoming tangent t1 of p1) at t in [0, 1].
  virtual void HermiteInterpolate(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0,
                                  const CMRSKey& t1, float t) const = 0;
  virtual void HermiteTangent(CMRSKey& dst, const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0,
                              const CMRSKey& t1, float t) const = 0;
  // The operand of Combine that gives b: with solveBase false the layer x with Combine(a, x, w) = b,
  // with solveBase true the base x with Combine(x, a, w) = b. Where no solution exists (a weight
  // that cancels the sought operand) the channel of b is returned unchanged.
  virtual void AntiCombine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                           bool solveBase) const = 0;
  // Blend of a and b by w (0 gives a, 1 gives b).
  virtual void Combine(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w) const = 0;
  // Weights the channel of `key` by f, in place.
  virtual void Multiply(CMRSKey& key, float f) const = 0;
  // a then b; AntiComposeFirst gives x with Compose(x, a) = b, AntiComposeSecond x with
  // Compose(a, x) = b.
  virtual void Compose(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const = 0;
  virtual void AntiComposeFirst(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const = 0;
  virtual void AntiComposeSecond(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b) const = 0;
  virtual void Copy(CMRSKey& dst, const CMRSKey& src) const = 0;
  // Distance of the two channels (relative for scales; q and -q are at distance 0).
  virtual float Distance(const CMRSKey& a, const CMRSKey& b) const = 0;
  // The flat (neutral) tangent.
  virtual void SetFlat(CMRSKey& key) const = 0;
  // Inverse of MixMatrix: with solveBase false, a is the base and the layer's value is sought; with
  // solveBase true, a is the layer's value and the base is sought. b is the mixed result. A weight
  // that leaves no solution gives the channel of b unchanged.
  virtual void AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive,
                             bool solveBase) const;
  // Mixes the layer value b with opacity w over the base a: Combine when additive is 0, otherwise
  // a composed with b weighted by w.
  virtual void MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive) const;
  // Channel values: one float for translation and scale, the three Euler angles in degrees for the
  // rotation. WriteChannelValues writes those selected by `mask` (the rotation looks at its three
  // bits, the float channels write their value whatever the mask); both advance the pointer.
  virtual void AppendChannelValues(const CMRSKey& key, std::vector<float>& values) const = 0;
  virtual void WriteChannelValues(const CMRSKey& key, float*& p, unsigned mask) const = 0;
  virtual void ReadChannelValues(CMRSKey& dst, const float*& p) const = 0;

 private:
  unsigned _mask;
  uint32_t _offset;
};
