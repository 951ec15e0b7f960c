// The screen tests of the views' vertex picks: segment and lasso tests (against Boost.Geometry on
// random star polygons), the cursor's distance to an edge, the region of a click, rectangle or
// lasso, and the front-and-back pick of projected positions.

#include "mesh/VertexPick.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace vertexpick;

TEST(VertexPickTest, SegmentsMeetByOrientation) {
  struct Case {
    QPoint p1, q1, p2, q2;
    bool meet;
  } const cases[] = {
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},  // crossing
      {{0, 0}, {10, 0}, {5, 0}, {15, 0}, true},    // collinear, overlapping
      {{0, 0}, {10, 0}, {11, 0}, {15, 0}, false},  // collinear, apart
      {{0, 0}, {10, 0}, {10, 0}, {10, 5}, true},   // touching at an end
      {{0, 0}, {10, 0}, {5, 1}, {5, 8}, false},    // above
      // Far coordinates: products past 32 bits must not wrap.
      {{0, 50000}, {RayEnd, 50000}, {90000, 0}, {90001, 99999}, true},
      {{0, 50000}, {RayEnd, 50000}, {-90000, 0}, {-90001, 99999}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoIntersect(c.p1, c.q1, c.p2, c.q2), c.meet)
        << c.p1.x() << "," << c.p1.y() << " " << c.p2.x() << "," << c.p2.y();
    EXPECT_EQ(DoIntersect(c.p2, c.q2, c.p1, c.q1), c.meet);
  }
  EXPECT_EQ(Orientation({0, 0}, {4, 4}, {8, 8}), 0);
  EXPECT_EQ(Orientation({0, 0}, {4, 0}, {4, 4}), 2);
  EXPECT_EQ(Orientation({0, 0}, {4, 0}, {4, -4}), 1);
}

// Every rotation of the point order gives the same answers.
std::vector<std::vector<QPoint>> Rotations(const std::vector<QPoint>& lasso) {
  std::vector<std::vector<QPoint>> all;
  for (size_t r = 0; r < lasso.size(); ++r) {
    std::vector<QPoint> rotated(lasso.begin() + std::ptrdiff_t(r), lasso.end());
    rotated.insert(rotated.end(), lasso.begin(), lasso.begin() + std::ptrdiff_t(r));
    all.push_back(rotated);
  }
  return all;
}

