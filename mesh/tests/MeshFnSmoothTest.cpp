// Laplacian smoothing by smoothing method, its fractional steps, delta mush and vertex frames; the
// smoothing against an independent numpy computation.
#include "mesh/MeshFn.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTextStream>

#include <glm/geometric.hpp>

#include <cmath>
#include <random>

namespace {

// Exercises the smoothing, delta and vertex-frame functions on generated grids and a few
// hand-placed points. Grid supplies positions, adjacency and weights; a vertex's joint picks an
// entry of a methods table, and these three constants are the entries: smooth by the body count,
// by the face count, or not at all. Smooth changes positions in place, and running GetDelta,
// Smooth and Unsmooth in that order has to lead back to the starting shape. The last test hands a
// grid to a numpy script through a text file and compares the two results.
constexpr int32_t kBody = 0, kFace = 1, kOff = 2;

// A grid of `columns` x `rows` vertices joined to their four neighbours, quads as polygons, with
// a bumpy height; vertex weights name joint index (v % 3).
struct Grid {
  std::vector<Vec4f> positions;
  CMeshFn::NeighbourLists neighbours, polygonLists;
  // Polygons reach their vertices in two hops: IndexArray holds places in this list, and the entry
  // there is the vertex. A vertex shared by four quads appears here four times.
  std::vector<uint32_t> corners;
  std::vector<CPolygon> polygons;
  std::vector<CVertexWeightArray> weights;

  Grid(int columns, int rows, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> bump(-0.2f, 0.2f);
    positions.resize(static_cast<size_t>(columns * rows));
    neighbours.resize(positions.size());
    polygonLists.resize(positions.size());
    weights.resize(positions.size());
    auto at = [columns](int c, int r) { return static_cast<uint32_t>(r * columns + c); };
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const uint32_t v = at(c, r);
        positions[v] = Vec4f(float(c), float(r), bump(random), 1.f);
        // The whole weight goes to one joint, so the vertex's method is simply methods[v % 3]; the
        // numpy test relies on this when it writes its rows.
        weights[v].WeightArray = {CVertexWeight(v % 3, 1.f)};
        // The border does not wrap: in a 6 x 6 grid vertex 0 has only the neighbours 1 and 6,
        // while the inner vertex 7 has 6, 8, 1 and 13.
        if (c > 0) neighbours[v].push_back(at(c - 1, r));
        if (c + 1 < columns) neighbours[v].push_back(at(c + 1, r));
        if (r > 0) neighbours[v].push_back(at(c, r - 1));
        if (r + 1 < rows) neighbours[v].push_back(at(c, r + 1));
        if (c + 1 < columns && r + 1 < rows) {
          CPolygon quad;
          for (uint32_t corner : {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)}) {
            quad.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
            corners.push_back(corner);
            // polygons.size() is the index this quad is about to get, so the quad must be appended
            // after the loop; appended earlier, the lists would name the following polygon.
            polygonLists[corner].push_back(static_cast<uint32_t>(polygons.size()));
          }
          polygons.push_back(quad);
        }
      }
  }
};

// With counts 2.5 and 5 the running total goes 1, 2, 2.5, 3.5, 4.5, 5: a step is shortened where a
// full one would jump over a count. These sums are exact in a float, so the steps can be compared
// for equality.
TEST(MeshFnSmooth, StepsEndExactlyOnFractionalCounts) {
  std::vector<float> steps;
  for (float done = 0.f; done < 5.f;) {
    const float step = GetCoefficient(done, 2.5f, 5.f);
    steps.push_back(step);
    done += step;
  }
  EXPECT_EQ(steps, (std::vector<float>{1.f, 1.f, 0.5f, 1.f, 1.f, 0.5f}));
}

