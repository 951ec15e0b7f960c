// Read-only questions to the voxel grid: cell lookups, floods by radius, plane and line, nearest
// non-useless cells, local maxima in a direction and small reductions over cell sets.
#include "skinning/VoxelManager.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

}  // namespace

// A negative coordinate turns into a huge unsigned value here, so the caller brings the indices
// into the grid first, as ForBlock does.
const Voxel* VoxelManager::GetVoxel(int32_t x, int32_t y, int32_t z) const {
  return &Cells()[Index(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z))];
}

// Null is returned only for an empty grid. A position outside a filled grid still yields a cell,
// the nearest edge cell on each axis, whatever `clamp` says.
const Voxel* VoxelManager::GetVoxelFromPosition(Vec3f position, bool clamp) const {
  if (IsEmpty()) return nullptr;
  return &Cells()[IndexOfPosition(position, clamp)];
}

// Needs at least one cell on each axis, because counts[a] - 1 is unsigned and would wrap at zero.
size_t VoxelManager::IndexOfPosition(Vec3f position, bool clamp) const {
  const float origin[3] = {_originX, _originY, _originZ};
  const uint32_t counts[3] = {_countX, _countY, _countZ};
  uint32_t index[3];
  for (int a = 0; a < 3; ++a) {
    float c = position[a];
    // The upper bound is the low corner of the last cell, not the far face of the grid. With
    // origin 0, length 2 and 5 cells, position 100 is clamped to 8 and gives cell 4; without the
    // clamp, 100 / 2 = 50 is cut to 4 by the min below.
    if (clamp) c = std::clamp(c, origin[a], origin[a] + static_cast<float>(counts[a] - 1) * _length);
    const float cell = (c - origin[a]) / _length;
    // Truncation toward zero; a position outside the grid is brought to its edge cell.
    index[a] = cell > 0.f ? std::min(static_cast<uint32_t>(cell), counts[a] - 1) : 0u;
  }
  return Index(index[0], index[1], index[2]);
}

// The half cell added on each axis gives the centre of the cell: with origin 0 and length 2, index
// 3 lies at 7, not 6. Every distance in these queries is measured between such centres.
Vec3f VoxelManager::GetApproximatePosition(const Voxel* cell) const {
  return Vec3f(_originX + (static_cast<float>(cell->x) + 0.5f) * _length,
               _originY + (static_cast<float>(cell->y) + 0.5f) * _length,
               _originZ + (static_cast<float>(cell->z) + 0.5f) * _length);
}

float VoxelManager::GetEuclideanDistanceToPosition(const Voxel* cell, const Vec3f& position) const {
  return glm::length(GetApproximatePosition(cell) - position);
}

namespace {

// Calls visit(n) for every cell n of the block of `cell` (indices clamped to the grid), in
// increasing x, then y, then z.
template <class Grid, class Visit>
void ForBlock(const Grid& grid, const Voxel* cell, Visit&& visit) {
  const int32_t nx = static_cast<int32_t>(grid.GetNbVoxelX()), ny = static_cast<int32_t>(grid.GetNbVoxelY()),
                nz = static_cast<int32_t>(grid.GetNbVoxelZ());
  // The block includes `cell` itself: 27 cells inside the grid, 8 at a corner of a larger one. The
  // indices are signed so that x - 1 at the border gives -1 and is raised to 0 instead of
  // wrapping.
  for (int32_t x = std::max(cell->x - 1, 0); x <= std::min(cell->x + 1, nx - 1); ++x)
    for (int32_t y = std::max(cell->y - 1, 0); y <= std::min(cell->y + 1, ny - 1); ++y)
      for (int32_t z = std::max(cell->z - 1, 0); z <= std::min(cell->z + 1, nz - 1); ++z)
        visit(grid.GetVoxel(x, y, z));
}

// A flood from `start`: examine(taken, n, visited, frontier) decides for each block cell.
template <class Grid, class Examine>
void Flood(const Grid& grid, const Voxel* start, Examine&& examine) {
  // The start is queued without being marked or tested; it is examined as a member of its own
  // block. The flood ends only because the callbacks queue a cell solely after inserting it in
  // `visited`, so a new callback must do the same.
  std::deque<const Voxel*> frontier{start};
  VoxelManager::VoxelSet visited;
  while (!frontier.empty()) {
    const Voxel* taken = frontier.front();
    frontier.pop_front();
    ForBlock(grid, taken, [&](const Voxel* n) { examine(taken, n, visited, frontier); });
  }
}

// The comparison is with the start of the line, not with the cell just taken, so a flood cannot
// drift sideways. An unknown axis matches no cell.
bool OnLine(const Voxel& start, const Voxel& n, char axis) {
  switch (axis) {
    case 'x':
      return n.y == start.y && n.z == start.z;
    case 'y':
      return n.x == start.x && n.z == start.z;
    case 'z':
      return n.x == start.x && n.y == start.y;
    default:
      return false;
  }
}

}  // namespace

