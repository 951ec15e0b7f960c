/*
 * Changes one joint's weight on one vertex and keeps the influence list balanced. CompensateWeight
 * limits the requested weight, then looks for who pays the difference: the unlocked joints already
 * on the vertex, the single free joint, or a neighbour in the skeleton picked by
 * FindBestNewInfluenceToGiveWeightTo. JointLocks decides who may change, by index or by pointer.
 * No state is kept between calls, so the caller must pass in a free-weight sum that matches the
 * list and the locks.
 */
#include "views/SkinWeightSharing.h"

#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "scene/Joint.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Weights closer than this count as equal.
constexpr float kWeightEpsilon = 1e-5f;
// A weight below this is no weight at all.
constexpr float kSmallestWeight = 0.001f;

}  // namespace

// No flags, or an index past their end, counts as unlocked.
bool CSkinWeightSharingStuff::JointLocks::IsLocked(uint32_t index) const {
  return locked && index < locked->size() && (*locked)[index];
}

bool CSkinWeightSharingStuff::JointLocks::IsLocked(const CJoint* joint) const {
  if (!joints) return false;
  const auto found = std::find(joints->begin(), joints->end(), joint);
  // A joint the character does not list can take no weight.
  if (found == joints->end()) return true;
  return IsLocked(static_cast<uint32_t>(found - joints->begin()));
}

uint32_t CSkinWeightSharingStuff::GetNbUnlockedCohabs(const CVertexWeightArray& weights, uint32_t J,
                                                      const JointLocks& locks) {
  uint32_t count = 0;
  for (const CVertexWeight& influence : weights.WeightArray)
    if (influence.BoneIndex != J && !locks.IsLocked(influence.BoneIndex)) ++count;
  return count;
}

void CSkinWeightSharingStuff::CompensateWeight(uint32_t /*vertex*/, uint32_t J, float w, float n,
                                               float sumFree, const std::vector<uint32_t>& U,
                                               CVertexWeightArray& weights, const JointLocks& locks,
                                               const Vec4f& position, const CMesh* mesh, CJoint* joint) {
  if (n < kSmallestWeight) n = 0.f;
  // J can grow only by what the free joints hold: with w 0.3, sumFree 0.5 and n 0.9, n becomes 0.8
  // and locked joints keep their 0.2.
  if (n > w) n = std::min(n, w + sumFree);
  const float d = n - w;
  if (std::fabs(d) < kWeightEpsilon) return;
  // Every free joint gives (d > 0) or takes (d < 0) its share of d in proportion to its weight.
  auto shareOut = [&] {
    // With d 0.2 and free weights 0.3 and 0.1 (sumFree 0.4), they lose 0.15 and 0.05. The total
    // holds only if sumFree is the sum of the weights visited here.
    for (CVertexWeight& influence : weights.WeightArray)
      if (influence.BoneIndex != J && !locks.IsLocked(influence.BoneIndex))
        influence.Weight -= d * influence.Weight / sumFree;
  };
  if (d > 0.f) {
    if (sumFree == 0.f) return;
    shareOut();
  } else if (GetNbUnlockedCohabs(weights, J, locks) > 0) {
    // Influences listed with zero weight give no proportion to share by, so the edit is dropped.
    if (sumFree == 0.f) return;
    shareOut();
  } else if (U.empty()) {
    return;
  } else if (U.size() == 1) {
    // The free joint is not on the vertex yet, so it receives exactly what J loses: 0.6 to 0.4
    // gives it 0.2.
    weights.SetWeight(U.front(), -d);
  } else {
    // Several joints could take the weight: only a vertex J held alone gets a new influence.
    if (std::fabs(w - 1.f) >= kWeightEpsilon) return;
    CJoint* best = FindBestNewInfluenceToGiveWeightTo(mesh, joint, position, locks);
    if (!best || !locks.joints) return;
    const auto found = std::find(locks.joints->begin(), locks.joints->end(), best);
    if (found == locks.joints->end()) return;
    weights.SetWeight(static_cast<uint32_t>(found - locks.joints->begin()), 1.f - n);
  }
  // Reached only once the difference has a taker; every early return above leaves the list
  // untouched.
  weights.SetWeight(J, n);
  weights.Sort();
}

CJoint* CSkinWeightSharingStuff::FindBestNewInfluenceToGiveWeightTo(const CMesh* mesh, CJoint* joint,
                                                                    const Vec4f& position,
                                                                    const JointLocks& locks) {
  if (!joint) return nullptr;
  const Mat4f meshMatrix = mesh ? mesh->GetRenderGTM() : Mat4f(1.f);
  const Vec3f P(meshMatrix * Vec4f(Vec3f(position), 1.f));
  const Vec3f O(joint->GetRenderGTM()[3]);
  CJoint* parent = nullptr;
  if (joint->GetParent() && joint->GetParent()->IsKindOf(CJoint::ClassReg())) {
    auto* candidate = static_cast<CJoint*>(joint->GetParent());
    if (!locks.IsLocked(candidate)) parent = candidate;
  }
  std::vector<CJoint*> children;
  for (CDataObject* child : joint->GetChildren())
    if (child->IsKindOf(CJoint::ClassReg()) && !locks.IsLocked(static_cast<CJoint*>(child)))
      children.push_back(static_cast<CJoint*>(child));
  if (children.empty()) return parent;
  const Vec3f toVertex = P - O;
  const float toVertexLength = glm::length(toVertex);
  const Vec3f toVertexDir = toVertexLength > 0.f ? toVertex / toVertexLength : Vec3f(0.f);
  CJoint* best = nullptr;
  // Below the lowest possible cosine, -1, so the first child is accepted even when its bone points
  // straight away from the vertex.
  float bestScore = -1.1f;
  Vec3f bestPosition(0.f);
  for (CJoint* child : children) {
    const Vec3f C(child->GetRenderGTM()[3]);
    const Vec3f bone = C - O;
    const float boneLength = glm::length(bone);
    const float score = boneLength > 0.f ? glm::dot(bone / boneLength, toVertexDir) : 0.f;
    if (score > bestScore) {
      bestScore = score;
      best = child;
      bestPosition = C;
    }
  }
  if (!parent) return best;
  const Vec3f middle = 0.5f * (O + bestPosition);
  // The sign tells the side of the plane through the bone's middle. With O at 0 and the child at
  // 10, a vertex at 3 gives 5 * -2 and goes to the parent; one at 7 gives 5 * 2 and goes to the
  // child.
  return glm::dot(bestPosition - middle, P - middle) < 0.f ? parent : best;
}