TEST(MeshFnSmooth, EachMethodMovesItsCountAndABodyCountOfZeroNothing) {
  const Grid grid(6, 6, 3);
  const std::vector<int32_t> methods = {kBody, kFace, kOff};
  std::vector<Vec4f> unchanged = grid.positions;
  // The last two arguments are the face count, then the body count. The body count bounds the
  // whole run: with face 2 and body 0 not even the face vertices move.
  CMeshFn::Smooth(unchanged, grid.weights, grid.neighbours, methods, 2.f, 0.f);
  EXPECT_EQ(unchanged, grid.positions);

  // Face count 1 within body count 3: a face vertex moves once, exactly to the mean of its
  // neighbours; an off vertex never moves; a body vertex keeps moving.
  std::vector<Vec4f> once = grid.positions;
  CMeshFn::Smooth(once, grid.weights, grid.neighbours, methods, 1.f, 1.f);
  std::vector<Vec4f> thrice = grid.positions;
  CMeshFn::Smooth(thrice, grid.weights, grid.neighbours, methods, 1.f, 3.f);
  const uint32_t face = 7, off = 8, body = 9;  // an inner vertex of each method
  Vec4f mean(0.f);
  for (uint32_t n : grid.neighbours[face]) mean += grid.positions[n];
  mean /= float(grid.neighbours[face].size());
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(once[face][k], mean[k], 1e-6f);
  // Equality is exact because the face vertex makes its only move in the first step, where both
  // calls still see the same input. The later steps move body vertices around it but leave it
  // alone.
  EXPECT_EQ(thrice[face], once[face]);
  EXPECT_EQ(thrice[off], grid.positions[off]);
  EXPECT_NE(thrice[body], once[body]);
}

TEST(MeshFnSmooth, AHugeCountEndsAtTheCap) {
  // Counts beyond the largest float's whole numbers used to stall the iteration count.
  const Grid grid(5, 5, 2);
  std::vector<Vec4f> huge = grid.positions, capped = grid.positions;
  // 3e38 still fits in a float. From 16777216 on, adding 1 to a float no longer changes it, so a
  // total built from steps of 1 could not climb that far.
  CMeshFn::Smooth(huge, grid.weights, grid.neighbours, {kBody, kFace, kBody}, 3e38f, 3e38f);
  CMeshFn::Smooth(capped, grid.weights, grid.neighbours, {kBody, kFace, kBody}, 1000.f, 1000.f);
  EXPECT_EQ(huge, capped);
}

TEST(MeshFnSmooth, DeltasTakenOnTheSmoothedRestShapeRestoreIt) {
  const Grid grid(12, 10, 5);
  const std::vector<int32_t> methods = {kBody, kFace, kBody};
  std::vector<Vec4f> deltas;
  // The deltas fit only the shape that these counts, methods and neighbours produce, so Smooth
  // below must get the same ones, and Unsmooth must run after it.
  CMeshFn::GetDelta(grid.positions, grid.weights, 2.5f, 5.f, grid.neighbours, grid.polygonLists, grid.corners,
                    methods, grid.polygons, deltas);
  std::vector<Vec4f> restored = grid.positions;
  CMeshFn::Smooth(restored, grid.weights, grid.neighbours, methods, 2.5f, 5.f);
  CMeshFn::Unsmooth(restored, deltas, grid.polygonLists, grid.neighbours, grid.corners, grid.polygons);
  for (size_t v = 0; v < restored.size(); ++v)
    for (int k = 0; k < 4; ++k) ASSERT_NEAR(restored[v][k], grid.positions[v][k], 1e-5f) << v << " " << k;
}

TEST(MeshFnSmooth, DegenerateVerticesGetTheFixedFrameAndTheAxisTangent) {
  // Polygon 0 has all corners on one point, polygon 1 three distinct points along a line.
  const std::vector<Vec4f> positions = {Vec4f(0, 0, 0, 1), Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1),
                                        Vec4f(2, 0, 0, 1)};
  const std::vector<uint32_t> corners = {0, 1, 0, 0, 2, 3};
  std::vector<CPolygon> polygons(2);
  polygons[0].IndexArray = {0, 1, 2};
  polygons[1].IndexArray = {3, 4, 5};
  // Starting at 9 shows that the result is written even when the call returns false. Polygon 1
  // uses vertices 0, 2 and 3 at x = 0, 1 and 2, so it spans no area either.
  Vec4f normal(9.f);
  EXPECT_FALSE(CMeshFn::ComputeNormalByVertex(positions, 0, {0, 1}, corners, polygons, normal));
  EXPECT_EQ(normal, Vec4f(0.f));
  Mat4f frame;
  CMeshFn::GetTangentSpaceMatrix(positions, 0, {0, 1}, {1}, corners, polygons, frame);
  // Rows t = (0, 1, 0), b = (0, 0, 1), n = (1, 0, 0).
  EXPECT_EQ(frame * Vec4f(0, 1, 0, 0), Vec4f(1, 0, 0, 0));
  EXPECT_EQ(frame * Vec4f(0, 0, 1, 0), Vec4f(0, 1, 0, 0));
  EXPECT_EQ(frame * Vec4f(1, 0, 0, 0), Vec4f(0, 0, 1, 0));

  const struct {
    Vec4f normal;
    Vec4f tangent;
  } axes[] = {{Vec4f(0, 0, 1, 0), Vec4f(1, 0, 0, 0)}, {Vec4f(1, 0, 0, 0), Vec4f(0, 1, 0, 0)}};
  for (const auto& c : axes) {
    // Neighbour 1 lies on the vertex, neighbour 4 along the normal: neither gives a tangent.
    std::vector<Vec4f> around = positions;
    // Four positions exist already, so this one becomes vertex 4. The fallback tangent is the x
    // axis for a normal along z, but y for a normal along x, where x would be parallel to it.
    around.push_back(positions[0] + c.normal);
    Vec4f tangent;
    CMeshFn::ComputeTangentByVertex(around, 0, c.normal, {1, 4}, tangent);
    EXPECT_EQ(tangent, c.tangent);
  }
  // Opposite directions count as colinear: the second vector is -2 times the first.
  EXPECT_TRUE(AreColinear(Vec4f(1, 2, 3, 0), Vec4f(-2, -4, -6, 0)));
  EXPECT_FALSE(AreColinear(Vec4f(1, 0, 0, 0), Vec4f(1, 1, 0, 0)));
}

