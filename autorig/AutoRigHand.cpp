// The fingers: the hand region voxelised again at a finer resolution, the finger tips (from hot
// points or found as local maxima of the hand volume, the thumb told apart), and each finger's
// phalanx joints found by walking from its tip towards the knuckle inside the volume.
#include "autorig/ActionAutoRigger.h"

#include "app/services/LogProgressManager.h"
#include "autorig/HotPoint.h"
#include "mesh/Mesh.h"
#include "scene/Joint.h"
#include "scene/Transform.h"
#include "skinning/VoxelManager.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// One NaN or infinite component is enough to reject the vector.
bool Finite(const Vec3f& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The mean centre of `cells`, or `fallback` when there is none.
Vec3f MeanOr(const VoxelManager& voxels, const VoxelManager::VoxelSet& cells, const Vec3f& fallback) {
  if (cells.empty()) return fallback;
  const Vec3f mean = voxels.GetMeanPositionFromVoxels(cells, false);
  return Finite(mean) ? mean : fallback;
}

// The finger's cross-section one `radius` from `from` towards `to`; its mean, or the point one
// `radius` along that way when the section is empty.
Vec3f SectionTowards(const VoxelManager& voxels, const Vec3f& from, const Vec3f& to, float radius) {
  const Vec3f way = to - from;
  const float length = glm::length(way);
  // Written as a negated test so that a NaN length also returns here, before the division by
  // `length` below.
  if (!(length > 0.f)) return from;
  VoxelManager::VoxelSet cells;
  voxels.GetVoxelsIntersectionWithSphereInDirection(cells, from, to, radius);
  // The fallback ignores the volume: from (0,0,0) towards (10,0,0) with radius 2 it is (2,0,0).
  return MeanOr(voxels, cells, from + way * (radius / length));
}

// The centre of the non-useless voxel nearest the one holding `position`.
Vec3f NearestInside(const VoxelManager& voxels, const Vec3f& position, bool clamp) {
  // A position without a cell comes back unchanged, so callers always get a usable point.
  const Voxel* cell = voxels.GetVoxelFromPosition(position, clamp);
  return cell ? voxels.GetApproximatePosition(voxels.GetClosestNonUselessVoxelInSphere(*cell)) : position;
}

// Drops w, so the distance is measured in x, y and z alone.
float DistanceBetween(const Vec4f& vertex, const Vec3f& centre) {
  return glm::length(Vec3f(vertex) - centre);
}

}  // namespace

// ---- The hand region ----------------------------------------------------------------------------

void CActionAutoRigger::SelectVerticesNearVoxelsBruteForce(const CMesh& mesh,
                                                           const std::vector<Vec3f>& centres, float edge,
                                                           std::vector<Vec4f>& vertices,
                                                           std::vector<uint32_t>& entries) {
  const std::vector<Vec4f>& positions = mesh.GetVertexArray();
  const std::vector<uint32_t>& corners = mesh.GetVertexIArray();
  // Voxels outside, entries inside: this order, with its repeats, is the one
  // SelectVerticesNearVoxels reproduces. A vertex used by three corners gives three entries per
  // voxel near it.
  for (const Vec3f& centre : centres)
    for (uint32_t u = 0; u < corners.size(); ++u) {
      if (corners[u] >= positions.size()) continue;
      const Vec4f& vertex = positions[corners[u]];
      if (DistanceBetween(vertex, centre) <= edge) {
        vertices.push_back(vertex);
        entries.push_back(u);
      }
    }
}

