// Centring a joint among a selected ring of 5,000 vertices of a 100,000-vertex tube (20 rings of
// 5,000, joined by quads): the selected-neighbour search and the middle, as the command runs them,
// against a plain transcription of the same steps that looks selected vertices up in a hash set,
// and against the one that searches the list of selected vertices linearly (quadratic in the
// selection). All three are checked to give the same middle before timing.

#include "bench/support/MedianRatios.h"
#include "objectmodel/Geo3D.h"
#include "rig/ActionCenterJointAmongVertices.h"

#include <glm/geometric.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Centring = CActionCenterJointAmongVertices;
using Adjacency = std::vector<std::vector<unsigned>>;

// Vertex ids are ring * kSegments + segment, so ring 10 holds ids 50,000 to 54,999.
constexpr unsigned kSegments = 5000;
constexpr unsigned kRings = 20;

struct Tube {
  std::vector<Vec4f> vertices;
  // Entry v lists the vertices that share an edge with v; each edge is stored at both of its ends.
  Adjacency adjacency;
  std::vector<unsigned> selected;  // ring 10, ascending
};

// Built on the first call and shared by every benchmark afterwards. The fixed seed gives the same
// jittered radii (2.98 to 3.02) on each run.
const Tube& TheTube() {
  static const Tube tube = [] {
    Tube t;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
    t.vertices.reserve(kSegments * kRings);
    for (unsigned r = 0; r < kRings; ++r)
      for (unsigned s = 0; s < kSegments; ++s) {
        const float angle = 6.2831853f * float(s) / float(kSegments);
        const float radius = 3.f + jitter(random);
        t.vertices.emplace_back(radius * std::cos(angle), 0.5f * float(r), radius * std::sin(angle), 1.f);
      }
    t.adjacency.resize(t.vertices.size());
    auto link = [&](unsigned a, unsigned b) {
      t.adjacency[a].push_back(b);
      t.adjacency[b].push_back(a);
    };
    for (unsigned r = 0; r < kRings; ++r)
      for (unsigned s = 0; s < kSegments; ++s) {
        const unsigned v = r * kSegments + s;
        // The modulo closes the ring: segment 4,999 links back to segment 0. Each vertex adds only
        // its edges to the next segment and the next ring, so no edge is entered twice.
        link(v, r * kSegments + (s + 1) % kSegments);
        if (r + 1 < kRings) link(v, v + kSegments);
      }
    for (unsigned s = 0; s < kSegments; ++s) t.selected.push_back(10 * kSegments + s);
    return t;
  }();
  return tube;
}

// The steps written out directly: the selected vertices looked up through `isSelected`.
template <class IsSelected>
Vec3f ReferenceCentre(const Tube& tube, IsSelected isSelected) {
  // Works in three stages: find each selected vertex's nearest selected neighbours, project the
  // selection onto its best-fit plane, then average the midpoints of the links weighted by their
  // length.
  const std::vector<unsigned>& selected = tube.selected;
  std::vector<std::set<unsigned>> links;
  for (unsigned start : selected) {
    std::vector<unsigned> frontier{start};
    std::unordered_set<unsigned> visited;
    std::set<unsigned> result;
    // Breadth-first from one selected vertex, at most five steps out. The search ends at the first
    // step that meets two or more selected vertices; a single one is dropped, because found starts
    // empty at each step. On the tube, vertex 50,000 meets 50,001 and 54,999 at the first step and
    // stops there.
    for (int ring = 0; ring < 5 && !frontier.empty(); ++ring) {
      std::set<unsigned> found;
      std::unordered_set<unsigned> next;
      for (unsigned f : frontier)
        for (unsigned n : tube.adjacency[f]) {
          // Selected vertices are never walked through: only unselected ones carry the search
          // further.
          if (isSelected(n))
            found.insert(n);
          else
            next.insert(n);
        }
      if (found.size() >= 2) {
        result = found;
        break;
      }
      // The current frontier is marked before next is filtered, so the search cannot step back
      // onto it.
      visited.insert(frontier.begin(), frontier.end());
      frontier.clear();
      for (unsigned v : next)
        if (!visited.count(v)) frontier.push_back(v);
    }
    links.push_back(result);
  }
  std::vector<Geo3D::tvec4> points;
  for (unsigned v : selected) points.push_back(tube.vertices[v]);
  Geo3D::Plane plane{};
  Geo3D::Plane::LeastSquareDistanceBestFitPlane(plane, points);
  // Keyed by vertex id, since links hold ids and not positions in the selection.
  std::unordered_map<unsigned, glm::dvec3> projected;
  for (size_t i = 0; i < selected.size(); ++i) {
    Geo3D::tvec4 p;
    plane.ProjectVertex(p, points[i]);
    projected[selected[i]] = glm::dvec3(Vec3f(p));
  }
  double length = 0.0;
  glm::dvec3 weighted(0.0), isolated(0.0);
  size_t k = 0;
  for (size_t i = 0; i < selected.size(); ++i) {
    const glm::dvec3 p = projected[selected[i]];
    if (links[i].empty()) {
      ++k;
      isolated += p;
    }
    // A link found from both ends is counted twice in length and in weighted alike, which leaves
    // their quotient unchanged.
    for (unsigned u : links[i]) {
      const glm::dvec3 q = projected[u];
      const double l = glm::length(p - q);
      length += l;
      weighted += l * (p + q) * 0.5;
    }
  }
  // Without links, or with coinciding points, the length is near zero and the division is skipped.
  const glm::dvec3 wire = length < 1e-5 ? glm::dvec3(0.0) : weighted / length;
  const double n = double(selected.size());
  // Each isolated point weighs one and the linked middle weighs as much as the remaining points:
  // with n = 4 and k = 1 this is (isolated + 3 * wire) / 4.
  return Vec3f((isolated + (n - double(k)) * wire) / n);
}