TEST(MeshFnSmooth, SmoothingATwoThousandVertexMeshEqualsNumpy) {
  const Grid grid(40, 50, 11);
  const std::vector<int32_t> methods = {kBody, kFace, kOff};
  QTemporaryFile input;
  ASSERT_TRUE(input.open());
  {
    QTextStream out(&input);
    // Nine significant digits bring a float back unchanged, so both sides start from the same
    // positions. The stream has its own block so that its destructor flushes the text before the
    // file is closed.
    out.setRealNumberPrecision(9);
    for (size_t v = 0; v < grid.positions.size(); ++v) {
      out << methods[v % 3];
      for (int k = 0; k < 4; ++k) out << ' ' << grid.positions[v][k];
      out << " :";
      for (uint32_t n : grid.neighbours[v]) out << ' ' << n;
      out << '\n';
    }
  }
  input.close();
  // Each step reads P and writes C, so a vertex sees its neighbours as they were before the step,
  // whatever the vertex order. A vertex moves only if its count reaches the step's end: with face
  // 2.5 it moves in the steps ending at 1, 2 and 2.5, not at 3.5. The counts written here must
  // equal those passed to Smooth below.
  const char* script =
      "import sys, numpy as np\n"
      "rows = [l.split(':') for l in open(sys.argv[1]).read().splitlines()]\n"
      "head = np.array([[float(x) for x in r[0].split()] for r in rows])\n"
      "method, P = head[:, 0].astype(int), head[:, 1:]\n"
      "nb = [[int(x) for x in r[1].split()] for r in rows]\n"
      "face, body = 2.5, 5.0\n"
      "count = np.where(method == 0, body, np.where(method == 1, face, 0.0))\n"
      "done = 0.0\n"
      "while done < body:\n"
      "    if done < face < done + 1: step = face - done\n"
      "    elif done < body < done + 1: step = body - done\n"
      "    else: step = 1.0\n"
      "    done += step\n"
      "    C = P.copy()\n"
      "    for i, n in enumerate(nb):\n"
      "        if count[i] >= done and n:\n"
      "            C[i] = P[i] + step * (P[n] - P[i]).mean(axis=0)\n"
      "    P = C\n"
      "for p in P: print(*('%.9g' % x for x in p))\n";
  const QString python = QStringLiteral("/usr/bin/python3");
  ASSERT_TRUE(QFileInfo(python).isExecutable())
      << "Debian's python3 is missing (Debian packages \"python3\", \"python3-numpy\")";
  QProcess process;
  process.start(python, {"-c", script, input.fileName()});
  ASSERT_TRUE(process.waitForFinished(120000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QStringList values =
      QString::fromLatin1(process.readAllStandardOutput()).split(QRegExp("\\s+"), Qt::SkipEmptyParts);
  // 2000 vertices with x, y, z and w give 8000 numbers; a shorter output would send the indexing
  // below out of range.
  ASSERT_EQ(values.size(), static_cast<int>(grid.positions.size() * 4));

  std::vector<Vec4f> smoothed = grid.positions;
  CMeshFn::Smooth(smoothed, grid.weights, grid.neighbours, methods, 2.5f, 5.f);
  for (size_t v = 0; v < smoothed.size(); ++v)
    for (int k = 0; k < 4; ++k)
      ASSERT_NEAR(smoothed[v][k], values[static_cast<int>(v * 4 + static_cast<size_t>(k))].toDouble(), 1e-5)
          << v;
}

}  // namespace