// Groups the mesh entries by vertex, sorts the vertices by bucket key, then for each centre looks
// up 27 buckets by binary search and applies the exact distance test. The cost then follows the
// vertices near each voxel and not the whole mesh.
void CActionAutoRigger::SelectVerticesNearVoxels(const CMesh& mesh, const std::vector<Vec3f>& centres,
                                                 float edge, std::vector<Vec4f>& vertices,
                                                 std::vector<uint32_t>& entries) {
  const std::vector<Vec4f>& positions = mesh.GetVertexArray();
  const std::vector<uint32_t>& corners = mesh.GetVertexIArray();
  // The edge divides coordinates below, so zero, negative and NaN values stop here.
  if (centres.empty() || !(edge > 0.f)) return;
  // Only vertices within one edge of the voxels' box can be selected.
  Vec3f low(FLT_MAX), high(-FLT_MAX);
  for (const Vec3f& c : centres) {
    low = glm::min(low, c);
    high = glm::max(high, c);
  }
  // With this margin, bucket indices of vertices inside the box start at 0.
  low -= Vec3f(edge);
  high += Vec3f(edge);
  // Buckets one edge wide: a vertex within one edge of a centre lies in the centre's bucket or in
  // one of its 26 neighbours.
  auto bucketOf = [&](const Vec3f& p) {
    // With edge 2 and a widened low.x of -2, x = 3.5 falls in bucket floor(5.5 / 2) = 2.
    return std::array<int64_t, 3>{static_cast<int64_t>(std::floor((p.x - low.x) / edge)),
                                  static_cast<int64_t>(std::floor((p.y - low.y) / edge)),
                                  static_cast<int64_t>(std::floor((p.z - low.z) / edge))};
  };
  const std::array<int64_t, 3> top = bucketOf(high);
  // The highest index is top, so top + 1 buckets would do; the extra one leaves room for rounding
  // at the upper face. The sizes make keys unique: with sizeY 4 and sizeZ 5, bucket (1,2,3) has
  // key (1 * 4 + 2) * 5 + 3 = 33.
  const int64_t sizeX = top[0] + 2, sizeY = top[1] + 2, sizeZ = top[2] + 2;
  auto keyOf = [&](int64_t x, int64_t y, int64_t z) { return (x * sizeY + y) * sizeZ + z; };

  // The entries of each vertex of the box, ascending, and the vertices by bucket.
  struct Item {
    int64_t key;
    uint32_t vertex;
  };
  std::vector<Item> items;
  // One slot longer than the vertices: the entries of vertex v end up in entryList from
  // firstEntry[v] up to, but not including, firstEntry[v + 1]. Counts are first gathered one slot
  // late to allow this.
  std::vector<uint32_t> firstEntry(positions.size() + 1, 0);
  for (uint32_t corner : corners)
    if (corner < positions.size()) ++firstEntry[corner + 1];
  for (size_t v = 0; v < positions.size(); ++v) {
    const uint32_t count = firstEntry[v + 1];
    // Turns counts into offsets in place: counts 2, 0, 3 become 0, 2, 2, 5. It must run for
    // vertices outside the box too, hence before the `continue`, or later offsets would be wrong.
    firstEntry[v + 1] = firstEntry[v] + count;
    const Vec3f p(positions[v]);
    if (count == 0 ||
        !(p.x >= low.x && p.y >= low.y && p.z >= low.z && p.x <= high.x && p.y <= high.y && p.z <= high.z))
      continue;
    const std::array<int64_t, 3> b = bucketOf(p);
    items.push_back({keyOf(b[0], b[1], b[2]), static_cast<uint32_t>(v)});
  }
  std::vector<uint32_t> entryList(firstEntry.back());
  {
    // A moving write position per vertex; since corners are scanned upwards, each vertex's entries
    // come out ascending.
    std::vector<uint32_t> next(firstEntry.begin(), firstEntry.end() - 1);
    for (uint32_t u = 0; u < corners.size(); ++u)
      if (corners[u] < positions.size()) entryList[next[corners[u]]++] = u;
  }
  // Sorting by key is what lower_bound below relies on.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.key < b.key || (a.key == b.key && a.vertex < b.vertex);
  });

  std::vector<uint32_t> found;
  for (const Vec3f& centre : centres) {
    found.clear();
    const std::array<int64_t, 3> b = bucketOf(centre);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const int64_t x = b[0] + dx, y = b[1] + dy, z = b[2] + dz;
          // Without this test a neighbour outside the grid would share the key of a real bucket:
          // with sizeZ 5, (0,1,-1) gives 4, the key of (0,0,4).
          if (x < 0 || y < 0 || z < 0 || x >= sizeX || y >= sizeY || z >= sizeZ) continue;
          const int64_t key = keyOf(x, y, z);
          auto it = std::lower_bound(items.begin(), items.end(), key,
                                     [](const Item& item, int64_t k) { return item.key < k; });
          // Buckets only narrow the search; the distance test decides, with the same `<=` as the
          // brute-force version.
          for (; it != items.end() && it->key == key; ++it)
            if (DistanceBetween(positions[it->vertex], centre) <= edge)
              found.insert(found.end(), entryList.begin() + firstEntry[it->vertex],
                           entryList.begin() + firstEntry[it->vertex + 1]);
        }
    // The brute-force order: entries ascending.
    std::sort(found.begin(), found.end());
    for (uint32_t u : found) {
      vertices.push_back(positions[corners[u]]);
      entries.push_back(u);
    }
  }
}

