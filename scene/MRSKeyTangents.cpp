#include "scene/MRSKeyTangents.h"

#include "scene/QuatMath.h"
#include "scene/internal/KeyComposers.h"

#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_exponential.hpp>
#include <glm/ext/quaternion_geometric.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>

namespace {

// Below this span between the neighbours' times a rotation tangent is the identity.
constexpr float kTimeEpsilon = 1e-5f;

// log(conj(a) · b), taken from `memo` when it was computed from the same product.
Quatf SegmentLog(const Quatf& a, const Quatf& b, CQuatSegmentLogMemo* memo) {
  const Quatf product = glm::conjugate(a) * b;
  if (memo && memo->valid && std::memcmp(&memo->product, &product, sizeof product) == 0) return memo->log;
  const Quatf log = glm::log(product);
  if (memo) {
    memo->product = product;
    memo->log = log;
    memo->valid = true;
  }
  return log;
}

void RotationTangents(const Quatf& q0, const Quatf& q1In, const Quatf& q2In, float t0, float t1, float t2,
                      const CMRSTangentSide& sideIn, const CMRSTangentSide& sideOut, Quatf& in, Quatf& out,
                      CQuatSegmentLogMemo* memo) {
  if (sideIn.kind == CMRSTangentSide::Flat) in = keycomposers::Identity();
  if (sideOut.kind == CMRSTangentSide::Flat) out = keycomposers::Identity();
  const bool computeIn = sideIn.kind == CMRSTangentSide::Compute;
  const bool computeOut = sideOut.kind == CMRSTangentSide::Compute;
  if (!computeIn && !computeOut) return;
  const float span = t2 - t0;
  if (span > -kTimeEpsilon && span < kTimeEpsilon) {
    if (computeIn) in = keycomposers::Identity();
    if (computeOut) out = keycomposers::Identity();
    return;
  }
  Quatf q1 = q1In;
  Quatf q2 = q2In;
  if (glm::dot(q0, q1) < 0.f) q1 = -q1;
  if (glm::dot(q1, q2) < 0.f) q2 = -q2;
  const Quatf d01 = SegmentLog(q0, q1, memo);
  const Quatf d12 = SegmentLog(q1, q2, memo);
  if (computeIn) in = quatmath::CombineTangentLogs(d01, d12, t0, t1, t2, 0.f, sideIn.continuity, 0.f, false);
  if (computeOut) out = quatmath::CombineTangentLogs(d01, d12, t0, t1, t2, 0.f, sideOut.continuity, 0.f, true);
}

// The factors of a float channel's Kochanek–Bartels tangent (tension 0, bias 0) that depend on the
// times and the continuity alone: every channel of a key with one continuity shares them, so that
// a key pays one division per side instead of one per channel and side. The same operations, in the
// same order, as the float adapters' tangents.
struct FloatWeights {
  // The neighbours are too close in time: the tangent is 0.
  bool zero = true;
  float f = 0.f;
  float wPrev = 0.f;
  float wNext = 0.f;
};

FloatWeights WeightsOf(float tPrev, float tCur, float tNext, float continuity, bool out) {
  const float tension = 0.f;
  const float bias = 0.f;
  FloatWeights w;
  const float span = tNext - tPrev;
  if (span > -kTimeEpsilon && span < kTimeEpsilon) return w;
  const float absK = std::fabs(continuity);
  const float ratio = out ? (tNext - tCur) / span : (tCur - tPrev) / span;
  w.zero = false;
  w.f = 0.5f * absK + (1.f - absK) * ratio;
  const float oneMinusT = 1.f - tension;
  const float cPrev = out ? (1.f + continuity) : (1.f - continuity);
  const float cNext = out ? (1.f - continuity) : (1.f + continuity);
  w.wPrev = oneMinusT * cPrev * (1.f + bias);
  w.wNext = oneMinusT * cNext * (1.f - bias);
  return w;
}

inline __attribute__((always_inline)) float Tangent(const FloatWeights& w, float prev, float cur, float next) {
  return w.zero ? 0.f : w.f * (w.wPrev * (cur - prev) + w.wNext * (next - cur));
}

// The weights of one side of a key, kept for the continuity they were made with.
class SideWeights {
 public:
  SideWeights(float tPrev, float tCur, float tNext, bool out) : _tPrev(tPrev), _tCur(tCur), _tNext(tNext), _out(out) {}
  inline __attribute__((always_inline)) const FloatWeights& For(float continuity) {
    if (!_made || std::memcmp(&continuity, &_continuity, sizeof continuity) != 0) {
      _weights = WeightsOf(_tPrev, _tCur, _tNext, continuity, _out);
      _continuity = continuity;
      _made = true;
    }
    return _weights;
  }