TEST(VertexPickTest, CornersOnTheRaysLineCountOnceWhenCrossedAndNotWhenTouched) {
  struct Case {
    const char* name;
    std::vector<QPoint> lasso;
    QPoint point;
    bool inside;
  } const cases[] = {
      {"diamond, through both side corners", {{10, 0}, {20, 10}, {10, 20}, {0, 10}}, {5, 10}, true},
      {"diamond, right of it", {{10, 0}, {20, 10}, {10, 20}, {0, 10}}, {25, 10}, false},
      {"diamond, left of it", {{10, 0}, {20, 10}, {10, 20}, {0, 10}}, {-5, 10}, false},
      {"notch touching from below", {{0, 0}, {20, 0}, {20, 20}, {10, 10}, {0, 20}}, {5, 10}, true},
      {"notch touching, past it", {{0, 0}, {20, 0}, {20, 20}, {10, 10}, {0, 20}}, {15, 10}, true},
      {"spike touching from above", {{0, 20}, {10, 10}, {20, 20}}, {0, 10}, false},
      {"flat step crossing", {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {0, 20}}, {5, 10}, true},
      {"flat step crossing, outside",
       {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {0, 20}},
       {25, 10},
       false},
      {"flat notch touching",
       {{0, 0}, {30, 0}, {30, 20}, {20, 10}, {15, 10}, {10, 10}, {0, 20}},
       {5, 10},
       true},
      {"flat notch touching, right",
       {{0, 0}, {30, 0}, {30, 20}, {20, 10}, {15, 10}, {10, 10}, {0, 20}},
       {25, 10},
       true},
      {"plain square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {5, 5}, true},
      {"two points", {{0, 0}, {10, 10}}, {5, 5}, false},
  };
  for (const Case& c : cases)
    for (const std::vector<QPoint>& lasso : Rotations(c.lasso)) {
      EXPECT_EQ(IsIn(c.point, lasso), c.inside) << c.name << " from " << lasso[0].x() << "," << lasso[0].y();
      EXPECT_EQ(CLassoRows(lasso).IsIn(c.point), c.inside) << c.name;
    }
}

TEST(VertexPickTest, TheLassoAgreesWithBoostGeometryOnRandomStarPolygons) {
  namespace bg = boost::geometry;
  using Point = bg::model::d2::point_xy<double>;
  using Polygon = bg::model::polygon<Point>;
  std::mt19937 random(20261216);
  int compared = 0, onCornerRows = 0;
  for (int round = 0; round < 1000; ++round) {
    // Corners at increasing angles round a centre, on a coarse grid so that many share a row.
    const int corners = 3 + int(random() % 30);
    std::vector<double> angles(static_cast<size_t>(corners), 0.0);
    for (double& a : angles) a = double(random() % 100000) / 100000.0 * 6.283185307179586;
    std::sort(angles.begin(), angles.end());
    std::vector<QPoint> lasso;
    for (double a : angles) {
      const double r = 5.0 + double(random() % 60);
      const QPoint p(int(std::lround(100 + r * std::cos(a))),
                     int(std::lround(100 + r * std::sin(a))) / 3 * 3);
      if (lasso.empty() || lasso.back() != p) lasso.push_back(p);
    }
    if (lasso.size() > 1 && lasso.front() == lasso.back()) lasso.pop_back();
    if (lasso.size() < 3) continue;
    Polygon polygon;
    for (const QPoint& p : lasso) bg::append(polygon.outer(), Point(p.x(), p.y()));
    bg::correct(polygon);
    if (!bg::is_valid(polygon)) continue;
    const CLassoRows rows(lasso);
    for (int t = 0; t < 40; ++t) {
      QPoint point(int(random() % 200), int(random() % 200));
      // Half the points on the row of a corner, where the corner rules matter.
      if (t % 2) {
        point.setY(lasso[random() % lasso.size()].y());
        ++onCornerRows;
      }
      const Point at(point.x(), point.y());
      // Points on the outline are neither in nor out for Boost.
      if (bg::covered_by(at, polygon) != bg::within(at, polygon)) continue;
      const bool expected = bg::within(at, polygon);
      ASSERT_EQ(IsIn(point, lasso), expected)
          << "round " << round << " point " << point.x() << "," << point.y();
      ASSERT_EQ(rows.IsIn(point), expected) << "round " << round;
      ++compared;
    }
  }
  EXPECT_GT(compared, 20000);
  EXPECT_GT(onCornerRows, 10000);
}

TEST(VertexPickTest, EdgeDistanceCountsDepthAndTheFourthComponent) {
  // A flat edge under the mouse is still one away (the fourth component).
  EXPECT_FLOAT_EQ(EdgeDistance({5, 0}, {0, 0, 0, 1}, {10, 0, 0, 1}), 1.f);
  // Beyond its end the nearest point is the end: (5, 3) from (0, 0, 1, 1) is sqrt(25 + 9 + 1 + 1).
  const float six = EdgeDistance({5, 3}, {0, 0, 1, 1}, {-10, 0, 1, 1});
  EXPECT_FLOAT_EQ(six, 6.f);
  EXPECT_FALSE(six < 6.f);  // exactly at the detection distance: not under the cursor
  EXPECT_TRUE(std::isinf(EdgeDistance({0, 0}, {3, 3, 0, 1}, {3, 3, 0, 1})));
}

TEST(VertexPickTest, ARegionIsAClickARectangleOrTheLassosBounds) {
  struct Case {
    QPoint start, end;
    std::vector<QPoint> lasso;
    bool click;
    int left, top, right, bottom;
  } const cases[] = {
      {{10, 10}, {14, 15}, {}, true, 9, 9, 11, 11},     // |4| + |5| < 10: a click
      {{10, 10}, {15, 15}, {}, false, 10, 10, 15, 15},  // 10: a drag
      {{30, 20}, {10, 40}, {}, false, 10, 20, 30, 40},
      {{0, 0}, {0, 0}, {{5, 9}, {20, 3}, {12, 30}}, false, 5, 3, 20, 30},
  };
  for (const Case& c : cases) {
    const Region r = MakeRegion(c.start, c.end, c.lasso, 10);
    EXPECT_EQ(r.click, c.click);
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
              std::vector<int>({c.left, c.top, c.right, c.bottom}));
  }
}

TEST(VertexPickTest, FrontAndBackPicksKeepOneNearestVertexPerClick) {
  const std::vector<glm::vec4> first{
      {10.2f, 10.f, 0.5f, 1.f}, {9.5f, 10.4f, 0.5f, 1.f}, {10.f, 10.f, 1.5f, 1.f}, {40.f, 40.f, 0.f, 1.f}};
  const std::vector<glm::vec4> second{{10.6f, 10.f, 0.f, 1.f}, {10.1f, 10.f, 0.f, 1.f}};
  std::vector<bool> bits;
  float nearest = INFINITY;
  const Region click = MakeRegion({10, 10}, {10, 10}, {}, 10);
  // The nearest in the first mesh (vertex 0; vertex 2 lies past the far plane).
  ASSERT_TRUE(PickFrontAndBack(first, click, nullptr, nearest, bits));
  EXPECT_EQ(bits, std::vector<bool>({true, false, false, false}));
  // The second mesh keeps only a vertex nearer than the first mesh's.
  ASSERT_TRUE(PickFrontAndBack(second, click, nullptr, nearest, bits));
  EXPECT_EQ(bits, std::vector<bool>({false, true}));
  EXPECT_FALSE(PickFrontAndBack(first, click, nullptr, nearest, bits));
  // A drag takes all in the region; a lasso only those inside it.
  nearest = INFINITY;
  ASSERT_TRUE(PickFrontAndBack(first, MakeRegion({0, 0}, {50, 50}, {}, 10), nullptr, nearest, bits));
  EXPECT_EQ(bits, std::vector<bool>({true, true, false, true}));
  const std::vector<QPoint> triangle{{0, 0}, {50, 0}, {0, 50}};
  const CLassoRows rows(triangle);
  ASSERT_TRUE(PickFrontAndBack(first, MakeRegion({}, {}, triangle, 10), &rows, nearest, bits));
  EXPECT_EQ(bits, std::vector<bool>({true, true, false, false}));
}

}  // namespace