// Works from the current grid to the next one: centres, vertices and polygons are copied out
// first, so no voxel pointer is read after ComputeVoxels builds the hand's grid.
void CActionAutoRigger::VoxelizeHand(const CMesh& combinedMesh, const CJoint* hand, const Vec3f& armDirection,
                                     unsigned nx, unsigned ny, unsigned nz) {
  VoxelManager& voxels = *VoxelManager::Get();
  // A hand joint outside the grid ends the call with the body's grid in place.
  const Voxel* cell = voxels.GetVoxelFromPosition(JointPosition(hand), false);
  if (!cell) return;
  const Voxel* start = voxels.GetClosestNonUselessVoxelInSphere(*cell);
  const Vec3f forward = SnapToCardinalAxis(armDirection);
  VoxelManager::VoxelSet reached;
  // FLT_MAX leaves the reach unlimited by distance, so the arm direction is what keeps the search
  // from running back into the body.
  voxels.GetNonUselessVoxelsInRadius(reached, start, FLT_MAX, false, true, &forward);
  // Grid order, so that the selection does not depend on where the cells lie in memory.
  std::vector<const Voxel*> surface;
  for (const Voxel* v : reached)
    if (v->state == Voxel::Surface) surface.push_back(v);
  std::sort(surface.begin(), surface.end(), [](const Voxel* a, const Voxel* b) {
    return std::tie(a->x, a->y, a->z) < std::tie(b->x, b->y, b->z);
  });
  std::vector<Vec3f> centres;
  centres.reserve(surface.size());
  for (const Voxel* v : surface) centres.push_back(voxels.GetApproximatePosition(v));

  std::vector<Vec4f> selected;
  std::vector<uint32_t> entries;
  SelectVerticesNearVoxels(combinedMesh, centres, voxels.GetLength(), selected, entries);
  // Flags are per entry of "VertexIArray", not per vertex, because the polygons' IndexArray is
  // matched against those entries. Marking also absorbs entries selected by several voxels.
  std::vector<bool> taken(combinedMesh.GetVertexIArray().size(), false);
  for (uint32_t u : entries) taken[u] = true;
  std::vector<CPolygon> polygons;
  // One selected corner keeps the whole polygon; the `break` stops it from being added again for
  // its other corners.
  for (const CPolygon& polygon : combinedMesh.GetPolygonArray())
    for (uint32_t u : polygon.IndexArray)
      if (u < taken.size() && taken[u]) {
        polygons.push_back(polygon);
        break;
      }
  if (CLogProgressManager* log = CLogProgressManager::Get()) log->UpdateProgress(80.f);
  // Without a selected vertex the hand keeps the body's grid.
  if (selected.empty() || polygons.empty()) return;
  std::vector<Vec4f> positions;
  voxels.ComputeVoxels(combinedMesh, 90.f, nx, ny, nz, positions, HandVoxelBudget, &selected, &polygons);
}

// ---- Fingers ------------------------------------------------------------------------------------

void CActionAutoRigger::CreateHand(std::vector<CJoint*>& joints, int phalanxCount, int, SkeletonSide side,
                                   const std::vector<CHotPoint*>& tipHotPoints) {
  // The list must already be filled by role up to the hand, since the joints are fetched by index.
  CJoint* hand = joints[HandIndex];
  const Vec3f h = JointPosition(hand);
  const Vec3f e = JointPosition(joints[LowerArmIndex]);
  const VoxelManager& voxels = *VoxelManager::Get();
  std::vector<Vec3f> tips;
  if (tipHotPoints.empty()) {
    const Voxel* cell = voxels.GetVoxelFromPosition(h, true);
    if (!cell) return;
    const Voxel* handVoxel = voxels.GetClosestNonUselessVoxelInSphere(*cell);
    const Vec3f c = voxels.GetApproximatePosition(handVoxel);
    // When hand and elbow coincide the direction stays zero instead of becoming NaN.
    const Vec3f along = glm::length(c - e) > 0.f ? glm::normalize(c - e) : Vec3f(0.f);
    voxels.GetLocalMaximumsInADirection(handVoxel, SnapToCardinalAxis(along), tips);
    Vec3f thumb(0.f);
    // INT_MAX sets no limit on the number of fingers; with no tip found the hand simply gets none.
    if (!GetBestFingerCandidates(tips, c, thumb, INT_MAX)) return;
    // Finger number follows tip order and 0 is named as the thumb, so the thumb goes in front
    // after the others are sorted by falling z: 1, 4, 2 becomes 4, 2, 1.
    std::stable_sort(tips.begin(), tips.end(), [](const Vec3f& a, const Vec3f& b) { return a.z > b.z; });
    tips.insert(tips.begin(), thumb);
  } else {
    // Given hot points keep their order, so the first one becomes the thumb.
    for (const CHotPoint* tip : tipHotPoints) tips.push_back(HotPointPosition(tip));
  }
  // At least one phalanx, as the step length is later divided by a number derived from it.
  const int count = std::max(phalanxCount, 1);
  for (size_t j = 0; j < tips.size(); ++j)
    if (CJoint* first = CreateFinger(tips[j], hand, count, static_cast<int>(j), side))
      joints.push_back(first);
}

