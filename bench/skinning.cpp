// The skinning foundations on a body-sized mesh.
//
// - Voxelising a closed body of about 100,000 vertices at the three accuracies (7, 15 and 30
//   million cells): seconds per run and the process's peak resident size after it.
// - The geodesic nearest-joint search of 60 joints on the body's grid (about 1 million cells): the
//   flood of each joint from all its bone cells at once against the walk from one bone cell at a
//   time with hash sets of cells; both give the same distances, checked before timing.
// - Welding 200,000 vertices (every position twice, a little apart) through the hash grid against
//   the scan of every retained vertex; both give the same map, checked before timing.
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Scene.h"
#include "skinning/VoxelManager.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace {

// A closed body: a stretched sphere of `rings` x `segments` vertices and two poles.
CMesh* Body() {
  // Built on the first call and kept for the whole process, so the benchmarks that use it share
  // one mesh and its construction stays out of the loops. 250 rings of 400 vertices and the two
  // poles give 100,002 vertices.
  static CMesh* mesh = [] {
    CDataObjectContentRegManager::FinalizeAll();
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    CScene* scene = CScene::Create_();
    scene->SetParent(document);
    CMesh* body = CMesh::Create_();
    body->SetParent(scene);
    const int rings = 250, segments = 400;
    std::vector<Vec4f> positions;
    positions.emplace_back(0.f, 0.f, 1.8f, 1.f);
    for (int r = 1; r <= rings; ++r) {
      // Dividing by rings + 1 keeps the rings strictly between the poles: theta runs from pi/251
      // to 250*pi/251, so no ring collapses onto a pole.
      const float theta = float(M_PI) * float(r) / float(rings + 1);
      for (int s = 0; s < segments; ++s) {
        const float phi = 2.f * float(M_PI) * float(s) / float(segments);
        const float wobble = 1.f + 0.15f * std::sin(5.f * theta) * std::cos(3.f * phi);
        positions.emplace_back(0.4f * wobble * std::sin(theta) * std::cos(phi),
                               0.3f * wobble * std::sin(theta) * std::sin(phi), 0.9f + 0.9f * std::cos(theta),
                               1.f);
      }
    }
    positions.emplace_back(0.f, 0.f, 0.f, 1.f);
    const uint32_t south = uint32_t(positions.size() - 1);
    std::vector<uint32_t> corners;
    std::vector<CPolygon> polygons;
    auto add = [&](std::initializer_list<uint32_t> vertices) {
      CPolygon polygon;
      for (uint32_t v : vertices) {
        // A polygon stores positions in the corner array, not vertex numbers, and the corner
        // stores the vertex. The index must therefore be taken before the corner is pushed.
        polygon.IndexArray.push_back(uint32_t(corners.size()));
        corners.push_back(v);
      }
      polygons.push_back(polygon);
    };
    // Rings count from 1 because vertex 0 is the north pole. The modulo closes each ring: at(1,
    // 400) is 1, the same vertex as at(1, 0), while at(250, 399) is 100,000, just before the south
    // pole.
    auto at = [segments](int r, int s) { return uint32_t(1 + (r - 1) * segments + (s % segments)); };
    for (int s = 0; s < segments; ++s) add({0, at(1, s), at(1, s + 1)});
    for (int r = 1; r < rings; ++r)
      for (int s = 0; s < segments; ++s) add({at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)});
    // The ring vertices are taken in descending order here, so each edge shared with the last
    // quads runs the opposite way in the two faces, and the winding stays consistent over the
    // closed surface.
    for (int s = 0; s < segments; ++s) add({south, at(rings, s + 1), at(rings, s)});
    SetMemberValue(body, CMesh::__VertexArray, positions);
    SetMemberValue(body, CMesh::__VertexIArray, corners);
    SetMemberValue(body, CMesh::__PolygonArray, polygons);
    return body;
  }();
  return mesh;
}

// Linux reports ru_maxrss in kilobytes. It is the peak of the whole process and never falls, so a
// run's figure includes whatever earlier runs reached.
double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

void BM_Voxelise(benchmark::State& state) {
  const int32_t resolutions[] = {7000000, 15000000, 30000000};
  // The benchmark argument is an index into the table, 0 to 2, not a number of cells.
  const int32_t resolution = resolutions[state.range(0)];
  CMesh* body = Body();
  std::vector<Vec4f> vertices;
  uint32_t x = 0, y = 0, z = 0;
  for (auto _ : state) {
    VoxelManager::Get()->ComputeVoxels(*body, 20.f, x, y, z, vertices, resolution);
    benchmark::DoNotOptimize(VoxelManager::Get()->At(x / 2, y / 2, z / 2).state);
  }
  state.counters["cells"] = double(x) * y * z;
  state.counters["vertices"] = double(body->GetVertexArray().size());
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
  // Drops the voxel grid after its size has been reported, so the next accuracy starts from a new
  // manager.
  VoxelManager::Release();
}
// The accuracies run in ascending order, which lets the process-wide peak still tell them apart.
BENCHMARK(BM_Voxelise)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

