/*
 * Checks the line, segment, polygon and plane geometry of Geo3D against results worked out by
 * hand, and against seeded random input that repeats from run to run. Small helpers build points,
 * unit directions and segments, and a comparer checks vectors component by component. Where a call
 * is expected to fail, the output usually starts as a poison value and must still hold it
 * afterwards, so failure also means an untouched output. The tests share constants but no mutable
 * state, so their order does not matter.
 */
#include "objectmodel/Geo3D.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Geo3D::Plane;
using Geo3D::Segment;
using Geo3D::tvec4;

constexpr float kPi = 3.14159265f;
const tvec4 kPoison(-777.f, -777.f, -777.f, -777.f);

// Points carry w = 1, so subtracting two of them gives w = 0 and four-component lengths equal
// plain 3D distances.
tvec4 Pt(float x, float y, float z) {
  return tvec4(x, y, z, 1.f);
}
// The input must not be the zero vector, since normalising divides by its length.
tvec4 Dir(float x, float y, float z) {
  return glm::normalize(tvec4(x, y, z, 0.f));
}

// The end points must differ, or the division by a zero length gives a NaN direction. From (3, 0,
// 0) to (5, 0, 0) the result has direction (1, 0, 0, 0) and length 2.
Segment Seg(const tvec4& from, const tvec4& to) {
  const float length = glm::length(to - from);
  return Segment{(to - from) / length, length, from, to};
}

testing::AssertionResult Near(const tvec4& expected, const tvec4& actual, float tolerance = 1e-4f) {
  // The test is written as a negated <= so that a NaN component fails too; a plain > would let it
  // through. Including w catches a result that is not a proper point.
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(expected[i] - actual[i]) <= tolerance))
      return testing::AssertionFailure()
             << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w
             << ") got (" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
  return testing::AssertionSuccess();
}

TEST(Geometry, RawAngleIsBetweenLines) {
  const float quarter = kPi / 4;
  struct Case {
    tvec4 u, v;
    float angle;
  };
  // Opposite directions describe the same line, so angles fold into 0 to 90 degrees: (1, 0, 0) and
  // (-1, 1, 0) are 135 degrees apart as vectors but 45 as lines.
  const Case cases[] = {{Dir(1, 0, 0), Dir(1, 0, 0), 0.f},      {Dir(1, 0, 0), Dir(-1, 0, 0), 0.f},
                        {Dir(1, 0, 0), Dir(0, 1, 0), kPi / 2},  {Dir(1, 0, 0), Dir(1, 1, 0), quarter},
                        {Dir(1, 0, 0), Dir(-1, 1, 0), quarter}, {Dir(0, 0, 1), Dir(0, 1, -1), quarter}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << " " << c.v.y << " " << c.v.z);
    EXPECT_NEAR(Geo3D::GetRawAngle(c.u, c.v), c.angle, 1e-5f);
    EXPECT_NEAR(Geo3D::GetRawAngle(c.v, c.u), c.angle, 1e-5f);
  }
  // Normalised directions whose dot product with themselves rounds above 1 still give 0, and no
  // pair exceeds a right angle.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coord(-1.f, 1.f);
  for (int i = 0; i < 2000; ++i) {
    const tvec4 u = Dir(coord(random), coord(random), coord(random) + 0.01f);
    const tvec4 v = Dir(coord(random), coord(random), coord(random) + 0.01f);
    // The tolerance is looser here because the arc cosine is steep near 1: a dot product of about
    // 1 - 6e-8, one float step below 1, already corresponds to an angle of roughly 3.5e-4.
    ASSERT_NEAR(Geo3D::GetRawAngle(u, u), 0.f, 1e-3f);
    ASSERT_NEAR(Geo3D::GetRawAngle(u, -u), 0.f, 1e-3f);
    const float angle = Geo3D::GetRawAngle(u, v);
    ASSERT_GE(angle, 0.f);
    ASSERT_LE(angle, kPi / 2 + 1e-6f);
  }
}