bool CActionAutoRigger::GetBestFingerCandidates(std::vector<Vec3f>& points, const Vec3f& centre, Vec3f& thumb,
                                                int maxFingers) {
  float farthest = 0.f;
  for (const Vec3f& p : points) farthest = std::max(farthest, glm::length(p - centre));
  const VoxelManager& voxels = *VoxelManager::Get();
  VoxelManager::VoxelList cells;
  // Points no farther than half the longest reach are dropped: with a farthest of 20, those within
  // 10 of the centre go, and the merging radius is 5. The strict test also drops everything when
  // all points lie on the centre.
  for (const Vec3f& p : points)
    if (glm::length(p - centre) > 0.5f * farthest)
      if (const Voxel* cell = voxels.GetVoxelFromPosition(p, false)) cells.push_back(cell);
  const float radius = 0.25f * farthest;
  voxels.KeepFarthestFromVoxelsInRadiusFromPosition(cells, radius, centre);
  // Two tips of one finger at exactly the same distance from the centre (a hand modelled
  // symmetrically about the grid) both survive that pass: the later one goes, so that each finger
  // keeps one tip.
  std::vector<Vec3f> kept;
  for (const Voxel* cell : cells) {
    const Vec3f c = voxels.GetApproximatePosition(cell);
    bool near = false;
    // Half a voxel edge of tolerance covers the rounding of tips to cell centres: radius 5 and
    // edge 0.4 merge tips up to 5.2 apart.
    for (const Vec3f& k : kept) near = near || glm::length(c - k) <= radius + voxels.GetLength() * 0.5f;
    if (!near) kept.push_back(c);
  }
  points.clear();
  if (kept.empty()) return false;
  thumb = ExtractThumb(kept, centre);
  // One finger of the limit is the thumb, already taken out: with a limit of 5 and six kept tips,
  // four of the remaining five are returned. The inner max keeps a limit of 0 from turning into a
  // huge unsigned number.
  const size_t fingers = std::min(kept.size(), static_cast<size_t>(std::max(maxFingers - 1, 0)));
  for (size_t i = 0; i < fingers; ++i) points.push_back(GetFurthestPoint(kept, centre, true));
  return true;
}