// Adds to `result` without clearing it. Only cells reachable through non-useless cells are found:
// the flood does not pass a useless cell, so a region behind a gap is left out even when it lies
// within the radius.
void VoxelManager::GetNonUselessVoxelsInRadius(VoxelSet& result, const Voxel* center, float radius,
                                               bool shellOnly, bool useDirection,
                                               const Vec3f* direction) const {
  if (!center || IsEmpty()) return;
  const Vec3f origin = GetApproximatePosition(center);
  const float half = _length * 0.5f;
  Flood(*this, center,
        [&](const Voxel* taken, const Voxel* n, VoxelSet& visited, std::deque<const Voxel*>& frontier) {
          // The test is on the step from the taken cell, not on the offset from the centre. It
          // runs before the cell is marked, so a cell refused from one side can still be accepted
          // from another. Only the sign counts, so the direction need not have unit length; a step
          // of zero or at right angles passes.
          if (useDirection && direction) {
            const float along =
                glm::dot(GetApproximatePosition(n) - GetApproximatePosition(taken), *direction);
            if (!(along >= 0.f)) return;
          }
          if (n->state == Voxel::Useless || !visited.insert(n).second) return;
          const float d = glm::length(GetApproximatePosition(n) - origin);
          if (!(d < radius + half)) return;
          // The shell is one cell thick around the radius. With length 1 and radius 3, centres up
          // to 2.5 are inner cells and carry the flood on, those between 2.5 and 3.5 form the
          // shell, and 3.5 or more is refused. Shell cells are not queued, as nothing beyond them
          // is needed.
          if (d <= radius - half) {
            frontier.push_back(n);
            if (!shellOnly) result.insert(n);
          } else {
            result.insert(n);
          }
        });
}

void VoxelManager::GetNonUselessVoxelsApproximationIntersectionPlane(VoxelSet& result, const Voxel* center,
                                                                     const Vec3f& normal) const {
  if (!center || IsEmpty()) return;
  const Vec3f origin = GetApproximatePosition(center);
  Flood(*this, center,
        [&](const Voxel*, const Voxel* n, VoxelSet& visited, std::deque<const Voxel*>& frontier) {
          // With a unit normal this keeps a slab one cell length thick, so a normal along an axis
          // selects a single layer of cells. A longer normal makes the slab thinner: length 2
          // halves it.
          if (!(std::fabs(glm::dot(GetApproximatePosition(n) - origin, normal)) < _length * 0.5f)) return;
          if (n->state == Voxel::Useless || !visited.insert(n).second) return;
          result.insert(n);
          frontier.push_back(n);
        });
}

// The plane passes through the centre of the cell that holds the point, not through the point
// itself. On an empty grid the lookup gives null, which the other overload accepts.
void VoxelManager::GetNonUselessVoxelsApproximationIntersectionPlane(VoxelSet& result, const Vec3f& point,
                                                                     const Vec3f& normal) const {
  GetNonUselessVoxelsApproximationIntersectionPlane(result, GetVoxelFromPosition(point, false), normal);
}

