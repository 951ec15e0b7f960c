#pragma once

#include <glm/vec4.hpp>

#include <vector>

// Single-precision geometry on homogeneous four-component vectors, for picking rays,
// manipulators and plane fitting. Points have w = 1, directions w = 0. The tolerance of every
// comparison is Epsilon.
namespace Geo3D {

using tvec4 = glm::vec4;

constexpr float Epsilon = 1e-5f;

// The angle in radians, in [0, pi/2], between the lines along the unit directions u and v: a
// direction and its opposite make the angle 0.
float GetRawAngle(const tvec4& u, const tvec4& v);

// A segment, or a picking ray from the near to the far point of a pixel. Whoever builds one fills
// all four fields consistently: direction = (end - start) / length, with w = 0.
struct Segment {
  tvec4 direction;
  float length;
  tvec4 start;
  tvec4 end;

  // Distance from the point to the whole line through the segment (not clamped to its ends).
  float Distance(const tvec4& point) const;
  // Distance between the two segments, ends included.
  float Distance(const Segment& other) const;
  // The point of this segment's line nearest to the other segment's line (anywhere on the line).
  // False for parallel lines; out is written only on true.
  bool GetNearestPoint(const Segment& other, tvec4& out) const;
  // Where the segment crosses the planar convex polygon of `count` vertices (at least 3), strictly
  // past its start and inside the polygon (a point on an edge does not count). False when it
  // misses, is parallel to the polygon or the polygon is degenerate; out, when given, is written
  // only on true.
  bool IntersectPolygon(const tvec4** vertices, unsigned count, tvec4* out) const;
};

// A plane with unit normal (a, b, c) and offset d. IntersectRay reads it as a·x + b·y + c·z = d;
// ProjectVertex and the best fit as a·x + b·y + c·z + d = 0.
struct Plane {
  float a;
  float b;
  float c;
  float d;

  // Where the ray's line meets the plane (a·x + b·y + c·z = d), also behind the start or past the
  // end. False when the ray is parallel to the plane; out is written only on true.
  bool IntersectRay(const Segment& ray, tvec4& out);
  // The orthogonal projection of the point on the plane (a·x + b·y + c·z + d = 0), with w = 1.
  void ProjectVertex(tvec4& out, const tvec4& point);
  // The least-squares plane through the points (a·x + b·y + c·z + d = 0); the sign of its normal is
  // arbitrary. When the points do not span a direction (all equal, or no point at all) the normal
  // is (0, 0, 0).
  static void LeastSquareDistanceBestFitPlane(Plane& out, const std::vector<tvec4>& points);
};

}  // namespace Geo3D