// The strict comparison keeps the earliest of equally far points; an empty list gives back the
// centre.
Vec3f CActionAutoRigger::GetFurthestPoint(std::vector<Vec3f>& points, const Vec3f& centre, bool remove) {
  if (points.empty()) return centre;
  size_t best = 0;
  float bestDistance = glm::length(points[0] - centre);
  for (size_t i = 1; i < points.size(); ++i) {
    const float d = glm::length(points[i] - centre);
    if (d > bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  const Vec3f point = points[best];
  if (remove) points.erase(points.begin() + static_cast<std::ptrdiff_t>(best));
  return point;
}

// Takes the thumb to be the tip with the shortest reach, and removes it so that
// GetBestFingerCandidates cannot return it again as a finger. Equal distances keep the earliest.
Vec3f CActionAutoRigger::ExtractThumb(std::vector<Vec3f>& points, const Vec3f& centre) {
  if (points.empty()) return centre;
  size_t best = 0;
  float bestDistance = glm::length(points[0] - centre);
  for (size_t i = 1; i < points.size(); ++i) {
    const float d = glm::length(points[i] - centre);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  const Vec3f point = points[best];
  points.erase(points.begin() + static_cast<std::ptrdiff_t>(best));
  return point;
}

CJoint* CActionAutoRigger::CreateFinger(const Vec3f& tip, CJoint* hand, int phalanxCount, int finger,
                                        SkeletonSide side) {
  const Vec3f h = JointPosition(hand);
  std::vector<Vec3f> positions;
  GetFingerPhalanxes(positions, tip, h, phalanxCount, finger == 0);
  if (positions.empty()) return nullptr;
  // The positions run from the tip to the palm, while joints are made parent first.
  std::reverse(positions.begin(), positions.end());
  CJoint* first = nullptr;
  CJoint* parent = hand;
  for (size_t i = 0; i < positions.size(); ++i) {
    // Joints are made without rotation, so a difference of positions serves as local translation
    // if the hand is unrotated too. With the hand at x = 10 and joints at 12 and 15, the
    // translations are 2 and 3.
    const Vec3f from = i == 0 ? h : positions[i - 1];
    CJoint* joint =
        ManualJointFit(GetFingerJointName(JointNames, finger, static_cast<int>(i), phalanxCount, side),
                       parent, positions[i] - from);
    if (!first) first = joint;
    parent = joint;
  }
  // The tip joint gives the last phalanx a child to aim at; it is recorded for later removal and
  // is not part of the returned chain's count.
  _tipJoints.push_back(
      ManualJointFit(GetFingerJointName(JointNames, finger, phalanxCount, phalanxCount, side), parent,
                     tip - positions.back()));
  return first;
}

// Appends positions from the tip towards the hand: evenly spaced steps pulled to the middle of the
// finger, then the knuckle if found, then the thumb's base.
void CActionAutoRigger::GetFingerPhalanxes(std::vector<Vec3f>& positions, const Vec3f& tip, const Vec3f& hand,
                                           int phalanxCount, bool thumb) {
  const VoxelManager& voxels = *VoxelManager::Get();
  Vec3f knuckle(0.f);
  const bool found = GetKnuckle(tip, hand, knuckle);
  // Without a knuckle, the finger is assumed to cover half the way from tip to hand.
  float step = found ? glm::length(knuckle - tip) : 0.5f * glm::length(tip - hand);
  // The thumb's base is added separately at the end, so one joint fewer is spread along it;
  // likewise a found knuckle is itself a joint, which leaves one step fewer to walk.
  const int n = thumb ? phalanxCount - 1 : phalanxCount;
  const int m = found ? n - 1 : n;
  // A tip hot point may lie off the volume, so the walk starts from the nearest cell inside it.
  const Vec3f start = NearestInside(voxels, tip, false);
  // Also protects the division: a one-joint thumb has n = 0 and skips this block.
  if (m >= 1) {
    // Three phalanges with a knuckle 6 away give a step of 2: joints about 2 and 4 from the tip,
    // then the knuckle.
    step /= static_cast<float>(n);
    const Vec3f target = found ? knuckle : hand;
    for (int i = 0; i < m; ++i) {
      const Vec3f origin = i == 0 ? start : positions.back();
      positions.push_back(SectionTowards(voxels, origin, target, step));
    }
  }
  if (found) positions.push_back(knuckle);
  // The thumb's base sits inside the palm; a one-joint thumb without knuckle takes it half way
  // from its tip.
  if (thumb) positions.push_back(((positions.empty() ? tip : positions.back()) + hand) * 0.5f);
}

// Walks from the tip towards the hand and compares the size of each cross-section with one taken a
// quarter of the way along. Where the count more than doubles, the finger has opened into the
// palm.
bool CActionAutoRigger::GetKnuckle(const Vec3f& tip, const Vec3f& hand, Vec3f& knuckle) {
  const float d = glm::length(hand - tip);
  if (!(d > 0.f)) return false;
  const Vec3f u = (hand - tip) / d;
  const VoxelManager& voxels = *VoxelManager::Get();
  Vec3f p = SectionTowards(voxels, tip, hand, 0.25f * d);
  VoxelManager::VoxelSet section;
  voxels.GetNonUselessVoxelsApproximationIntersectionPlane(section, voxels.GetVoxelFromPosition(p, false), u);
  const size_t base = section.size();
  const float s = 0.05f * d;
  // Works out to about 10 steps whatever the length, since s is a twentieth of d; from the quarter
  // mark the walk thus covers roughly another half of the way.
  const float limit = d / (2.f * s);
  for (int k = 0;; ++k) {
    const Vec3f previous = p;
    // Steps from the re-centred point, so the walk can follow a bent finger although u stays
    // fixed.
    const Vec3f q = p + s * u;
    const Voxel* cell = voxels.GetVoxelFromPosition(q, false);
    if (!cell) return false;
    VoxelManager::VoxelSet widened;
    voxels.GetNonUselessVoxelsApproximationIntersectionPlane(
        widened, voxels.GetClosestNonUselessVoxelInSphere(*cell), u);
    p = MeanOr(voxels, widened, q);
    if (static_cast<float>(k) > limit) return false;
    if (widened.size() > 2 * base) {
      // Uses the last point before the widening, as the mean of the wide section is drawn into the
      // palm, then moves a tenth of the remaining way: 10 from the hand becomes 9.
      knuckle = previous + 0.1f * (hand - previous);
      return true;
    }
  }
}