// 60 joints: a spine of 20 up the body and four limbs of 10 reaching out sideways.
std::vector<std::pair<uint16_t, std::vector<Voxel>>> Bones(const VoxelManager& m) {
  std::vector<std::pair<uint16_t, std::vector<Voxel>>> bones;
  auto bone = [&](const Vec4f& from, const Vec4f& to) {
    std::vector<Voxel> cells;
    m.SearchSegmentVoxels(from, {to}, cells);
    // The joint number is the count of bones so far, so the spine gets 0 to 19 and the limbs 20 to
    // 59.
    bones.emplace_back(uint16_t(bones.size()), std::move(cells));
  };
  for (int i = 0; i < 20; ++i) bone(Vec4f(0, 0, 0.1f + 0.08f * i, 1), Vec4f(0, 0, 0.18f + 0.08f * i, 1));
  for (int limb = 0; limb < 4; ++limb) {
    // Limbs 0 and 1 leave the spine at height 1.3, limbs 2 and 3 at 0.5; even ones go to negative
    // x, odd ones to positive x. Ten steps of 0.03 take each 0.3 outwards.
    const float side = limb % 2 ? 1.f : -1.f, height = limb < 2 ? 1.3f : 0.5f;
    for (int i = 0; i < 10; ++i)
      bone(Vec4f(side * 0.03f * i, 0, height, 1), Vec4f(side * 0.03f * (i + 1), 0, height, 1));
  }
  return bones;
}

using Nearest = VoxelManager::NearestGrid;

Nearest Fresh(const VoxelManager& m) {
  return m.NewNearestGrid();
}

// The walk from one bone cell at a time: a wave of improved cells in hash sets until none improves.
void PerSeedWalk(const VoxelManager& m, const std::vector<std::pair<uint16_t, std::vector<Voxel>>>& bones,
                 Nearest& nearest) {
  const uint32_t nx = m.GetNbVoxelX(), ny = m.GetNbVoxelY(), nz = m.GetNbVoxelZ();
  for (const auto& bone : bones)
    for (const Voxel& seed : bone.second) {
      // A bone cell is at distance 0 from its own joint whatever an earlier bone left there, so a
      // cell shared by two bones ends with the later one.
      nearest[m.IndexOf(m.At(uint32_t(seed.x), uint32_t(seed.y), uint32_t(seed.z)))] = {bone.first, 0.f};
      std::unordered_set<const Voxel*> current{&m.At(uint32_t(seed.x), uint32_t(seed.y), uint32_t(seed.z))},
          next;
      while (!current.empty()) {
        for (const Voxel* c : current) {
          // The distance is read when the cell is expanded. If a neighbour improves it later in
          // the same wave, it enters the next wave again, so the final distances do not depend on
          // the order of the hash set.
          const float d = nearest[m.IndexOf(*c)].distance;
          for (int x = std::max(0, c->x - 1); x <= std::min(int(nx) - 1, c->x + 1); ++x)
            for (int y = std::max(0, c->y - 1); y <= std::min(int(ny) - 1, c->y + 1); ++y)
              for (int z = std::max(0, c->z - 1); z <= std::min(int(nz) - 1, c->z + 1); ++z) {
                const Voxel& n = m.At(uint32_t(x), uint32_t(y), uint32_t(z));
                if (n.state == Voxel::Useless) continue;
                // Each axis differs by 0 or 1, so the sum equals the squared length of the step:
                // 1, 1.414 or 1.732 cells for one, two or three axes. The cell itself yields a
                // step of 0 and cannot improve.
                const float candidate = std::fabs(std::sqrt(float(std::abs(x - c->x) + std::abs(y - c->y) +
                                                                  std::abs(z - c->z)))) +
                                        d;
                auto& there = nearest[m.IndexOf(n)];
                // The strict comparison ends the walk: a cell is queued only when its distance
                // drops, and ties keep the joint already there.
                if (there.distance > candidate) {
                  there = {bone.first, candidate};
                  next.insert(&n);
                }
              }
        }
        current.swap(next);
        next.clear();
      }
    }
}

// The pointer to the shared manager is kept for the rest of the process, so the manager must not
// be released or voxelised again afterwards. The voxelising benchmarks are registered earlier and
// run first.
VoxelManager& SmallGrid() {
  static VoxelManager* m = [] {
    std::vector<Vec4f> vertices;
    uint32_t x, y, z;
    VoxelManager::Get()->ComputeVoxels(*Body(), 20.f, x, y, z, vertices, 1000000);
    return VoxelManager::Get();
  }();
  return *m;
}

