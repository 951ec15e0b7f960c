#pragma once
// The joint names of the auto-rigger's skeleton: the table of 25 names by role that a skeleton
// generation fills once per run from the chosen naming type, and the composition of finger joint
// names from it.

#include <QString>

#include <vector>

class CAutoRiggerDialog;

class CActionAutoRigger {
 public:
  // The side the skeleton is generated on: its names end with "_R" or "_L".
  enum SkeletonSide { SideRight = 0, SideLeft = 1 };
  // The naming types, as the dialog's list offers them.
  enum SkeletonType { UE4Skeleton = 0, UnitySkeleton = 1, CustomSkeleton = 2 };
  // The roles of the table's entries.
  enum ENameIndex {
    RootIndex = 0,
    HipsIndex = 1,
    LastSpineIndex = 2,
    NeckIndex = 3,
    HeadIndex = 4,
    ShoulderIndex = 5,
    UpperArmIndex = 6,
    LowerArmIndex = 7,
    HandIndex = 8,
    UpperLegIndex = 9,
    LowerLegIndex = 10,
    FootIndex = 11,
    ToeIndex = 12,
    ThumbIndex = 13,
    ExtraFingerIndex = 18,
    SpineIndex = 19,
    BeforeLastSpineIndex = 20,
    FirstPhalanxIndex = 21,
    MiddlePhalanxIndex = 22,
    LastPhalanxIndex = 23,
    TipIndex = 24,
    NameTableSize = 25
  };

  // Resizes `names` to exactly 25 entries and fills them for `type` and `side`: the UE4 or Unity
  // names, or the custom names of the auto-rigger preferences (an empty custom name reads as its
  // default, with a warning). Entries 5 to 12 end with the side suffix. Another type leaves the
  // entries as they were. Entries 2 and 13 to 24 may hold "%1", filled with a number when used.
  static void GenerateJointsNames(std::vector<QString>& names, int type, SkeletonSide side);
  // The name of phalanx `phalanx` (0 next to the hand; `count` for the tip joint) of finger
  // `finger` (0 the thumb) in a finger of `count` phalanges, from a table filled by
  // GenerateJointsNames.
  static QString GetFingerJointName(const std::vector<QString>& names, int finger, int phalanx, int count,
                                    SkeletonSide side);
};