 private:
  float _tPrev, _tCur, _tNext;
  bool _out;
  bool _made = false;
  float _continuity = 0.f;
  FloatWeights _weights;
};

inline __attribute__((always_inline)) void FloatTangents(float prev, float cur, float next, const CMRSTangentSide& sideIn, const CMRSTangentSide& sideOut,
                   SideWeights& weightsIn, SideWeights& weightsOut, float& in, float& out) {
  if (sideIn.kind == CMRSTangentSide::Flat)
    in = 0.f;
  else if (sideIn.kind == CMRSTangentSide::Compute)
    in = Tangent(weightsIn.For(sideIn.continuity), prev, cur, next);
  if (sideOut.kind == CMRSTangentSide::Flat)
    out = 0.f;
  else if (sideOut.kind == CMRSTangentSide::Compute)
    out = Tangent(weightsOut.For(sideOut.continuity), prev, cur, next);
}

// The float channel groups (translation x, y, z, scale x, y, z) in adapter order.
constexpr int kFloatGroups[] = {0, 1, 2, 4, 5, 6};

// Whether every float group of one side is computed with the continuity of the first one (the same
// bits): the side's weights then serve all six channels as they are.
bool FloatGroupsComputedAlike(const CMRSTangentSide side[7]) {
  for (int g : kFloatGroups)
    if (side[g].kind != CMRSTangentSide::Compute ||
        std::memcmp(&side[g].continuity, &side[0].continuity, sizeof(float)) != 0)
      return false;
  return true;
}

}  // namespace

void ComputeMRSKeyTangentsBothSides(const CMRSKey& prev, const CMRSKey& cur, const CMRSKey& next, float tPrev,
                                    float tCur, float tNext, const CMRSTangentSide sideIn[7],
                                    const CMRSTangentSide sideOut[7], CMRSKey& in, CMRSKey& out,
                                    CQuatSegmentLogMemo* memo) {
  // The groups in adapter order, each read from prev, cur and next before it is written.
  if (FloatGroupsComputedAlike(sideIn) && FloatGroupsComputedAlike(sideOut)) {
    // Mostly so: one set of weights per side, no choice per channel.
    const FloatWeights wIn = WeightsOf(tPrev, tCur, tNext, sideIn[0].continuity, false);
    const FloatWeights wOut = WeightsOf(tPrev, tCur, tNext, sideOut[0].continuity, true);
    auto channel = [&wIn, &wOut](float p, float c, float x, float& i, float& o) {
      const float ti = Tangent(wIn, p, c, x);
      const float to = Tangent(wOut, p, c, x);
      i = ti;
      o = to;
    };
    channel(prev.translationX, cur.translationX, next.translationX, in.translationX, out.translationX);
    channel(prev.translationY, cur.translationY, next.translationY, in.translationY, out.translationY);
    channel(prev.translationZ, cur.translationZ, next.translationZ, in.translationZ, out.translationZ);
    RotationTangents(prev.rotation, cur.rotation, next.rotation, tPrev, tCur, tNext, sideIn[3], sideOut[3],
                     in.rotation, out.rotation, memo);
    channel(prev.scaleX, cur.scaleX, next.scaleX, in.scaleX, out.scaleX);
    channel(prev.scaleY, cur.scaleY, next.scaleY, in.scaleY, out.scaleY);
    channel(prev.scaleZ, cur.scaleZ, next.scaleZ, in.scaleZ, out.scaleZ);
    return;
  }
  SideWeights weightsIn(tPrev, tCur, tNext, false);
  SideWeights weightsOut(tPrev, tCur, tNext, true);
  FloatTangents(prev.translationX, cur.translationX, next.translationX, sideIn[0], sideOut[0], weightsIn,
                weightsOut, in.translationX, out.translationX);
  FloatTangents(prev.translationY, cur.translationY, next.translationY, sideIn[1], sideOut[1], weightsIn,
                weightsOut, in.translationY, out.translationY);
  FloatTangents(prev.translationZ, cur.translationZ, next.translationZ, sideIn[2], sideOut[2], weightsIn,
                weightsOut, in.translationZ, out.translationZ);
  RotationTangents(prev.rotation, cur.rotation, next.rotation, tPrev, tCur, tNext, sideIn[3], sideOut[3],
                   in.rotation, out.rotation, memo);
  FloatTangents(prev.scaleX, cur.scaleX, next.scaleX, sideIn[4], sideOut[4], weightsIn, weightsOut, in.scaleX,
                out.scaleX);
  FloatTangents(prev.scaleY, cur.scaleY, next.scaleY, sideIn[5], sideOut[5], weightsIn, weightsOut, in.scaleY,
                out.scaleY);
  FloatTangents(prev.scaleZ, cur.scaleZ, next.scaleZ, sideIn[6], sideOut[6], weightsIn, weightsOut, in.scaleZ,
                out.scaleZ);
}

