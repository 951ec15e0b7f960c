#pragma once

#include "Kestrune/fbxsdk/FbxTime.h"

namespace fbxsdk {

// Key attributes of animation curves. The values are the bits of the file's KeyAttrFlags.
class FbxAnimCurveDef {
 public:
  static constexpr float sDEFAULT_WEIGHT = 1.0f / 3.0f;

  enum EInterpolationType {
    eInterpolationConstant = 0x00000002,
    eInterpolationLinear = 0x00000004,
    eInterpolationCubic = 0x00000008
  };
  enum ETangentMode {
    eTangentAuto = 0x00000100,
    eTangentTCB = 0x00000200,
    eTangentUser = 0x00000400,
    eTangentGenericBreak = 0x00000800,
    eTangentBreak = eTangentGenericBreak | eTangentUser,
    eTangentAutoBreak = eTangentGenericBreak | eTangentAuto,
    eTangentGenericClamp = 0x00001000,
    eTangentGenericTimeIndependent = 0x00002000,
    eTangentGenericClampProgressive = 0x00004000 | eTangentGenericTimeIndependent
  };
  enum EWeightedMode {
    eWeightedNone = 0,
    eWeightedRight = 0x01000000,
    eWeightedNextLeft = 0x02000000,
    eWeightedAll = eWeightedRight | eWeightedNextLeft
  };
  enum EVelocityMode {
    eVelocityNone = 0,
    eVelocityRight = 0x10000000,
    eVelocityNextLeft = 0x20000000,
    eVelocityAll = eVelocityRight | eVelocityNextLeft
  };
  // For constant keys: hold this key's value, or jump to the next key's value at once.
  enum EConstantMode { eConstantStandard = 0, eConstantNext = 0x00000100 };
  // Slots of a key's data. TCB keys keep tension, continuity and bias in the first three.
  enum EDataIndex {
    eRightSlope = 0,
    eNextLeftSlope = 1,
    eRightWeight = 2,
    eNextLeftWeight = 3,
    eRightVelocity = 4,
    eNextLeftVelocity = 5,
    eTCBTension = 0,
    eTCBContinuity = 1,
    eTCBBias = 2,
    eDataCount = 6
  };

  static constexpr int kInterpolationMask = 0x0000000e;
  static constexpr int kTangentMask = 0x00007f00;
  static constexpr int kWeightedMask = 0x03000000;
  static constexpr int kVelocityMask = 0x30000000;
};

// One key of an animation curve: time, value, attribute flags and tangent data. Slopes are value
// units per second; weights are fractions of the segment's duration.
class FbxAnimCurveKey {
 public:
  FbxAnimCurveKey() { ResetData(); }
  explicit FbxAnimCurveKey(FbxTime time, float value = 0.0f) : mTime(time), mValue(value) { ResetData(); }

  // Sets everything at once, as KeySet on a curve does.
  void Set(FbxTime time, float value,
           FbxAnimCurveDef::EInterpolationType interpolation = FbxAnimCurveDef::eInterpolationCubic,
           FbxAnimCurveDef::ETangentMode tangentMode = FbxAnimCurveDef::eTangentAuto, float data0 = 0.0f,
           float data1 = 0.0f, FbxAnimCurveDef::EWeightedMode weightedMode = FbxAnimCurveDef::eWeightedNone,
           float weight0 = FbxAnimCurveDef::sDEFAULT_WEIGHT, float weight1 = FbxAnimCurveDef::sDEFAULT_WEIGHT,
           float velocity0 = 0.0f, float velocity1 = 0.0f);

  FbxTime GetTime() const { return mTime; }
  void SetTime(FbxTime time) { mTime = time; }
  float GetValue() const { return mValue; }
  void SetValue(float value) { mValue = value; }

  FbxAnimCurveDef::EInterpolationType GetInterpolation() const;
  void SetInterpolation(FbxAnimCurveDef::EInterpolationType interpolation);
  // The tangent bits (auto, TCB, user, break, clamp ...).
  FbxAnimCurveDef::ETangentMode GetTangentMode() const;
  void SetTangentMode(FbxAnimCurveDef::ETangentMode mode);
  FbxAnimCurveDef::EWeightedMode GetTangentWeightMode() const;
  void SetTangentWeightMode(FbxAnimCurveDef::EWeightedMode mode);
  FbxAnimCurveDef::EConstantMode GetConstantMode() const;
  void SetConstantMode(FbxAnimCurveDef::EConstantMode mode);

  float GetDataFloat(FbxAnimCurveDef::EDataIndex index) const { return mData[index]; }
  void SetDataFloat(FbxAnimCurveDef::EDataIndex index, float value) { mData[index] = value; }

  // All attribute bits as stored in a file's KeyAttrFlags.
  int GetFlags() const { return mFlags; }
  void SetFlags(int flags) { mFlags = flags; }

 private:
  void ResetData();

  FbxTime mTime;
  float mValue = 0.0f;
  int mFlags = FbxAnimCurveDef::eInterpolationCubic | FbxAnimCurveDef::eTangentAuto;
  float mData[FbxAnimCurveDef::eDataCount];
};

}  // namespace fbxsdk