TEST(Geometry, PointDistanceMeasuresToTheWholeLine) {
  // On the x axis, a point's distance to the line is the length of its (y, z) part, and x drops
  // out.
  const Segment s = Seg(Pt(0, 0, 0), Pt(1, 0, 0));
  EXPECT_NEAR(s.Distance(Pt(0.5f, 2, 0)), 2.f, 1e-6f);
  EXPECT_NEAR(s.Distance(Pt(5, 0, 3)), 3.f, 1e-6f);  // beyond the end: the extended line
  EXPECT_NEAR(s.Distance(Pt(-4, 0, 0)), 0.f, 1e-6f);
}

TEST(Geometry, SegmentDistance) {
  struct Case {
    const char* name;
    Segment a, b;
    float distance;
  };
  // Unlike the point distance above, the ends count here. The offset parallel pair is nearest from
  // (1, 0, 0) to (3, 1, 0), giving sqrt(4 + 1); the skew pair past both ends goes from (1, 0, 0)
  // to (3, 2, 1), giving sqrt(4 + 4 + 1).
  const Case cases[] = {
      {"collinear, overlapping", Seg(Pt(0, 0, 0), Pt(2, 0, 0)), Seg(Pt(1, 0, 0), Pt(3, 0, 0)), 0.f},
      {"parallel side by side", Seg(Pt(0, 0, 0), Pt(2, 0, 0)), Seg(Pt(0, 1, 0), Pt(2, 1, 0)), 1.f},
      {"antiparallel side by side", Seg(Pt(0, 0, 0), Pt(2, 0, 0)), Seg(Pt(3, 0, 1), Pt(1, 0, 1)), 1.f},
      {"one after the other", Seg(Pt(0, 0, 0), Pt(1, 0, 0)), Seg(Pt(3, 0, 0), Pt(5, 0, 0)), 2.f},
      {"one before the other", Seg(Pt(3, 0, 0), Pt(5, 0, 0)), Seg(Pt(1, 0, 0), Pt(0, 0, 0)), 2.f},
      {"parallel, apart and offset", Seg(Pt(0, 0, 0), Pt(1, 0, 0)), Seg(Pt(3, 1, 0), Pt(4, 1, 0)),
       std::sqrt(5.f)},
      {"skew, crossing over", Seg(Pt(-1, 0, 0), Pt(1, 0, 0)), Seg(Pt(0, -1, 3), Pt(0, 1, 3)), 3.f},
      {"crossing", Seg(Pt(-1, 0, 0), Pt(1, 0, 0)), Seg(Pt(0, -1, 0), Pt(0, 1, 0)), 0.f},
      {"skew, both nearest points past the ends", Seg(Pt(0, 0, 0), Pt(1, 0, 0)),
       Seg(Pt(3, 2, 1), Pt(3, 3, 1)), std::sqrt(9.f)},
      // The nearest point of the lines lies inside one segment but past the end of the other:
      // the distance is from that end to the first segment, not between two ends.
      {"T, stem short of the bar", Seg(Pt(-1, 0, 0), Pt(1, 0, 0)), Seg(Pt(0, 2, 0), Pt(0, 3, 0)), 2.f},
      {"skew, one end near the middle", Seg(Pt(-5, 0, 0), Pt(5, 0, 0)), Seg(Pt(1, 1, 1), Pt(1, 4, 1)),
       std::sqrt(2.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both orders must agree, which exercises each uneven case with the roles of the segments
    // swapped.
    EXPECT_NEAR(c.a.Distance(c.b), c.distance, 1e-4f);
    EXPECT_NEAR(c.b.Distance(c.a), c.distance, 1e-4f);
  }
}

TEST(Geometry, NearestPointBetweenLines) {
  tvec4 out = kPoison;
  // Parallel lines have no single nearest point.
  EXPECT_FALSE(Seg(Pt(0, 0, 0), Pt(1, 0, 0)).GetNearestPoint(Seg(Pt(0, 1, 0), Pt(-3, 1, 0)), out));
  EXPECT_FALSE(Seg(Pt(0, 0, 0), Pt(1, 0, 0)).GetNearestPoint(Seg(Pt(0, 0, 0), Pt(1, 0, 0)), out));
  // Checked after both failed calls, so neither the separate nor the coincident parallel lines may
  // write the output.
  EXPECT_TRUE(Near(kPoison, out));

  // Crossing lines meet at their crossing point, even outside both segments.
  EXPECT_TRUE(Seg(Pt(0, 0, 0), Pt(1, 0, 0)).GetNearestPoint(Seg(Pt(3, 1, 0), Pt(3, 2, 0)), out));
  EXPECT_TRUE(Near(Pt(3, 0, 0), out));
  // Skew lines: the point of this line over the other.
  EXPECT_TRUE(Seg(Pt(1, 1, 1), Pt(1, 1, 3)).GetNearestPoint(Seg(Pt(-2, 4, -1), Pt(0, 2, -1)), out));
  // One line is x = 1, y = 1; the other is x + y = 2 in the plane z = -1. Both pass through (1, 1,
  // -1), so swapping them gives the same point.
  EXPECT_TRUE(Near(Pt(1, 1, -1), out));
  EXPECT_TRUE(Seg(Pt(-2, 4, -1), Pt(0, 2, -1)).GetNearestPoint(Seg(Pt(1, 1, 1), Pt(1, 1, 3)), out));
  EXPECT_TRUE(Near(Pt(1, 1, -1), out));
}

TEST(Geometry, SegmentThroughPolygon) {
  const tvec4 square[] = {Pt(-1, -1, 0), Pt(1, -1, 0), Pt(1, 1, 0), Pt(-1, 1, 0)};
  const tvec4* ccw[] = {&square[0], &square[1], &square[2], &square[3]};
  // Reversed vertex order flips the polygon's normal, yet the hit must stay the same.
  const tvec4* cw[] = {&square[3], &square[2], &square[1], &square[0]};
  // Lies in z = 2 with its hypotenuse on x + y = 4, so (1, 1) is inside and (3, 3) outside.
  const tvec4 triangle[] = {Pt(0, 0, 2), Pt(4, 0, 2), Pt(0, 4, 2)};
  const tvec4* tri[] = {&triangle[0], &triangle[1], &triangle[2]};
  // Three points on one line span no area and define no normal. The ray tested against them does
  // pass through the middle point, and still must miss.
  const tvec4 line[] = {Pt(0, 0, 0), Pt(1, 0, 0), Pt(2, 0, 0)};
  const tvec4* collinear[] = {&line[0], &line[1], &line[2]};

  struct Case {
    const char* name;
    Segment ray;
    const tvec4** polygon;
    unsigned count;
    bool hits;
    // Read only when hits is true; misses leave it empty and are compared with the poison value
    // instead.
    tvec4 point;
  };
  const Case cases[] = {
      {"through the middle", Seg(Pt(0.2f, 0.3f, 5), Pt(0.2f, 0.3f, -5)), ccw, 4, true, Pt(0.2f, 0.3f, 0)},
      {"other winding", Seg(Pt(0.2f, 0.3f, 5), Pt(0.2f, 0.3f, -5)), cw, 4, true, Pt(0.2f, 0.3f, 0)},
      {"from below", Seg(Pt(-0.5f, 0.5f, -1), Pt(-0.5f, 0.5f, 1)), ccw, 4, true, Pt(-0.5f, 0.5f, 0)},
      {"slanted", Seg(Pt(-2, 0, 2), Pt(2, 0, -2)), ccw, 4, true, Pt(0, 0, 0)},
      {"outside", Seg(Pt(2, 0, 5), Pt(2, 0, -5)), ccw, 4, false, {}},
      {"on an edge", Seg(Pt(1, 0, 5), Pt(1, 0, -5)), ccw, 4, false, {}},
      {"too short", Seg(Pt(0, 0, 5), Pt(0, 0, 1)), ccw, 4, false, {}},
      {"pointing away", Seg(Pt(0, 0, 5), Pt(0, 0, 9)), ccw, 4, false, {}},
      {"parallel", Seg(Pt(-5, 0, 0.5f), Pt(5, 0, 0.5f)), ccw, 4, false, {}},
      {"triangle, inside", Seg(Pt(1, 1, 0), Pt(1, 1, 4)), tri, 3, true, Pt(1, 1, 2)},
      {"triangle, past the hypotenuse", Seg(Pt(3, 3, 0), Pt(3, 3, 4)), tri, 3, false, {}},
      {"degenerate polygon", Seg(Pt(1, 0, 1), Pt(1, 0, -1)), collinear, 3, false, {}},
      {"fewer than three vertices", Seg(Pt(0, 0, 5), Pt(0, 0, -5)), ccw, 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tvec4 out = kPoison;
    EXPECT_EQ(c.ray.IntersectPolygon(c.polygon, c.count, &out), c.hits);
    EXPECT_TRUE(Near(c.hits ? c.point : kPoison, out));
    // The output pointer is optional: with null the call must return the same answer.
    EXPECT_EQ(c.ray.IntersectPolygon(c.polygon, c.count, nullptr), c.hits);
  }
}

TEST(Geometry, PlaneIntersectsRayLine) {
  // IntersectRay takes d as the dot product of normal and point, so d = 2 means y = 2.
  // ProjectVertex and the fitted planes below use the opposite sign, where z = 2 has d = -2.
  Plane plane{0, 1, 0, 2};  // y = 2
  tvec4 out = kPoison;
  EXPECT_TRUE(plane.IntersectRay(Seg(Pt(1, 0, 3), Pt(1, 10, 3)), out));
  EXPECT_TRUE(Near(Pt(1, 2, 3), out));
  // Behind the start, and past the end, still count.
  EXPECT_TRUE(plane.IntersectRay(Seg(Pt(0, 5, 0), Pt(1, 6, 0)), out));
  // Going from (0, 5, 0) along (1, 1, 0), y falls to 2 three units backwards in x, hence x = -3.
  EXPECT_TRUE(Near(Pt(-3, 2, 0), out));
  EXPECT_TRUE(plane.IntersectRay(Seg(Pt(0, 0, 0), Pt(0, 1, 0)), out));
  EXPECT_TRUE(Near(Pt(0, 2, 0), out));

  // The successful calls above overwrote the output, so it is poisoned again before the failing
  // ones.
  out = kPoison;
  EXPECT_FALSE(plane.IntersectRay(Seg(Pt(0, 0, 0), Pt(5, 0, 1)), out));
  // Within the tolerance of parallel.
  const tvec4 almost(1.f, 5e-6f, 0.f, 0.f);
  // The direction climbs 5e-6 per unit, so the exact crossing with y = 2 would be near x = 400000;
  // it must be reported as parallel instead.
  EXPECT_FALSE(plane.IntersectRay(Segment{almost, 1.f, Pt(0, 0, 0), Pt(0, 0, 0) + almost}, out));
  EXPECT_TRUE(Near(kPoison, out));
}

TEST(Geometry, ProjectVertexOnPlane) {
  Plane plane{0, 0, 1, -2};  // z = 2
  tvec4 out;
  plane.ProjectVertex(out, Pt(1, 2, 5));
  EXPECT_TRUE(Near(Pt(1, 2, 2), out));
  plane.ProjectVertex(out, tvec4(4, -3, 2, 0));  // on the plane: unchanged, w becomes 1
  EXPECT_TRUE(Near(Pt(4, -3, 2), out));

  const tvec4 n = Dir(1, 1, 1);
  Plane slanted{n.x, n.y, n.z, -1};
  slanted.ProjectVertex(out, Pt(3, 0, 0));
  EXPECT_NEAR(glm::dot(n, out - tvec4(0, 0, 0, 1)), 1.f, 1e-5f);
  // A zero cross product means the point moved along the normal. Together with lying on the plane,
  // that pins down the perpendicular foot.
  EXPECT_NEAR(glm::length(glm::cross(glm::vec3(n), glm::vec3(out - Pt(3, 0, 0)))), 0.f, 1e-5f);
}

TEST(Geometry, BestFitPlane) {
  // Nonzero starting values make sure the expected zeros come from the fit.
  Plane plane{9, 9, 9, 9};
  Plane::LeastSquareDistanceBestFitPlane(plane, {Pt(0, 0, 2), Pt(1, 0, 2), Pt(1, 1, 2), Pt(0, 1, 2)});
  EXPECT_NEAR(plane.a, 0.f, 1e-6f);
  EXPECT_NEAR(plane.b, 0.f, 1e-6f);
  EXPECT_NEAR(std::fabs(plane.c), 1.f, 1e-6f);
  // The normal may point either way, but c and d flip together: (1, -2) and (-1, 2) both give -2.
  EXPECT_NEAR(plane.c * plane.d, -2.f, 1e-5f);

  // Scattered points of the plane x + y + z = 3: unit normal along (1, 1, 1), every point fits.
  std::vector<tvec4> points;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coord(-10.f, 10.f);
  for (int i = 0; i < 50; ++i) {
    const float x = coord(random), y = coord(random);
    points.push_back(Pt(x, y, 3 - x - y));
  }
  Plane::LeastSquareDistanceBestFitPlane(plane, points);
  // Brings the fitted plane to a positive a before comparing, as either sign describes the same
  // plane.
  const float s = plane.a > 0 ? 1.f : -1.f;
  const float third = 1.f / std::sqrt(3.f);
  EXPECT_NEAR(s * plane.a, third, 1e-4f);
  EXPECT_NEAR(s * plane.b, third, 1e-4f);
  EXPECT_NEAR(s * plane.c, third, 1e-4f);
  EXPECT_NEAR(s * plane.d, -3.f * third, 1e-3f);
  for (const tvec4& p : points) {
    tvec4 projected;
    plane.ProjectVertex(projected, p);
    // A point that projection barely moves is on the plane, which also shows that the fit and
    // ProjectVertex agree on the sign of d.
    EXPECT_TRUE(Near(p, projected, 1e-3f));
  }

  // Points on a line: the normal is some unit vector across the line.
  Plane::LeastSquareDistanceBestFitPlane(plane, {Pt(0, 0, 0), Pt(1, 1, 0), Pt(3, 3, 0)});
  // Infinitely many planes contain a line, so unit length and perpendicularity to it are checked
  // rather than one particular normal.
  const glm::vec3 normal(plane.a, plane.b, plane.c);
  EXPECT_NEAR(glm::length(normal), 1.f, 1e-5f);
  EXPECT_NEAR(glm::dot(normal, glm::normalize(glm::vec3(1, 1, 0))), 0.f, 1e-5f);

  // No spread at all: no normal.
  for (const auto& same : {std::vector<tvec4>{Pt(1, 2, 3), Pt(1, 2, 3), Pt(1, 2, 3)}, std::vector<tvec4>{}}) {
    // The first pass starts with the unit normal left by the line fit, so the call itself must
    // write the zeros.
    Plane::LeastSquareDistanceBestFitPlane(plane, same);
    EXPECT_EQ(plane.a, 0.f);
    EXPECT_EQ(plane.b, 0.f);
    EXPECT_EQ(plane.c, 0.f);
    EXPECT_EQ(plane.d, 0.f);
  }
}

}  // namespace
