#pragma once

#include "objectmodel/RegistrationDeclare.h"
#include "objectmodel/ValueTypes.h"

class CMRSKey;

// One chain object's local transform in the reference configuration an IK solve starts from:
// translation (w is 1 once a writer filled the record, 0 in a fresh one), rotation and scale. A
// smart struct stored as "IKBaseRefInfo"; an IK key holds one per chain object, root first.
struct IKBaseRefInfo {
  POM_SMART_STRUCT(IKBaseRefInfo)

  static CMemberStructAtom<Vec4f> __Translation;
  static CMemberStructAtom<Quatf> __Rotation;
  static CMemberStructAtom<Vec3f> __Scale;

  Vec4f Translation{0.0f, 0.0f, 0.0f, 0.0f};
  Quatf Rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3f Scale{1.0f, 1.0f, 1.0f};

  // The cubic Hermite interpolation at `s` (0 at p0, 1 at p1) of p0 and p1 with the tangents m0
  // (leaving p0) and m1 (arriving at p1), written into this record. The rotation runs on p0's
  // hemisphere: p1's rotation is negated when the two point away from each other.
  void HermiteInterpolate(const IKBaseRefInfo& p0, const IKBaseRefInfo& p1, const IKBaseRefInfo& m0,
                          const IKBaseRefInfo& m1, float s);
  // Mirrors the record in place across the plane x = 0 of its parent space.
  void OperateSymetry();
  // The record of an object whose local key is `key` (filled: translation w is 1).
  static IKBaseRefInfo FromKey(const CMRSKey& key);

  bool operator==(const IKBaseRefInfo& other) const {
    return Translation == other.Translation && Rotation == other.Rotation && Scale == other.Scale;
  }
  bool operator!=(const IKBaseRefInfo& other) const { return !(*this == other); }
};
