#pragma once
// The per-key values of the first-generation IK and reverse-foot tracks of documents older than
// 19.3.1.0, kept in the "InfoList" of the tracks' info children. Plain smart structs (no virtual
// operation, stored as blocks), read so that such documents load; their upgrade moves them into the
// keys of current tracks. A new value is all zero with every tangent mode at its default (256).

#include "animation/TangentInfo.h"
#include "objectmodel/RegistrationDeclare.h"
#include "rig/IKBaseRefInfo.h"

#include <cstdint>
#include <vector>

// The IK part of one key: the chain's reference records (root first), the lock flag, the pole
// angle, the pole angle the records were taken at and the pole angle's tangent modes.
struct IKTrackKey {
  POM_SMART_STRUCT(IKTrackKey)

  static CMemberArrayStructAtom<IKBaseRefInfo> __RefArray;
  static CMemberStructAtom<uint32_t> __Flags;
  static CMemberStructAtom<float> __PoleAngle;
  static CMemberStructAtom<float> __RefPoleAngle;
  static CMemberStructAtom<CTangentInfo> __PoleAngleTangentInfo;

  std::vector<IKBaseRefInfo> RefArray;
  uint32_t Flags = 0;
  float PoleAngle = 0.f;
  float RefPoleAngle = 0.f;
  CTangentInfo PoleAngleTangentInfo;
};

// The first-generation reverse-foot key: flags and the four angles with their tangent modes.
struct ReverseFootTrackKey {
  POM_SMART_STRUCT(ReverseFootTrackKey)

  static CMemberStructAtom<uint32_t> __Flags;
  static CMemberStructAtom<float> __PoleAngle;
  static CMemberStructAtom<CTangentInfo> __PoleAngleTangentInfo;
  static CMemberStructAtom<float> __RollAngle;
  static CMemberStructAtom<CTangentInfo> __RollAngleTangentInfo;
  static CMemberStructAtom<float> __TwistAngle;
  static CMemberStructAtom<CTangentInfo> __TwistAngleTangentInfo;
  static CMemberStructAtom<float> __BankAngle;
  static CMemberStructAtom<CTangentInfo> __BankAngleTangentInfo;

  uint32_t Flags = 0;
  float PoleAngle = 0.f;
  CTangentInfo PoleAngleTangentInfo;
  float RollAngle = 0.f;
  CTangentInfo RollAngleTangentInfo;
  float TwistAngle = 0.f;
  CTangentInfo TwistAngleTangentInfo;
  float BankAngle = 0.f;
  CTangentInfo BankAngleTangentInfo;
};

// The second-generation reverse-foot key: the roll, twist and bank angles with their tangent
// modes, the IK part of the foot's chain and the pole angle the foot drives its leg with.
struct ReverseFootTrackKey2 {
  POM_SMART_STRUCT(ReverseFootTrackKey2)

  static CMemberStructAtom<IKTrackKey> __IKTrackKeySub;
  static CMemberStructAtom<float> __LocalDrivingRefPoleAngle;
  static CMemberStructAtom<float> __RollAngle;
  static CMemberStructAtom<CTangentInfo> __RollAngleTangentInfo;
  static CMemberStructAtom<float> __TwistAngle;
  static CMemberStructAtom<CTangentInfo> __TwistAngleTangentInfo;
  static CMemberStructAtom<float> __BankAngle;
  static CMemberStructAtom<CTangentInfo> __BankAngleTangentInfo;

  float RollAngle = 0.f;
  CTangentInfo RollAngleTangentInfo;
  float TwistAngle = 0.f;
  CTangentInfo TwistAngleTangentInfo;
  float BankAngle = 0.f;
  CTangentInfo BankAngleTangentInfo;
  IKTrackKey IKTrackKeySub;
  float LocalDrivingRefPoleAngle = 0.f;
};
