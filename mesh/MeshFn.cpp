/*
 * Walks the vertex graph in three ways: following the straightest path until it closes, splitting
 * the vertices around a set into connected groups, and flooding a selection over its pieces. The
 * functions share no state and use loops with explicit queues, not recursion. Ring and group
 * results are appended to the caller's containers without clearing them first.
 */
#include "mesh/MeshFn.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <deque>
#include <limits>

namespace {

// The unit direction from a to b in x, y, z; zero when they coincide.
glm::vec3 Direction(const Vec4f& a, const Vec4f& b) {
  const glm::vec3 d = glm::vec3(b) - glm::vec3(a);
  const float length = glm::length(d);
  return length > 0.f ? d / length : glm::vec3(0.f);
}

}  // namespace

bool CMeshFn::GetRing(uint32_t from, uint32_t awayFrom, uint32_t closeOn, const std::vector<Vec4f>& positions,
                      const NeighbourLists& neighbours, std::vector<uint32_t>& ring) {
  const size_t count = std::min(positions.size(), neighbours.size());
  if (from >= count || awayFrom >= count) return false;
  // Seeded from what the caller already put in the ring. The starting vertex is not added here, so
  // the caller must include it if meeting it again should stop the walk.
  std::set<uint32_t> taken(ring.begin(), ring.end());
  uint32_t previous = awayFrom;
  uint32_t current = from;
  // A loop visits every vertex at most once.
  for (size_t step = 0; step <= count; ++step) {
    const glm::vec3 ahead = Direction(positions[previous], positions[current]);
    uint32_t best = std::numeric_limits<uint32_t>::max();
    // Starting at 0 with a strict comparison rejects turns of 90 degrees or more and neighbours at
    // the same position, whose direction is zero. A regular hexagon turns 60 degrees (cosine 0.5)
    // and can close; a square (cosine 0) cannot. On a tie the earlier neighbour wins.
    float bestCos = 0.f;
    for (uint32_t next : neighbours[current]) {
      if (next == previous || next == current || next >= count) continue;
      const float c = glm::dot(ahead, Direction(positions[current], positions[next]));
      if (c > bestCos) {
        bestCos = c;
        best = next;
      }
    }
    if (best == std::numeric_limits<uint32_t>::max()) return false;
    // Tested before the repeat check, so a closing vertex already in the ring still counts as
    // success. It is not appended again.
    if (best == closeOn) return true;
    if (!taken.insert(best).second) return false;
    ring.push_back(best);
    previous = current;
    current = best;
  }
  return false;
}

// Collects the bordering vertices, then floods among them alone. In a chain 1-2-3-4-5 with set
// {3}, the candidates 2 and 4 share no edge and form two groups.
void CMeshFn::GetVerticesNeighbourGroup(const std::set<uint32_t>& set, const NeighbourLists& neighbours,
                                        std::vector<std::set<uint32_t>>& groups,
                                        const std::set<uint32_t>& excluded) {
  std::set<uint32_t> candidates;
  for (uint32_t vertex : set) {
    if (vertex >= neighbours.size()) continue;
    for (uint32_t next : neighbours[vertex])
      if (!set.count(next) && !excluded.count(next)) candidates.insert(next);
  }
  std::set<uint32_t> placed;
  for (uint32_t seed : candidates) {
    if (placed.count(seed)) continue;
    std::set<uint32_t> group{seed};
    std::deque<uint32_t> queue{seed};
    placed.insert(seed);
    while (!queue.empty()) {
      const uint32_t vertex = queue.front();
      queue.pop_front();
      if (vertex >= neighbours.size()) continue;
      for (uint32_t next : neighbours[vertex])
        if (candidates.count(next) && placed.insert(next).second) {
          group.insert(next);
          queue.push_back(next);
        }
    }
    groups.push_back(std::move(group));
  }
}

std::vector<bool> CMeshFn::FloodMarks(const std::vector<bool>& selected, const NeighbourLists& neighbours) {
  const size_t count = selected.size();
  // One byte per vertex (0 untouched, 1 selected, 2 reached): cheaper to test than bits.
  std::vector<uint8_t> state(count, 0);
  std::vector<uint32_t> queue;
  for (size_t v = 0; v < count; ++v)
    if (selected[v]) {
      state[v] = 1;
      queue.push_back(static_cast<uint32_t>(v));
    }
  const size_t lists = std::min(count, neighbours.size());
  // The queue grows during the loop, so it is read by index; a nonzero state keeps any vertex from
  // being queued twice.
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t vertex = queue[head];
    if (vertex >= lists) continue;
    for (uint32_t next : neighbours[vertex])
      if (next < count && !state[next]) {
        state[next] = 2;
        queue.push_back(next);
      }
  }
  std::vector<bool> marks(count, false);
  for (size_t v = 0; v < count; ++v) marks[v] = state[v] == 2;
  return marks;
}
