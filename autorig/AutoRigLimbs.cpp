// The joints of one arm and one leg. The shoulder, the upper arm, the hand and the foot come from
// hot points; the elbow, the knee, the hip socket and the toe are found in the body's voxel grid.
#include "autorig/ActionAutoRigger.h"

#include "scene/Joint.h"
#include "skinning/VoxelManager.h"

#include <glm/geometric.hpp>

#include <cfloat>
#include <cmath>

CJoint* CActionAutoRigger::CreateShoulder(CObject3D* topmostSpine, const CObject3D* shoulderHotPoint) {
  const Vec3f s = JointPosition(topmostSpine);
  const Vec3f h = HotPointPosition(shoulderHotPoint);
  // A quarter of the way across the body and front to back, at the full height of the hot point.
  return ManualJointFit(JointNames[ShoulderIndex], topmostSpine,
                        Vec3f(0.25f * (h.x - s.x), h.y - s.y, 0.25f * (h.z - s.z)));
}

CJoint* CActionAutoRigger::CreateElbow(const CObject3D* wristHotPoint, CObject3D* upperArm) {
  const Vec3f u = JointPosition(upperArm);
  const Vec3f p = GetJointPositionBetweenPositions(HotPointPosition(wristHotPoint), u, 0.5f);
  return ManualJointFit(JointNames[LowerArmIndex], upperArm, p - u);
}

CJoint* CActionAutoRigger::CreateUpperLeg(const CObject3D*, const CObject3D* shoulderHotPoint,
                                          CObject3D* hips, SkeletonSide side) {
  const Vec3f h = JointPosition(hips);
  const float d = std::fabs(h.x - HotPointPosition(shoulderHotPoint).x);
  const VoxelManager& voxels = *VoxelManager::Get();
  // The outer edge of the body on the hip line, on the generated side.
  Vec3f q(0.f);
  float farthest = -1.f;
  if (const Voxel* cell = voxels.GetVoxelFromPosition(h, true)) {
    const Voxel* start = voxels.GetClosestNonUselessVoxelInSphere(*cell);
    VoxelManager::VoxelSet line;
    voxels.GetVoxelsInLine(line, start, 'x', d, d, false);
    for (const Voxel* candidate : line) {
      if (candidate->state == Voxel::Useless) continue;
      const Vec3f c = voxels.GetApproximatePosition(candidate);
      if (side == SideRight ? !(c.x < h.x) : !(c.x > h.x)) continue;
      const float distance = glm::length(c - h);
      if (distance > farthest) {
        farthest = distance;
        q = c;
      }
    }
  }
  return ManualJointFit(JointNames[UpperLegIndex], hips, (q - h) * 0.5f);
}

CJoint* CActionAutoRigger::CreateKnee(const CObject3D* ankleHotPoint, CObject3D* upperLeg) {
  const Vec3f l = JointPosition(upperLeg);
  const Vec3f p = GetJointPositionBetweenPositions(HotPointPosition(ankleHotPoint), l, 0.5f);
  return ManualJointFit(JointNames[LowerLegIndex], upperLeg, p - l);
}

CJoint* CActionAutoRigger::CreateToe(CJoint* foot, CJoint* upperLeg) {
  const Vec3f f = JointPosition(foot);
  const Vec3f l = JointPosition(upperLeg);
  const Vec3f leg = glm::length(f - l) > 0.f ? glm::normalize(f - l) : Vec3f(0.f, -1.f, 0.f);
  const Vec3f dir = SnapToCardinalAxis(leg);
  const VoxelManager& voxels = *VoxelManager::Get();
  Vec3f tip = f;
  if (const Voxel* cell = voxels.GetVoxelFromPosition(f, true))
    voxels.GetLocalMaximumInADirection(voxels.GetClosestNonUselessVoxelInSphere(*cell), dir, tip);
  if (!std::isfinite(tip.x) || !std::isfinite(tip.y) || !std::isfinite(tip.z)) tip = f;
  const Vec3f p = GetJointPositionBetweenPositions(tip, f, 0.85f);
  return ManualJointFit(JointNames[ToeIndex], foot, p - f);
}

Vec3f CActionAutoRigger::SnapToCardinalAxis(const Vec3f& v) {
  Vec3f best(0.f);
  float bestScore = FLT_MIN;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k) {
        if (i == 0 && j == 0 && k == 0) continue;
        const Vec3f candidate = glm::normalize(Vec3f(float(i), float(j), float(k)));
        const float score = glm::dot(candidate, v);
        if (score > bestScore) {
          bestScore = score;
          best = candidate;
        }
      }
  return best;
}
