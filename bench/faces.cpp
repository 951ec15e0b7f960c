// Face shapes from sculpted copies.
//
// - A shape from a copy of a 100,489-vertex grid mesh (317 x 317 vertices, 99,856 quads, one normal
//   per vertex named by each of the 399,424 corners): the vertex differences, the per-corner normal
//   differences and the planar length scale, as the "SetMeshAsFaceShape" command computes them
//   before it writes the shape.
// - The same vertex and normal differences by a plain loop, the floor of what the shape costs.
//
// At the end the program prints the cost of the shape as a multiple of the plain loop (the goal is
// at most 3x).
#include "bench/support/MedianRatios.h"
#include "faces/FaceShapeFromMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Copy {
  std::vector<Vec4f> baseVertices, shapeVertices, baseNormals, shapeNormals;
  std::vector<uint32_t> corners;

  explicit Copy(uint32_t side) {
    for (uint32_t r = 0; r < side; ++r)
      for (uint32_t c = 0; c < side; ++c) {
        const Vec4f p(float(c), float(r), 0.1f * std::sin(0.05f * float(c + r)), 1.f);
        baseVertices.push_back(p);
        // A sculpt that moves about a third of the face.
        const float bump = (c + 2 * r) % 3 == 0 ? 0.25f * std::cos(0.01f * float(c * r)) : 0.f;
        shapeVertices.push_back(p + Vec4f(bump, 0.5f * bump, 2.f * bump, 0.f));
        baseNormals.emplace_back(0.f, 0.f, 1.f, 0.f);
        shapeNormals.emplace_back(0.1f * bump, 0.f, 1.f - bump * bump, 0.f);
      }
    for (uint32_t r = 0; r + 1 < side; ++r)
      for (uint32_t c = 0; c + 1 < side; ++c) {
        const uint32_t v = r * side + c;
        corners.insert(corners.end(), {v, v + 1, v + side + 1, v + side});
      }
  }
};

const Copy& Grid() {
  static const Copy copy(317);
  return copy;
}

void BM_ShapeFromCopy(benchmark::State& state) {
  const Copy& copy = Grid();
  for (auto _ : state) {
    FaceShapeDifferences out;
    ComputeFaceShapeDifferences(copy.baseVertices, copy.corners, copy.baseNormals, copy.corners,
                                copy.shapeVertices, copy.shapeNormals, copy.corners, out);
    benchmark::DoNotOptimize(out.vertices.data());
    benchmark::DoNotOptimize(out.normals.data());
    benchmark::DoNotOptimize(out.maxLength);
  }
  state.counters["vertices"] = static_cast<double>(copy.baseVertices.size());
}
BENCHMARK(BM_ShapeFromCopy)->Unit(benchmark::kMillisecond);

void BM_PlainDifferences(benchmark::State& state) {
  const Copy& copy = Grid();
  for (auto _ : state) {
    std::vector<Vec4f> vertices(copy.shapeVertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) vertices[v] = copy.shapeVertices[v] - copy.baseVertices[v];
    std::vector<Vec4f> normals(copy.corners.size());
    for (size_t c = 0; c < normals.size(); ++c)
      normals[c] = copy.shapeNormals[copy.corners[c]] - copy.baseNormals[copy.corners[c]];
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(normals.data());
  }
}
BENCHMARK(BM_PlainDifferences)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWithMedianRatios(
      argc, argv, {{"shape from a copy, against the plain loop", "BM_ShapeFromCopy", "BM_PlainDifferences"}});
}
