#include "scene/QuatMath.h"

#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_exponential.hpp>
#include <glm/ext/quaternion_geometric.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>

namespace {

constexpr float kTimeEpsilon = 1e-5f;
constexpr float kExpEpsilon = 1.1920929e-7f;

const Quatf kIdentity(1.f, 0.f, 0.f, 0.f);
// Columns shorter than this give the identity rotation.
constexpr float kColumnEpsilon = 0.00001f;

// Largest-term conversion of an orthonormal basis (a, b, c) = columns X, Y, Z; glm's conversion is
// that method term for term, ties keeping the earlier candidate in the order W, X, Y, Z.
Quatf QuatFromBasis(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
  return glm::quat_cast(glm::mat3(a, b, c));
}

// The shortest rotation that turns +X onto the unit vector `to`; a half turn about Z when `to` is
// -X (every axis perpendicular to X is as short).
Quatf ShortestArcFromX(const Vec3f& to) {
  const float cosine = to.x;
  if (cosine < -1.f + kColumnEpsilon) return Quatf(0.f, 0.f, 0.f, 1.f);
  // (1 + cos, X × to) normalised is the half-angle quaternion.
  const Quatf q(1.f + cosine, 0.f, -to.z, to.y);
  return glm::normalize(q);
}

// Kochanek–Bartels combination of the two segment logarithms, shared by both tangents: `out`
// selects the outgoing weights.
Quatf QuatTangent(const Quatf& q0, float t0, float t1, float t2, const Quatf& q1In, const Quatf& q2In,
                  float tension, float continuity, float bias, bool out) {
  const float span = t2 - t0;
  if (span > -kTimeEpsilon && span < kTimeEpsilon) return kIdentity;
  Quatf q1 = q1In;
  Quatf q2 = q2In;
  if (glm::dot(q0, q1) < 0.f) q1 = -q1;
  if (glm::dot(q1, q2) < 0.f) q2 = -q2;
  const Quatf d01 = glm::log(glm::conjugate(q0) * q1);
  const Quatf d12 = glm::log(glm::conjugate(q1) * q2);
  return quatmath::CombineTangentLogs(d01, d12, t0, t1, t2, tension, continuity, bias, out);
}

// Four floats in one SSE register (the compilers' vector extension).
typedef float Float4 __attribute__((vector_size(16)));

// The basis column over its length: one division of four lanes instead of three divisions, each
// lane rounded as the division of that component alone.
Vec3f ColumnOverLength(const Vec4f& column, float length) {
  Float4 v;
  std::memcpy(&v, &column, sizeof v);
  v /= Float4{length, length, length, length};
  return Vec3f(v[0], v[1], v[2]);
}

// The rotation of the basis of m whose column lengths are given (see GetQuatFromMatrix).
Quatf QuatFromScaledBasis(const Mat4f& m, const Vec3f& lengths) {
  for (int i = 0; i < 3; ++i)
    if (lengths[i] > -kColumnEpsilon && lengths[i] < kColumnEpsilon) return kIdentity;
  const Vec3f a = ColumnOverLength(m[0], lengths[0]);
  const Vec3f b = ColumnOverLength(m[1], lengths[1]);
  const Vec3f c = ColumnOverLength(m[2], lengths[2]);
  const Quatf q = QuatFromBasis(a, b, c);
  // glm::length(q) is the root of glm::dot(q, q).
  const float squared = glm::dot(q, q);
  if (squared >= quatmath::kUnitSquaredLow && squared <= quatmath::kUnitSquaredHigh) return q;
  // Sheared or mirrored basis: rebuild it around X. X parallel to Y leaves no plane to keep (the
  // cross product would be divided by zero): the X axis alone decides, by the shortest arc that
  // turns +X onto it.
  const Vec3f z = glm::cross(a, b);
  const float zLength = glm::length(z);
  if (zLength < kColumnEpsilon) return ShortestArcFromX(a);
  const Vec3f c2 = z / zLength;
  return QuatFromBasis(a, glm::normalize(glm::cross(c2, a)), c2);
}

}  // namespace

void GetQuatFromMatrix(const Mat4f& m, const Vec3f& columnLengths, Quatf& rotation) {
  // One store of the four floats: a caller that copies the key next reads them as one piece, which a
  // store in two halves would make wait.
  const Quatf q = QuatFromScaledBasis(m, columnLengths);
  const Vec4f values(q.x, q.y, q.z, q.w);
  std::memcpy(&rotation, &values, sizeof values);
}

Quatf GetQuatFromMatrix(const Mat4f& m) {
  Quatf rotation;
  GetQuatFromMatrix(m, Vec3f(glm::length(m[0]), glm::length(m[1]), glm::length(m[2])), rotation);
  return rotation;
}

Quatf QuatExp(const Quatf& q) {
  const Vec3f v(q.x, q.y, q.z);
  const float angle = glm::length(v);
  if (angle < kExpEpsilon) return kIdentity;
  const Vec3f axis = v * (std::sin(angle) / angle);
  return Quatf(std::cos(angle), axis.x, axis.y, axis.z);
}

Quatf ComputeQuatTangentOut(const Quatf& q0, float t0, float t1, float t2, const Quatf& q1, const Quatf& q2,
                            float tension, float continuity, float bias) {
  return QuatTangent(q0, t0, t1, t2, q1, q2, tension, continuity, bias, true);
}

Quatf ComputeQuatTangentIn(const Quatf& q0, float t0, float t1, float t2, const Quatf& q1, const Quatf& q2,
                           float tension, float continuity, float bias) {
  return QuatTangent(q0, t0, t1, t2, q1, q2, tension, continuity, bias, false);
}

Quatf QuatHermiteInterpolate(const Quatf& q0, const Quatf& q1, const Quatf& m0, const Quatf& m1, float s) {
  const Quatf d = glm::log(glm::conjugate(q0) * q1);
  const Quatf a = q0 * QuatExp((m0 - d) * 0.5f);
  const Quatf b = q1 * QuatExp((d - m1) * 0.5f);
  return glm::mix(glm::mix(q0, q1, s), glm::mix(a, b, s), 2.f * s * (1.f - s));
}

namespace quatmath {

Quatf CombineTangentLogs(const Quatf& d01, const Quatf& d12, float t0, float t1, float t2, float tension,
                         float continuity, float bias, bool out) {
  const float span = t2 - t0;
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

}  // namespace quatmath
