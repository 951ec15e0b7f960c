#pragma once

#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <vector>

class CJoint;
class CMesh;
struct CVertexWeightArray;

// Changing one joint's weight on one vertex while keeping the vertex's other weights consistent:
// the difference is taken from, or given to, the joints that are free to change, and when none of
// them holds weight yet a new influence is chosen from the bones' layout. The weight brush uses it
// for every painted vertex.
class CSkinWeightSharingStuff {
 public:
  // The state of one edit: the character's joints ("JointArray" order) and, by the same index,
  // whether each is locked.
  struct JointLocks {
    const std::vector<CJoint*>* joints = nullptr;
    const std::vector<bool>* locked = nullptr;
    bool IsLocked(uint32_t index) const;
    bool IsLocked(const CJoint* joint) const;
  };

  // Moves the weight of joint `J` on the vertex from `w` to `n` (0 below 0.001; never above w +
  // `sumFree`, the weight the free joints hold) and shares the difference out among the free
  // joints `U` (the unlocked joints other than J) in proportion to their weights. When the vertex
  // loses weight and no unlocked joint but J influences it, the only free joint takes it all, or,
  // for a vertex held by J alone, the joint FindBestNewInfluenceToGiveWeightTo picks. Nothing
  // changes where no joint can take the difference. The list is sorted at the end (greatest first,
  // summing to 1).
  static void CompensateWeight(uint32_t vertex, uint32_t J, float w, float n, float sumFree,
                               const std::vector<uint32_t>& U, CVertexWeightArray& weights,
                               const JointLocks& locks, const Vec4f& position, const CMesh* mesh,
                               CJoint* joint);
  // The vertex's influences other than J whose joints are not locked.
  static uint32_t GetNbUnlockedCohabs(const CVertexWeightArray& weights, uint32_t J, const JointLocks& locks);
  // The joint that should receive the weight a vertex fully held by `joint` gives up: its parent
  // when the vertex lies on the joint's side of the middle of the bone towards the child joint that
  // points most towards the vertex, else that child. Locked joints are never chosen. Null when
  // there is none.
  static CJoint* FindBestNewInfluenceToGiveWeightTo(const CMesh* mesh, CJoint* joint, const Vec4f& position,
                                                    const JointLocks& locks);
};