void CheckSameDistances() {
  static bool checked = [] {
    VoxelManager& m = SmallGrid();
    const auto bones = Bones(m);
    // Both searches improve a grid in place, so each needs its own fresh one.
    Nearest flood = Fresh(m), walk = Fresh(m);
    m.PropagateNearest(bones, flood, 0.f, 1.f);
    PerSeedWalk(m, bones, walk);
    // Only distances are compared, since a cell equally far from two joints may be given to
    // either. The tolerance absorbs float sums added up along different paths.
    for (size_t at = 0; at < flood.size(); ++at)
      if (std::fabs(flood[at].distance - walk[at].distance) > 1e-3f)
        throw std::runtime_error("the flood and the walk disagree");
    return true;
  }();
  benchmark::DoNotOptimize(checked);
}

void BM_NearestJointsFlood(benchmark::State& state) {
  CheckSameDistances();
  VoxelManager& m = SmallGrid();
  const auto bones = Bones(m);
  for (auto _ : state) {
    // The search needs a new grid per iteration, and its allocation is timed here just as in the
    // per-seed walk.
    Nearest nearest = Fresh(m);
    m.PropagateNearest(bones, nearest, 0.f, 1.f);
    benchmark::DoNotOptimize(nearest[0]);
  }
  state.counters["cells"] = double(m.GetNbVoxelX()) * m.GetNbVoxelY() * m.GetNbVoxelZ();
}
BENCHMARK(BM_NearestJointsFlood)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NearestJointsPerSeedWalk(benchmark::State& state) {
  CheckSameDistances();
  VoxelManager& m = SmallGrid();
  const auto bones = Bones(m);
  for (auto _ : state) {
    Nearest nearest = Fresh(m);
    PerSeedWalk(m, bones, nearest);
    benchmark::DoNotOptimize(nearest[0]);
  }
}
BENCHMARK(BM_NearestJointsPerSeedWalk)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100,000 positions, each twice with a small offset.
const std::vector<Vec4f>& WeldPositions() {
  static const std::vector<Vec4f> positions = [] {
    // The fixed seed gives every run the same positions.
    std::mt19937 random(3);
    // The offset is at most 1e-4 per axis, about 1.73e-4 in length, well under the weld tolerance
    // of 1e-3, so the two copies of a position lie within reach of each other.
    std::uniform_real_distribution<float> coordinate(-1.f, 1.f), jitter(-1e-4f, 1e-4f);
    std::vector<Vec4f> out;
    for (int i = 0; i < 100000; ++i) {
      const Vec4f p(coordinate(random), coordinate(random), coordinate(random), 1.f);
      out.push_back(p);
      out.push_back(p + Vec4f(jitter(random), jitter(random), jitter(random), 0.f));
    }
    // Shuffling separates the copies, so a scan cannot find the partner simply by looking at the
    // neighbouring entry.
    std::shuffle(out.begin(), out.end(), random);
    return out;
  }();
  return positions;
}

// Maps each vertex to the rank of the first retained vertex closer than the tolerance, or retains
// it. For A, B and a near copy of A, the retained list is {0, 1} and the map {0, 1, 0}. A distance
// equal to the tolerance does not weld.
std::vector<uint32_t> LinearWeld(const std::vector<Vec4f>& positions, float tolerance) {
  std::vector<uint32_t> retained, map(positions.size());
  for (size_t v = 0; v < positions.size(); ++v) {
    size_t k = 0;
    while (k < retained.size() && !(glm::length(positions[v] - positions[retained[k]]) < tolerance)) ++k;
    map[v] = uint32_t(k);
    // When nothing matched, k is already the rank this push gives the vertex, so the map entry
    // written above is right in both cases.
    if (k == retained.size()) retained.push_back(uint32_t(v));
  }
  return map;
}

constexpr float kTolerance = 1e-3f;

void BM_WeldHashGrid(benchmark::State& state) {
  const std::vector<Vec4f>& positions = WeldPositions();
  std::vector<uint32_t> map;
  for (auto _ : state) {
    CMeshFn::WeldMap(positions, kTolerance, {}, {}, nullptr, {}, map);
    benchmark::DoNotOptimize(map.data());
  }
  state.counters["vertices"] = double(positions.size());
}
BENCHMARK(BM_WeldHashGrid)->Unit(benchmark::kMillisecond);

void BM_WeldLinearScan(benchmark::State& state) {
  const std::vector<Vec4f>& positions = WeldPositions();
  std::vector<uint32_t> grid;
  // The expected map is computed once outside the loop. The comparison is element by element, so
  // both methods must also number the retained vertices alike.
  CMeshFn::WeldMap(positions, kTolerance, {}, {}, nullptr, {}, grid);
  for (auto _ : state) {
    const std::vector<uint32_t> map = LinearWeld(positions, kTolerance);
    if (map != grid) throw std::runtime_error("the hash grid and the scan disagree");
  }
}
// One iteration is enough for a scan whose cost grows with vertices times retained vertices.
BENCHMARK(BM_WeldLinearScan)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
