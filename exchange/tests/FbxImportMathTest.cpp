// The FBX import's computations: local matrices, the camera look-at frame, face normals, bind matrix
// comparison and the scattering of mesh layers into per-corner slots.
#include "exchange/FbxImportMath.h"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fbximport;

void ExpectNear(const Vec3f& actual, const Vec3f& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Euler angles turn X first, then Y, then Z, by the right-hand rule; translation and scaling sit
// outside the rotation.
TEST(FbxImportMath, LocalMatricesComposeTranslationRotationScaling) {
  struct Case {
    const char* what;
    Vec3f rotation;
    Vec3f axisIn;
    Vec3f axisOut;
  } const cases[] = {
      {"X by 90 turns Y to +Z", {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"Y by 90 turns Z to +X", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {"Z by 90 turns X to +Y", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      // X first: Y goes to +Z, then Z by 90 leaves it there.
      {"X then Z", {90, 0, 90}, {0, 1, 0}, {0, 0, 1}},
      // X first: Z goes to -Y, then Z by 90 takes -Y to +X.
      {"X then Z on the Z axis", {90, 0, 90}, {0, 0, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Mat4f m = ComposeLocalMatrix(Vec3f(0.f), c.rotation, Vec3f(1.f));
    ExpectNear(Vec3f(m * Vec4f(c.axisIn, 0.f)), c.axisOut);
  }
  const Mat4f m = ComposeLocalMatrix(Vec3f(1, 2, 3), Vec3f(90, 0, 0), Vec3f(2, 3, 4));
  ExpectNear(Vec3f(m[3]), Vec3f(1, 2, 3));
  // The scaling applies before the rotation: local Y (scaled 3) ends up along +Z.
  ExpectNear(Vec3f(m * Vec4f(0, 1, 0, 0)), Vec3f(0, 0, 3));
  // The extra rotation turns after the file's: a camera's -90 about its own Y.
  const Vec3f extra(0, -90, 0);
  const Mat4f turned = ComposeLocalMatrix(Vec3f(0.f), Vec3f(0.f), Vec3f(1.f), &extra);
  ExpectNear(Vec3f(turned * Vec4f(0, 0, -1, 0)), Vec3f(1, 0, 0));
}

TEST(FbxImportMath, CamerasLookAtTheirTargetsWithAFallbackUpAxis) {
  struct Case {
    const char* what;
    Vec3f position;
    Vec3f target;
  } const cases[] = {
      {"in front of the origin", {0, 0, 100}, {0, 0, 0}},
      {"off to a side", {30, 40, -20}, {5, -6, 7}},
      {"straight above", {0, 100, 0}, {0, 0, 0}},
      {"straight below", {0, -50, 0}, {0, 10, 0}},
      {"on the target", {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Mat4f m = CameraLookAtMatrix(c.position, c.target, Vec3f(1.f));
    const Vec3f x(m[0]), y(m[1]), z(m[2]);
    for (float v : {x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z}) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(glm::length(x), 1.f, 1e-5f);
    EXPECT_NEAR(glm::length(y), 1.f, 1e-5f);
    EXPECT_NEAR(glm::dot(x, y), 0.f, 1e-5f);
    ExpectNear(glm::cross(x, y), z);
    ExpectNear(Vec3f(m[3]), c.position);
    if (c.position != c.target) ExpectNear(-z, glm::normalize(c.target - c.position));
  }
  // At (0, 0, 100) aiming at the origin the frame is the identity.
  const Mat4f front = CameraLookAtMatrix(Vec3f(0, 0, 100), Vec3f(0.f), Vec3f(1.f));
  ExpectNear(Vec3f(front[0]), Vec3f(1, 0, 0));
  ExpectNear(Vec3f(front[1]), Vec3f(0, 1, 0));
  ExpectNear(Vec3f(front[2]), Vec3f(0, 0, 1));
  const Mat4f scaled = CameraLookAtMatrix(Vec3f(0, 0, 100), Vec3f(0.f), Vec3f(2, 3, 4));
  ExpectNear(Vec3f(scaled[1]), Vec3f(0, 3, 0));
}

TEST(FbxImportMath, BindMatricesAreAlmostEqualWithinAThousandthPerColumn) {
  struct Case {
    int column;
    Vec4f change;
    bool equal;
  } const cases[] = {
      {0, {0.0009f, 0, 0, 0}, true},
      {3, {0, 0, 0.0009f, 0}, true},
      {1, {0, 0.0011f, 0, 0}, false},
      {3, {0.002f, 0, 0, 0}, false},
      {2, {0.0006f, 0.0006f, 0, 0}, true},
      // Two components of 0.0008 make a column difference of 0.00113.
      {2, {0.0008f, 0.0008f, 0, 0}, false},
  };
  const Mat4f base(1.f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    Mat4f other = base;
    other[c.column] += c.change;
    EXPECT_EQ(AreMatricesAlmostEqual(base, other), c.equal);
  }
  Mat4f nan = base;
  nan[0][0] = std::nanf("");
  EXPECT_FALSE(AreMatricesAlmostEqual(base, nan));
}

// A unit cube of 8 control points and 6 quads (24 corners).
struct Cube {
  std::vector<Vec4f> points;
  std::vector<CPolygon> polygons;
  std::vector<uint32_t> corners;
  Cube() {
    for (int i = 0; i < 8; ++i)
      points.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1), 1.f);
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces) {
      CPolygon polygon;
      for (uint32_t v : face) {
        polygon.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
        corners.push_back(v);
      }
      polygons.push_back(polygon);
    }
  }
};

TEST(FbxImportMath, FaceNormalsPointOutOfTheCubeAndAverageOverSmoothPoints) {
  const Cube cube;
  std::vector<Vec4f> normals;
  ComputeNormals(cube.points, cube.corners, cube.polygons, normals);
  ASSERT_EQ(normals.size(), 24u);
  const Vec3f expected[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (size_t c = 0; c < 24; ++c) {
    SCOPED_TRACE(c);
    ExpectNear(Vec3f(normals[c]), expected[c / 4]);
    EXPECT_EQ(normals[c].w, 0.f);
  }
  // Point 0 smooth: its three corners share the normalised sum; point 7 keeps its face normals.
  const auto lists = BuildCornerLists(cube.corners, 8);
  std::vector<bool> smooth(8, false);
  smooth[0] = true;
  AverageNormals(lists, smooth, normals);
  const float k = 1.f / std::sqrt(3.f);
  for (uint32_t c : lists[0]) ExpectNear(Vec3f(normals[c]), Vec3f(-k, -k, -k));
  for (uint32_t c : lists[7]) EXPECT_NEAR(glm::length(Vec3f(normals[c])), 1.f, 1e-5f);
  ExpectNear(Vec3f(normals[lists[7][0]]), expected[lists[7][0] / 4]);

  // A degenerate triangle and a two-corner polygon: zero normals, nothing for the short one.
  std::vector<Vec4f> flat = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}};
  CPolygon line, triangle;
  line.IndexArray = {0, 1};
  triangle.IndexArray = {2, 3, 4};
  std::vector<Vec4f> out;
  ComputeNormals(flat, {0, 1, 0, 1, 2}, {line, triangle}, out);
  ASSERT_EQ(out.size(), 3u);
  for (const Vec4f& n : out) EXPECT_EQ(n, Vec4f(0.f));
}

TEST(FbxImportMath, LayersScatterIntoCornerSlotsAndSkipWhatDoesNotFit) {
  const Cube cube;
  const auto lists = BuildCornerLists(cube.corners, 8);
  // Per control point: 8 values reach all 24 corners, each corner its own point's value.
  std::vector<Vec4f> perPoint;
  std::vector<unsigned> pointIndices;
  for (unsigned i = 0; i < 8; ++i) {
    perPoint.emplace_back(float(i), 0.f, 0.f, 0.f);
    pointIndices.push_back(i);
  }
  std::vector<Vec4f> values;
  std::vector<uint32_t> indices;
  EXPECT_EQ(ScatterLayer(2, 1, 24, perPoint.data(), 8, pointIndices.data(), lists, values, indices), 0u);
  ASSERT_EQ(values.size(), 24u);
  for (uint32_t c = 0; c < 24; ++c) {
    EXPECT_EQ(values[c].x, float(cube.corners[c]));
    EXPECT_EQ(indices[c], c);
  }
  // Two layers per control point: both layers receive every value.
  EXPECT_EQ(ScatterLayer(2, 2, 24, perPoint.data(), 8, pointIndices.data(), lists, values, indices), 0u);
  ASSERT_EQ(values.size(), 48u);
  EXPECT_EQ(values[24 + 5].x, float(cube.corners[5]));
  EXPECT_EQ(indices[24 + 5], 5u);

  struct Case {
    const char* what;
    int code;
    std::vector<unsigned> indices;
    size_t count;
    size_t skipped;
  } const cases[] = {
      {"control point past the points", 2, {0, 8, 1000000}, 3, 2},
      {"per corner, all fit", 1, {}, 24, 0},
      {"per corner, more values than slots", 1, {}, 30, 6},
      {"per corner, an index past the slots", 1, {}, 24, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Vec4f> input(c.count, Vec4f(1.f));
    std::vector<unsigned> idx = c.indices;
    if (idx.empty())
      for (unsigned i = 0; i < c.count; ++i) idx.push_back(i);
    if (std::string(c.what).find("index past") != std::string::npos) idx[3] = 999;
    EXPECT_EQ(ScatterLayer(c.code, 1, 24, input.data(), c.count, idx.data(), lists, values, indices),
              c.skipped);
    EXPECT_EQ(values.size(), 24u);
    for (uint32_t i : indices) EXPECT_LT(i, 24u);
  }
}

}  // namespace