Vec3f HashSetCentre(const Tube& tube) {
  // The set is rebuilt on each call, so its construction is part of the measured time.
  const std::unordered_set<unsigned> chosen(tube.selected.begin(), tube.selected.end());
  return ReferenceCentre(tube, [&](unsigned v) { return chosen.count(v) != 0; });
}

Vec3f LinearSearchCentre(const Tube& tube) {
  // Each ring vertex tests two unselected neighbours, and each such miss scans all 5,000 entries:
  // 50 million comparisons for the misses alone.
  return ReferenceCentre(tube, [&](unsigned v) {
    return std::find(tube.selected.begin(), tube.selected.end(), v) != tube.selected.end();
  });
}

Vec3f CommandCentre(const Tube& tube) {
  std::vector<Centring::MeshVertices> meshes(1);
  meshes[0].selected = tube.selected;
  // Points are filled in the order of selected, so the two arrays share their indices.
  for (unsigned v : tube.selected) meshes[0].points.push_back(tube.vertices[v]);
  Centring::SelectedNeighbors(meshes[0].neighbours, meshes[0].selected, tube.adjacency);
  Vec3f centre(0.f);
  Centring::ComputeCentre(meshes, centre);
  return centre;
}

void CheckSameMiddle() {
  // The static makes the comparison run once per process, whichever benchmark comes first. It also
  // builds the tube before any timed loop begins.
  static const bool checked = [] {
    const Vec3f command = CommandCentre(TheTube());
    for (const Vec3f& other : {HashSetCentre(TheTube()), LinearSearchCentre(TheTube())})
      if (glm::length(command - other) > 1e-5f) {
        std::fprintf(stderr, "the middles differ: (%g, %g, %g) against (%g, %g, %g)\n", command.x, command.y,
                     command.z, other.x, other.y, other.z);
        std::abort();
      }
    return true;
  }();
  (void)checked;
}

void CentreCommand(benchmark::State& state) {
  CheckSameMiddle();
  for (auto _ : state) benchmark::DoNotOptimize(CommandCentre(TheTube()));
}

void CentreHashSetReference(benchmark::State& state) {
  CheckSameMiddle();
  for (auto _ : state) benchmark::DoNotOptimize(HashSetCentre(TheTube()));
}

void CentreLinearSearch(benchmark::State& state) {
  CheckSameMiddle();
  for (auto _ : state) benchmark::DoNotOptimize(LinearSearchCentre(TheTube()));
}

BENCHMARK(CentreCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(CentreHashSetReference)->Unit(benchmark::kMillisecond);
// The fixed iteration count becomes part of the benchmark's name, which is why main refers to it
// as CentreLinearSearch/iterations:3; changing one means changing the other.
BENCHMARK(CentreLinearSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"5,000-vertex ring of 100,000 vertices", "CentreCommand", "CentreHashSetReference"},
       {"linear search", "CentreLinearSearch/iterations:3", "CentreHashSetReference"}});
}
