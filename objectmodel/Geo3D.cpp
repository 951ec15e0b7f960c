#include "objectmodel/Geo3D.h"

#include <Eigen/Eigenvalues>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Geo3D {

namespace {

glm::vec3 Xyz(const tvec4& v) {
  return glm::vec3(v.x, v.y, v.z);
}
tvec4 Direction(const glm::vec3& v) {
  return tvec4(v, 0.f);
}

// Distance from the point to the segment from `from` to `to` (ends included).
float PointToSegment(const tvec4& point, const tvec4& from, const tvec4& to) {
  const tvec4 edge = to - from;
  const float lengthSquared = glm::dot(edge, edge);
  float t = lengthSquared > 0.f ? glm::dot(point - from, edge) / lengthSquared : 0.f;
  t = std::clamp(t, 0.f, 1.f);
  return glm::length(from + t * edge - point);
}

}  // namespace

float GetRawAngle(const tvec4& u, const tvec4& v) {
  constexpr float HalfPi = 1.5707964f;
  constexpr float Pi = 3.1415927f;
  // Unit directions can give a dot product a rounding step beyond 1, whose acos is NaN.
  const float alpha = std::acos(std::clamp(glm::dot(u, v), -1.f, 1.f));
  return alpha > HalfPi ? std::fabs(alpha - Pi) : alpha;
}

float Segment::Distance(const tvec4& point) const {
  const float t = glm::dot(direction, point - start);
  return glm::length(start + t * direction - point);
}

float Segment::Distance(const Segment& other) const {
  const Segment& a = *this;
  const Segment& b = other;
  const glm::vec3 n = glm::cross(Xyz(a.direction), Xyz(b.end - b.start));
  const float nLength = glm::length(n);

  if (nLength < Epsilon) {
    // Parallel: compare the extents of both segments along a's direction.
    struct End {
      float along;
      tvec4 point;
    };
    auto ordered = [&](const Segment& s) {
      End lo{glm::dot(a.direction, s.start), s.start};
      End hi{glm::dot(a.direction, s.end), s.end};
      if (hi.along < lo.along) std::swap(lo, hi);
      return std::make_pair(lo, hi);
    };
    const auto [aLo, aHi] = ordered(a);
    const auto [bLo, bHi] = ordered(b);
    if (aHi.along < bLo.along) return glm::length(aHi.point - bLo.point);
    if (aLo.along > bHi.along) return glm::length(aLo.point - bHi.point);
    // Overlapping extents: the distance between the two lines.
    const tvec4 w = a.start - b.start;
    const float k = glm::dot(a.direction, w);
    const float s = glm::length(w);
    if (std::fabs(k) + Epsilon > s) return 0.f;
    return std::sqrt(s * s - k * k);
  }

  // Nearest points of the two lines: tA along a, tB along b (unit directions), h the signed gap
  // along the common normal.
  const tvec4 nUnit = Direction(n / nLength);
  const tvec4 w = a.start - b.start;
  const float h = glm::dot(nUnit, w);
  const float dirDot = glm::dot(a.direction, b.direction);
  const float dA = glm::dot(a.direction, w);
  const float dB = glm::dot(b.direction, w);
  const float den = 1.f - dirDot * dirDot;
  const float tA = (dirDot * dB - dA) / den;
  const float tB = (dB - dirDot * dA) / den;
  if (-Epsilon < tA && tA < a.length && -Epsilon < tB && tB < b.length) return std::fabs(h);

  // The nearest pair of points lies on the boundary: an end of one segment against the other.
  return std::min({PointToSegment(a.start, b.start, b.end), PointToSegment(a.end, b.start, b.end),
                   PointToSegment(b.start, a.start, a.end), PointToSegment(b.end, a.start, a.end)});
}

bool Segment::GetNearestPoint(const Segment& other, tvec4& out) const {
  const glm::vec3 otherDir = Xyz(other.direction);
  const glm::vec3 n = glm::cross(Xyz(direction), otherDir);
  // m: normal of the plane holding the other line and n. It vanishes exactly when the lines are
  // parallel, and its length equals |direction · m| before normalising.
  const glm::vec3 mRaw = glm::cross(n, otherDir);
  const float mLength = glm::length(mRaw);
  if (mLength < Epsilon) return false;
  const glm::vec3 m = mRaw / mLength;
  const float den = glm::dot(Xyz(direction), m);
  if (-Epsilon < den && den < Epsilon) return false;
  const float t = (glm::dot(m, Xyz(other.start)) - glm::dot(m, Xyz(start))) / den;
  out = start + t * direction;
  return true;
}

