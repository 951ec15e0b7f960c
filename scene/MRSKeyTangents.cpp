#include "scene/MRSKeyTangents.h"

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

// The Kochanek–Bartels combination of the two segment logarithms (tension 0, bias 0); `out`
// selects the outgoing weights. The same operations, in the same order, as the rotation adapter's.
Quatf CombineLogs(const Quatf& d01, const Quatf& d12, float t0, float t1, float t2, float span, float continuity,
                  bool out) {
  const float tension = 0.f;
  const float bias = 0.f;
  const float absC = std::fabs(continuity);
  const float ratio = out ? (t2 - t1) / span : (t1 - t0) / span;
  const float o = absC * 0.5f + (1.f - absC) * ratio;
  const float oneMinusT = 1.f - tension;
  const float c01 = out ? (1.f + continuity) : (1.f - continuity);
  const float c12 = out ? (1.f - continuity) : (1.f + continuity);
  const float w01 = oneMinusT * c01 * (1.f + bias);
  const float w12 = oneMinusT * c12 * (1.f - bias);
  Quatf r;
  r.x = o * (w01 * d01.x + w12 * d12.x);
  r.y = o * (w01 * d01.y + w12 * d12.y);
  r.z = o * (w01 * d01.z + w12 * d12.z);
  r.w = o * (w01 * d01.w + w12 * d12.w);
  return r;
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
  if (computeIn) in = CombineLogs(d01, d12, t0, t1, t2, span, sideIn.continuity, false);
  if (computeOut) out = CombineLogs(d01, d12, t0, t1, t2, span, sideOut.continuity, true);
}

void FloatTangents(float prev, float cur, float next, float t0, float t1, float t2, const CMRSTangentSide& sideIn,
                   const CMRSTangentSide& sideOut, float& in, float& out) {
  if (sideIn.kind == CMRSTangentSide::Flat)
    in = 0.f;
  else if (sideIn.kind == CMRSTangentSide::Compute)
    in = keycomposers::FloatTangent(prev, cur, next, t0, t1, t2, 0.f, sideIn.continuity, 0.f, false);
  if (sideOut.kind == CMRSTangentSide::Flat)
    out = 0.f;
  else if (sideOut.kind == CMRSTangentSide::Compute)
    out = keycomposers::FloatTangent(prev, cur, next, t0, t1, t2, 0.f, sideOut.continuity, 0.f, true);
}

}  // namespace

void ComputeMRSKeyTangentsBothSides(const CMRSKey& prev, const CMRSKey& cur, const CMRSKey& next, float tPrev,
                                    float tCur, float tNext, const CMRSTangentSide sideIn[7],
                                    const CMRSTangentSide sideOut[7], CMRSKey& in, CMRSKey& out,
                                    CQuatSegmentLogMemo* memo) {
  // The groups in adapter order, each read from prev, cur and next before it is written.
  FloatTangents(prev.translationX, cur.translationX, next.translationX, tPrev, tCur, tNext, sideIn[0], sideOut[0],
                in.translationX, out.translationX);
  FloatTangents(prev.translationY, cur.translationY, next.translationY, tPrev, tCur, tNext, sideIn[1], sideOut[1],
                in.translationY, out.translationY);
  FloatTangents(prev.translationZ, cur.translationZ, next.translationZ, tPrev, tCur, tNext, sideIn[2], sideOut[2],
                in.translationZ, out.translationZ);
  RotationTangents(prev.rotation, cur.rotation, next.rotation, tPrev, tCur, tNext, sideIn[3], sideOut[3],
                   in.rotation, out.rotation, memo);
  FloatTangents(prev.scaleX, cur.scaleX, next.scaleX, tPrev, tCur, tNext, sideIn[4], sideOut[4], in.scaleX,
                out.scaleX);
  FloatTangents(prev.scaleY, cur.scaleY, next.scaleY, tPrev, tCur, tNext, sideIn[5], sideOut[5], in.scaleY,
                out.scaleY);
  FloatTangents(prev.scaleZ, cur.scaleZ, next.scaleZ, tPrev, tCur, tNext, sideIn[6], sideOut[6], in.scaleZ,
                out.scaleZ);
}