void VoxelManager::GetVoxelsInLine(VoxelSet& result, const Voxel* start, char axis, float before, float after,
                                   bool nonUselessOnly) const {
  if (!start || IsEmpty()) return;
  const int a = axis == 'x' ? 0 : axis == 'y' ? 1 : 2;
  const float c = GetApproximatePosition(start)[a];
  const float low = c - before, high = c + after;
  // Both ends are exclusive. With length 1, a start centre at 5.5, before 2 and after 1, the range
  // is 3.5 to 6.5, so middle is 5 and halfLength 1.5: the centres 4.5 and 5.5 pass, while 3.5 and
  // 6.5 do not.
  const float middle = (low + high) * 0.5f, halfLength = std::fabs((high - low) * 0.5f);
  Flood(*this, start,
        [&](const Voxel*, const Voxel* n, VoxelSet& visited, std::deque<const Voxel*>& frontier) {
          if (!OnLine(*start, *n, axis)) return;
          if (!(std::fabs(GetApproximatePosition(n)[a] - middle) < halfLength)) return;
          // A refused cell is not queued either, so with `nonUselessOnly` the walk stops at the
          // first useless cell on each side.
          if (nonUselessOnly && n->state == Voxel::Useless) return;
          if (!visited.insert(n).second) return;
          result.insert(n);
          frontier.push_back(n);
        });
}

// Returns the start itself when the line holds no other candidate, so the caller must look at the
// state of the result to know whether the search succeeded. At equal distance the lower index
// wins, since ForBlock visits it first.
const Voxel* VoxelManager::GetClosestNonUselessVoxelInLine(const Voxel& start, char axis) const {
  if (start.state != Voxel::Useless) return &start;
  // Breadth first along the line, so the nearer of the two directions wins.
  std::deque<const Voxel*> frontier{&start};
  VoxelSet visited;
  while (!frontier.empty()) {
    const Voxel* taken = frontier.front();
    frontier.pop_front();
    const Voxel* found = nullptr;
    ForBlock(*this, taken, [&](const Voxel* n) {
      // ForBlock cannot be stopped early, so `found` turns the remaining visits into no-ops and
      // keeps the first hit.
      if (found || !OnLine(start, *n, axis) || !visited.insert(n).second) return;
      if (n->state != Voxel::Useless)
        found = n;
      else
        frontier.push_back(n);
    });
    if (found) return found;
  }
  return &start;
}

// Nearness is counted in block steps, not in Euclidean distance. Within one block the first hit in
// x, y, z order wins: a corner neighbour at (-1, -1, -1) is returned before a face neighbour at
// (+1, 0, 0). Falls back to the start when every cell is useless.
const Voxel* VoxelManager::GetClosestNonUselessVoxelInSphere(const Voxel& start) const {
  if (start.state != Voxel::Useless) return &start;
  std::deque<const Voxel*> queue{&start};
  VoxelSet visited;
  while (!queue.empty()) {
    const Voxel* front = queue.front();
    const Voxel* found = nullptr;
    ForBlock(*this, front, [&](const Voxel* n) {
      if (found || !visited.insert(n).second) return;
      queue.push_back(n);
      if (n->state != Voxel::Useless) found = n;
    });
    if (found) return found;
    queue.pop_front();
  }
  return &start;
}

void VoxelManager::GetLocalMaximumsVoxelsInADirection(const Voxel* start, const Vec3f& direction,
                                                      VoxelList& maxima) const {
  if (!start || IsEmpty()) return;
  const Vec3f origin = GetApproximatePosition(start);
  std::deque<const Voxel*> frontier{start};
  VoxelSet visited;
  while (!frontier.empty()) {
    const Voxel* v = frontier.front();
    frontier.pop_front();
    // A cell can be queued by several neighbours before it is taken, so the duplicates are dropped
    // here.
    if (!visited.insert(v).second) continue;
    VoxelSet ahead;
    // A radius of one cell length reaches centres closer than 1.5 lengths: face neighbours (1) and
    // edge neighbours (1.41), but not corner neighbours (1.73).
    GetNonUselessVoxelsInRadius(ahead, v, _length, false, true, &direction);
    const float here = glm::length(GetApproximatePosition(v) - origin);
    bool grows = false;
    for (const Voxel* n : ahead) grows = grows || glm::length(GetApproximatePosition(n) - origin) > here;
    // A cell is a maximum when no cell ahead lies farther from the start. Equal distance does not
    // count as growth, so neighbours on a plateau can all be reported.
    if (!grows) maxima.push_back(v);
    for (const Voxel* n : ahead)
      if (!visited.count(n)) frontier.push_back(n);
  }
}