bool Segment::IntersectPolygon(const tvec4** vertices, unsigned count, tvec4* out) const {
  if (!vertices || count < 3) return false;
  const tvec4& p = *vertices[0];
  const tvec4& q = *vertices[1];
  const tvec4& r = *vertices[2];
  const glm::vec3 n = glm::cross(Xyz(r - q), Xyz(p - q));
  const float nLength = glm::length(n);
  if (nLength < Epsilon) return false;
  const tvec4 nUnit = Direction(n / nLength);

  const float den = glm::dot(nUnit, direction);
  if (-Epsilon < den && den < Epsilon) return false;
  const float t = glm::dot(nUnit, p - start) / den;
  if (t < Epsilon || t > length) return false;
  const tvec4 hit = start + t * direction;

  for (unsigned i = 0; i < count; ++i) {
    const tvec4& from = *vertices[(i + 1) % count];
    const tvec4& to = *vertices[(i + 2) % count];
    const glm::vec3 side = glm::cross(Xyz(to - from), Xyz(hit - from));
    const float sideLength = glm::length(side);
    // A hit on the edge's line (or a zero-length edge) has no side: it is not inside.
    if (sideLength == 0.f) return false;
    if (glm::dot(Xyz(nUnit), side / sideLength) < Epsilon) return false;
  }
  if (out) *out = hit;
  return true;
}

bool Plane::IntersectRay(const Segment& ray, tvec4& out) {
  const glm::vec3 normal(a, b, c);
  const float den = glm::dot(normal, Xyz(ray.direction));
  if (-Epsilon < den && den < Epsilon) return false;
  const float t = -(glm::dot(normal, Xyz(ray.start)) - d) / den;
  out = ray.start + t * ray.direction;
  return true;
}

void Plane::ProjectVertex(tvec4& out, const tvec4& point) {
  const float h = a * point.x + b * point.y + c * point.z + d;
  out = tvec4(point.x - a * h, point.y - b * h, point.z - c * h, 1.f);
}

void Plane::LeastSquareDistanceBestFitPlane(Plane& out, const std::vector<tvec4>& points) {
  if (points.empty()) {
    out = Plane{0.f, 0.f, 0.f, 0.f};
    return;
  }
  const float n = float(points.size());
  glm::vec3 centroid(0.f);
  for (const tvec4& p : points) centroid += Xyz(p);
  centroid /= n;

  float sxx = 0.f, sxy = 0.f, sxz = 0.f, syy = 0.f, syz = 0.f, szz = 0.f;
  for (const tvec4& p : points) {
    const glm::vec3 q = Xyz(p) - centroid;
    sxx += q.x * q.x;
    sxy += q.x * q.y;
    sxz += q.x * q.z;
    syy += q.y * q.y;
    syz += q.y * q.z;
    szz += q.z * q.z;
  }
  Eigen::Matrix3d covariance;
  covariance << sxx, sxy, sxz, sxy, syy, syz, sxz, syz, szz;
  covariance /= double(n);

  // The covariance is symmetric: its eigenvalues are real and its eigenvectors orthonormal.
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance, Eigen::ComputeEigenvectors);
  const Eigen::Vector3d values = solver.eigenvalues();

  // The normal is the eigenvector of the smallest eigenvalue. Starting from the sum, the first
  // strictly smaller value wins each step, so when all three are zero (every point the same) no
  // direction is chosen and the normal stays zero.
  glm::vec3 normal(0.f);
  float smallest = float(values.sum());
  for (int i = 0; i < 3; ++i) {
    if (float(values[i]) < smallest) {
      smallest = float(values[i]);
      const Eigen::Vector3d v = solver.eigenvectors().col(i);
      normal = glm::vec3(float(v.x()), float(v.y()), float(v.z()));
    }
  }
  out = Plane{normal.x, normal.y, normal.z, -glm::dot(normal, centroid)};
}

}  // namespace Geo3D
