// The joints of the body's centre line: hips, spine, neck and head, and the voxel-based point
// between two positions that the elbow, the knee and the toe use. Every query runs on the grid of
// the whole body.
#include "autorig/ActionAutoRigger.h"

#include "scene/Joint.h"
#include "skinning/VoxelManager.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The non-useless voxel nearest the one holding `position` (brought into the grid); null without
// a grid.
const Voxel* StartVoxel(const VoxelManager& voxels, const Vec3f& position) {
  const Voxel* cell = voxels.GetVoxelFromPosition(position, false);
  return cell ? voxels.GetClosestNonUselessVoxelInSphere(*cell) : nullptr;
}

}  // namespace

Vec3f CActionAutoRigger::GetYZPlaneSnapPosition(const CObject3D* object) {
  return object ? GetYZPlaneSnapPosition(Vec3f(object->GetBindPoseOrBuildPoseLTM()[3])) : Vec3f(0.f);
}

Vec3f CActionAutoRigger::GetYZPlaneSnapPosition(const Vec3f& position) {
  Vec3f snapped = position;
  if (std::fabs(snapped.x) < SnapDistance) snapped.x = 0.f;
  return snapped;
}

CJoint* CActionAutoRigger::CreateSpines(CObject3D* hips, CObject3D* neckHotPoint, int count) {
  // Fewer than one spine joint would leave the neck without a parent: one is made.
  const int n = std::max(count, 1);
  const Vec3f h = JointPosition(hips);
  const Vec3f k = HotPointPosition(neckHotPoint);
  const float distance = glm::length(k - h);
  const Vec3f u = distance > 0.f ? (k - h) / distance : Vec3f(0.f, 1.f, 0.f);
  const VoxelManager& voxels = *VoxelManager::Get();
  VoxelManager::VoxelSet cells;
  if (const Voxel* start = StartVoxel(voxels, h))
    voxels.GetNonUselessVoxelsInRadius(cells, start, distance, false, true, &u);

  std::vector<Vec3f> sums(static_cast<size_t>(n), Vec3f(0.f));
  std::vector<int> counts(static_cast<size_t>(n), 0);
  for (const Voxel* cell : cells) {
    const Vec3f c = voxels.GetApproximatePosition(cell);
    const float toHips = glm::length(c - h);
    const float total = glm::length(c - k) + toHips;
    const float r = total > 0.f ? toHips / total : 0.f;
    for (int s = 1; s <= n; ++s)
      if (std::fabs(r - float(s) / float(n + 1)) < 0.1f) {
        sums[size_t(s - 1)] += c;
        ++counts[size_t(s - 1)];
      }
  }

  CObject3D* parent = hips;
  CJoint* joint = nullptr;
  for (int s = 1; s <= n; ++s) {
    // A window without any voxel takes its place on the straight line from the hips to the neck.
    const Vec3f mean = counts[size_t(s - 1)] > 0 ? sums[size_t(s - 1)] / float(counts[size_t(s - 1)])
                                                 : h + (k - h) * (float(s) / float(n + 1));
    const Vec3f target = GetYZPlaneSnapPosition(mean);
    const int entry = s == n ? LastSpineIndex : s == n - 1 ? BeforeLastSpineIndex : SpineIndex;
    const int number = s == n ? n : s == n - 1 ? n - 1 : s;
    const QString& pattern = JointNames[size_t(entry)];
    const QString name = pattern.contains(QLatin1String("%1")) ? pattern.arg(number) : pattern;
    joint = ManualJointFit(name, parent, target - JointPosition(parent));
    parent = joint;
  }
  return joint;
}

CJoint* CActionAutoRigger::CreateHead(CJoint* neck) {
  const Vec3f p = JointPosition(neck);
  const VoxelManager& voxels = *VoxelManager::Get();
  Vec3f top = p;
  if (const Voxel* v = voxels.GetVoxelFromPosition(p, true)) {
    VoxelManager::VoxelSet column;
    const float distance = static_cast<float>(voxels.GetNbVoxelY() - static_cast<uint32_t>(v->y));
    voxels.GetVoxelsInLine(column, v, 'y', 0.f, distance, false);
    const Voxel* best = nullptr;
    for (const Voxel* cell : column)
      if (cell->state != Voxel::Useless && cell->y > 0 && (!best || cell->y > best->y)) best = cell;
    top = voxels.GetApproximatePosition(best ? best : v);
  }
  return ManualJointFit(JointNames[HeadIndex], neck, (top - p) * 0.5f);
}

Vec3f CActionAutoRigger::GetJointPositionBetweenPositions(const Vec3f& a, const Vec3f& b, float t) {
  const VoxelManager& voxels = *VoxelManager::Get();
  const Vec3f fallback = b + (a - b) * t;
  const Voxel* start = StartVoxel(voxels, a);
  if (!start) return fallback;
  VoxelManager::VoxelSet cells;
  const Vec3f direction = b - a;
  voxels.GetNonUselessVoxelsInRadius(cells, start, glm::length(direction), false, true, &direction);
  const float tolerance = voxels.GetLength();
  Vec3f sum(0.f);
  int count = 0;
  for (const Voxel* cell : cells) {
    const Vec3f c = voxels.GetApproximatePosition(cell);
    const float toB = glm::length(c - b);
    const float total = toB + glm::length(c - a);
    if (total > 0.f && std::fabs(toB / total - t) < tolerance) {
      sum += c;
      ++count;
    }
  }
  return count > 0 ? sum / float(count) : fallback;
}

Vec3f CActionAutoRigger::GetJointPositionBetweenPositions(const CObject3D* a, const CObject3D* b, float t) {
  return GetJointPositionBetweenPositions(JointPosition(a), JointPosition(b), t);
}