namespace {

// The weights of each side (in, out) for continuity 0 and -1 of one key's pattern of gaps. A
// rotation side's are the factors of CombineTangentLogs with tension and bias 0, term for term.
struct GapWeights {
  int32_t gapBefore = 0, gapAfter = 0;
  FloatWeights weights[2][2];
};

// The weights of the last few patterns of gaps met. Integer times of at most 2^23 in size, and
// their differences, are exact floats: weights made from them depend on the gaps alone, and serve
// every key with the same gaps (the keys beside moved keys mostly come in a few patterns).
class GapWeightsKept {
 public:
  const GapWeights& For(int32_t tp, int32_t tc, int32_t tn) {
    constexpr int32_t kExactTime = 1 << 23;
    const bool exact = tp >= -kExactTime && tp <= kExactTime && tc >= -kExactTime && tc <= kExactTime &&
                       tn >= -kExactTime && tn <= kExactTime;
    // Only exact times are subtracted: the gaps of far apart times would not fit.
    const int32_t before = exact ? tc - tp : 0, after = exact ? tn - tc : 0;
    if (exact)
      for (size_t slot = 0; slot < _count; ++slot)
        if (_kept[slot].gapBefore == before && _kept[slot].gapAfter == after) return _kept[slot];
    const float fp = static_cast<float>(tp), fc = static_cast<float>(tc), fn = static_cast<float>(tn);
    // A pattern of inexact times is made in the slot after the kept ones, and not kept.
    GapWeights& w = exact ? _kept[_next] : _inexact;
    for (const bool outSide : {false, true}) {
      w.weights[outSide][0] = WeightsOf(fp, fc, fn, 0.f, outSide);
      w.weights[outSide][1] = WeightsOf(fp, fc, fn, -1.f, outSide);
    }
    w.gapBefore = before;
    w.gapAfter = after;
    if (exact) {
      _next = (_next + 1) % kKept;
      _count = _count < kKept ? _count + 1 : kKept;
    }
    return w;
  }