void VoxelManager::GetLocalMaximumsInADirection(const Voxel* start, const Vec3f& direction,
                                                std::vector<Vec3f>& positions) const {
  VoxelList maxima;
  GetLocalMaximumsVoxelsInADirection(start, direction, maxima);
  for (const Voxel* cell : maxima) positions.push_back(GetApproximatePosition(cell));
}

// A null start leaves `position` untouched; otherwise it becomes the centre of the farthest
// maximum, or of the start when no maximum lies away from it.
void VoxelManager::GetLocalMaximumInADirection(const Voxel* start, const Vec3f& direction,
                                               Vec3f& position) const {
  if (!start) return;
  VoxelList maxima;
  GetLocalMaximumsVoxelsInADirection(start, direction, maxima);
  const Vec3f origin = GetApproximatePosition(start);
  position = origin;
  float best = 0.f;
  for (const Voxel* cell : maxima) {
    const float d = glm::length(GetApproximatePosition(cell) - origin);
    if (d > best) {
      best = d;
      position = GetApproximatePosition(cell);
    }
  }
}

// `searchCenter` chooses the candidates and `target` ranks them, so the two may be far apart. Null
// means that no non-useless cell was reached.
const Voxel* VoxelManager::GetClosestVoxelToPositionInRadius(const Vec3f& searchCenter, const Vec3f& target,
                                                             float radius) const {
  VoxelSet cells;
  GetNonUselessVoxelsInRadius(cells, GetVoxelFromPosition(searchCenter, false), radius, false, false,
                              nullptr);
  const Voxel* best = nullptr;
  float bestDistance = kLargest;
  for (const Voxel* cell : cells) {
    const float d = GetEuclideanDistanceToPosition(cell, target);
    if (d < bestDistance) {
      bestDistance = d;
      best = cell;
    }
  }
  return best;
}

const Voxel* VoxelManager::GetClosestOrFurthestVoxelToPosition(const VoxelList& cells, const Vec3f& position,
                                                               bool closest) const {
  const Voxel* best = nullptr;
  // The furthest search starts from 0 with a strict comparison, so a cell centred exactly on the
  // position is never chosen. In both modes the earlier cell in the list wins a tie, and an empty
  // list gives null.
  float bestDistance = closest ? kLargest : 0.f;
  for (const Voxel* cell : cells) {
    const float d = GetEuclideanDistanceToPosition(cell, position);
    if (closest ? d < bestDistance : d > bestDistance) {
      bestDistance = d;
      best = cell;
    }
  }
  return best;
}

// `from` and `to` must differ: normalizing a zero vector gives NaN, and the direction test then
// refuses every cell.
void VoxelManager::GetVoxelsIntersectionWithSphereInDirection(VoxelSet& result, const Vec3f& from,
                                                              const Vec3f& to, float radius) const {
  const Vec3f direction = glm::normalize(to - from);
  GetNonUselessVoxelsInRadius(result, GetVoxelFromPosition(from, false), radius, true, true, &direction);
}

// Needs at least one cell that counts, since the sum is divided by their number.
Vec3f VoxelManager::GetMeanPositionFromVoxels(const VoxelSet& cells, bool interiorOnly) const {
  Vec3f sum(0.f);
  float counted = 0.f;
  for (const Voxel* cell : cells) {
    if (interiorOnly && cell->state != Voxel::Interior) continue;
    sum += GetApproximatePosition(cell);
    counted += 1.f;
  }
  return sum / counted;
}

void VoxelManager::KeepFarthestFromVoxelsInRadiusFromPosition(VoxelList& cells, float radius,
                                                              const Vec3f& position) const {
  std::vector<bool> marked(cells.size(), false);
  for (size_t i = 0; i < cells.size(); ++i) {
    VoxelSet around;
    // The rivals come from the grid, not from the list, so a cell can be dropped because of a
    // farther neighbour that was never listed.
    GetNonUselessVoxelsInRadius(around, cells[i], radius, false, false, nullptr);
    const float own = GetEuclideanDistanceToPosition(cells[i], position);
    for (const Voxel* n : around)
      if (GetEuclideanDistanceToPosition(n, position) > own) {
        marked[i] = true;
        break;
      }
  }
  // Erasing from the back keeps the lower indices in step with `marked`: with 1 and 3 marked,
  // removing 3 first leaves 1 in its place.
  for (size_t i = cells.size(); i-- > 0;)
    if (marked[i]) cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i));
}
