// Derived mesh data on a 316 x 316 grid of quads (about 100k vertices, 400k corners).
//
// - Edges: the mesh's flat sort of packed edge keys against the straightforward ordered set of
//   vertex pairs (ComputeEdgeArray); both give the same sorted edges. Goal: 3x faster.
// - Merging 400k normal indices over values with many duplicates: the mesh's sort of index
//   positions against grouping through a std::map from value to positions. Goal: 3x faster.
#include "mesh/Mesh.h"

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kSide = 316;

struct Grid {
  std::vector<CPolygon> polygons;
  std::vector<uint32_t> vertexIndices;
  std::vector<Vec4f> vertices;
};

const Grid& TheGrid() {
  static const Grid grid = [] {
    Grid g;
    const uint32_t row = kSide + 1;
    g.vertices.resize(size_t(row) * row);
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x) {
        CPolygon quad;
        for (uint32_t v : {y * row + x, y * row + x + 1, (y + 1) * row + x + 1, (y + 1) * row + x}) {
          quad.IndexArray.push_back(static_cast<uint32_t>(g.vertexIndices.size()));
          g.vertexIndices.push_back(v);
        }
        g.polygons.push_back(quad);
      }
    return g;
  }();
  return grid;
}

// 400k normal indices over 400k stored normals, drawn from 5000 distinct directions.
struct Normals {
  std::vector<Vec4f> values;
  std::vector<uint32_t> indices;
};

const Normals& TheNormals() {
  static const Normals normals = [] {
    Normals n;
    const size_t count = size_t(kSide) * kSide * 4;
    n.values.resize(count);
    n.indices.resize(count);
    uint32_t state = 12345;
    for (size_t i = 0; i < count; ++i) {
      state = state * 1664525u + 1013904223u;
      const uint32_t direction = (state >> 8) % 5000;
      n.values[i] = Vec4f(float(direction % 71), float(direction / 71), 1.f, 0.f);
      n.indices[i] = static_cast<uint32_t>(i);
    }
    return n;
  }();
  return normals;
}

struct VecLess {
  bool operator()(const Vec4f& a, const Vec4f& b) const {
    return std::tie(a.x, a.y, a.z, a.w) < std::tie(b.x, b.y, b.z, b.w);
  }
};

// Baseline merge: group positions by value in an ordered map, then number the groups.
void MergeWithMap(std::vector<Vec4f>& values, std::vector<uint32_t>& indices) {
  std::map<Vec4f, std::vector<uint32_t>, VecLess> groups;
  for (uint32_t i = 0; i < indices.size(); ++i) groups[values[indices[i]]].push_back(i);
  values.clear();
  for (const auto& [value, positions] : groups) {
    for (uint32_t position : positions) indices[position] = static_cast<uint32_t>(values.size());
    values.push_back(value);
  }
}

void BM_EdgesOrderedSet(benchmark::State& state) {
  const Grid& grid = TheGrid();
  std::set<CEdge> edges;
  for (auto _ : state) {
    ComputeEdgeArray(edges, grid.polygons, grid.vertexIndices, grid.vertices);
    std::vector<CEdge> sorted(edges.begin(), edges.end());
    benchmark::DoNotOptimize(sorted.data());
  }
  state.counters["edges"] = double(edges.size());
}

void BM_EdgesMesh(benchmark::State& state) {
  const Grid& grid = TheGrid();
  std::vector<CEdge> edges;
  for (auto _ : state) {
    edges = ComputeSortedEdges(grid.polygons, grid.vertexIndices);
    benchmark::DoNotOptimize(edges.data());
  }
  std::set<CEdge> reference;
  ComputeEdgeArray(reference, grid.polygons, grid.vertexIndices, grid.vertices);
  if (!std::equal(edges.begin(), edges.end(), reference.begin(), reference.end()))
    state.SkipWithError("the two edge computations differ");
  state.counters["edges"] = double(edges.size());
}

void BM_MergeNormalsMap(benchmark::State& state) {
  const Normals& normals = TheNormals();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Vec4f> values = normals.values;
    std::vector<uint32_t> indices = normals.indices;
    state.ResumeTiming();
    MergeWithMap(values, indices);
    benchmark::DoNotOptimize(values.data());
  }
}

void BM_MergeNormalsMesh(benchmark::State& state) {
  const Normals& normals = TheNormals();
  std::vector<Vec4f> values, mapValues = normals.values;
  std::vector<uint32_t> indices, mapIndices = normals.indices;
  for (auto _ : state) {
    state.PauseTiming();
    values = normals.values;
    indices = normals.indices;
    state.ResumeTiming();
    MergeEqualValues(values, indices);
    benchmark::DoNotOptimize(values.data());
  }
  MergeWithMap(mapValues, mapIndices);
  if (values != mapValues || indices != mapIndices) state.SkipWithError("the two merges differ");
  state.counters["values"] = double(values.size());
}

BENCHMARK(BM_EdgesOrderedSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgesMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeNormalsMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeNormalsMesh)->Unit(benchmark::kMillisecond);

}  // namespace