 private:
  static constexpr size_t kKept = 4;
  GapWeights _kept[kKept];
  GapWeights _inexact;
  size_t _count = 0, _next = 0;
};

// The tangents of the keys keyOf(0) .. keyOf(count - 1), ascending, each between two others:
// mask[i] gives key keyOf(i)'s continuities, in[i] and out[i] take its tangents. With `fetchAhead`
// the neighbours of later keys are fetched ahead (keys listed apart, which the hardware does not
// foresee).
template <bool fetchAhead, class KeyOf>
void InteriorKeyTangents(const CMRSKey* values, const int32_t* times, const uint16_t* linear, size_t count,
                         const KeyOf& keyOf, CMRSKey* in, CMRSKey* out) {
  GapWeightsKept kept;
  CQuatSegmentLogMemo memo;
  constexpr size_t kAhead = 4;
  for (size_t index = 0; index < count; ++index) {
    if (fetchAhead && index + kAhead < count) {
      const size_t ahead = keyOf(index + kAhead);
      __builtin_prefetch(values + ahead - 1);
      __builtin_prefetch(reinterpret_cast<const char*>(values + ahead + 2) - 1);
      __builtin_prefetch(times + ahead);
    }
    const size_t k = keyOf(index);
    const GapWeights& gaps = kept.For(times[k - 1], times[k], times[k + 1]);
    const FloatWeights(&weights)[2][2] = gaps.weights;
    CMRSKey& i = in[index];
    CMRSKey& o = out[index];
    // Every side's weights come from the same span: neighbours too close in time give flat
    // tangents (`zero`) on every side, where the rotation's are the identity.
    if (weights[0][0].zero) {
      i.translationX = i.translationY = i.translationZ = i.scaleX = i.scaleY = i.scaleZ = 0.f;
      o.translationX = o.translationY = o.translationZ = o.scaleX = o.scaleY = o.scaleZ = 0.f;
      i.rotation = keycomposers::Identity();
      o.rotation = keycomposers::Identity();
      continue;
    }
    const unsigned mask = linear[index];
    const CMRSKey& p = values[k - 1];
    const CMRSKey& c = values[k];
    const CMRSKey& x = values[k + 1];
    // Tangent() without its test of `zero`, known clear here.
    const auto side = [](const FloatWeights& w, float prev, float cur, float next) {
      return w.f * (w.wPrev * (cur - prev) + w.wNext * (next - cur));
    };
    const auto floats = [&](unsigned group, float prev, float cur, float next, float& tangentIn,
                            float& tangentOut) {
      tangentIn = side(weights[0][(mask >> group) & 1u], prev, cur, next);
      tangentOut = side(weights[1][(mask >> (8 + group)) & 1u], prev, cur, next);
    };
    floats(0, p.translationX, c.translationX, x.translationX, i.translationX, o.translationX);
    floats(1, p.translationY, c.translationY, x.translationY, i.translationY, o.translationY);
    floats(2, p.translationZ, c.translationZ, x.translationZ, i.translationZ, o.translationZ);
    // The rotation as RotationTangents computes it.
    Quatf q1 = c.rotation;
    Quatf q2 = x.rotation;
    if (glm::dot(p.rotation, q1) < 0.f) q1 = -q1;
    if (glm::dot(q1, q2) < 0.f) q2 = -q2;
    const Quatf d01 = SegmentLog(p.rotation, q1, &memo);
    const Quatf d12 = SegmentLog(q1, q2, &memo);
    const auto combine = [&d01, &d12](const FloatWeights& w, Quatf& r) {
      r.x = w.f * (w.wPrev * d01.x + w.wNext * d12.x);
      r.y = w.f * (w.wPrev * d01.y + w.wNext * d12.y);
      r.z = w.f * (w.wPrev * d01.z + w.wNext * d12.z);
      r.w = w.f * (w.wPrev * d01.w + w.wNext * d12.w);
    };
    combine(weights[0][(mask >> 3) & 1u], i.rotation);
    combine(weights[1][(mask >> 11) & 1u], o.rotation);
    floats(4, p.scaleX, c.scaleX, x.scaleX, i.scaleX, o.scaleX);
    floats(5, p.scaleY, c.scaleY, x.scaleY, i.scaleY, o.scaleY);
    floats(6, p.scaleZ, c.scaleZ, x.scaleZ, i.scaleZ, o.scaleZ);
  }
}

}  // namespace

void ComputeMRSInteriorKeyTangents(const CMRSKey* values, const int32_t* times, const uint16_t* linear,
                                   size_t first, size_t last, CMRSKey* in, CMRSKey* out) {
  if (last <= first) return;
  InteriorKeyTangents<false>(
      values, times, linear + first, last - first, [first](size_t index) { return first + index; },
      in + first, out + first);
}

void ComputeMRSListedKeyTangents(const CMRSKey* values, const int32_t* times, const uint32_t* keys,
                                 const uint16_t* linear, size_t count, CMRSKey* in, CMRSKey* out) {
  InteriorKeyTangents<true>(
      values, times, linear, count, [keys](size_t index) { return size_t(keys[index]); }, in, out);
}
