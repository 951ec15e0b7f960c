/*
 * Keeps the attributes of an animation key as bits of one integer and its tangent data as six
 * floats. The setters for single attributes clear the mask of their own field and then put in the
 * new bits, while Set replaces the whole word. Bit 0x100 belongs to both the tangent mode and the
 * constant mode, so changing one of them can change what the other getter reports.
 */
#include "Kestrune/fbxsdk/FbxAnimCurveKey.h"

namespace fbxsdk {

// mData has no initialiser, so both constructors depend on this call to give each slot a defined
// value.
void FbxAnimCurveKey::ResetData() {
  for (float& d : mData) d = 0.0f;
  mData[FbxAnimCurveDef::eRightWeight] = FbxAnimCurveDef::sDEFAULT_WEIGHT;
  mData[FbxAnimCurveDef::eNextLeftWeight] = FbxAnimCurveDef::sDEFAULT_WEIGHT;
}

void FbxAnimCurveKey::Set(FbxTime time, float value, FbxAnimCurveDef::EInterpolationType interpolation,
                          FbxAnimCurveDef::ETangentMode tangentMode, float data0, float data1,
                          FbxAnimCurveDef::EWeightedMode weightedMode, float weight0, float weight1,
                          float velocity0, float velocity1) {
  mTime = time;
  mValue = value;
  // Assigned, not merged: bits from earlier calls, velocity bits included, are gone afterwards.
  mFlags = interpolation | tangentMode | weightedMode;
  // The auto bit doubles as the constant-next bit; a constant key set with the default tangent
  // mode must still hold its own value.
  if (interpolation == FbxAnimCurveDef::eInterpolationConstant) mFlags &= ~FbxAnimCurveDef::eConstantNext;
  mData[FbxAnimCurveDef::eRightSlope] = data0;
  mData[FbxAnimCurveDef::eNextLeftSlope] = data1;
  mData[FbxAnimCurveDef::eRightWeight] = weight0;
  mData[FbxAnimCurveDef::eNextLeftWeight] = weight1;
  mData[FbxAnimCurveDef::eRightVelocity] = velocity0;
  mData[FbxAnimCurveDef::eNextLeftVelocity] = velocity1;
}

FbxAnimCurveDef::EInterpolationType FbxAnimCurveKey::GetInterpolation() const {
  // Constant wins over linear if both bits are set, and flags with neither bit read as cubic.
  if (mFlags & FbxAnimCurveDef::eInterpolationConstant) return FbxAnimCurveDef::eInterpolationConstant;
  if (mFlags & FbxAnimCurveDef::eInterpolationLinear) return FbxAnimCurveDef::eInterpolationLinear;
  return FbxAnimCurveDef::eInterpolationCubic;
}

void FbxAnimCurveKey::SetInterpolation(FbxAnimCurveDef::EInterpolationType interpolation) {
  mFlags = (mFlags & ~FbxAnimCurveDef::kInterpolationMask) | interpolation;
}

FbxAnimCurveDef::ETangentMode FbxAnimCurveKey::GetTangentMode() const {
  return static_cast<FbxAnimCurveDef::ETangentMode>(mFlags & FbxAnimCurveDef::kTangentMask);
}

void FbxAnimCurveKey::SetTangentMode(FbxAnimCurveDef::ETangentMode mode) {
  // The new mode is masked too, so stray bits in it cannot spill into the interpolation or weight
  // fields.
  mFlags = (mFlags & ~FbxAnimCurveDef::kTangentMask) | (mode & FbxAnimCurveDef::kTangentMask);
}

FbxAnimCurveDef::EWeightedMode FbxAnimCurveKey::GetTangentWeightMode() const {
  return static_cast<FbxAnimCurveDef::EWeightedMode>(mFlags & FbxAnimCurveDef::kWeightedMask);
}

void FbxAnimCurveKey::SetTangentWeightMode(FbxAnimCurveDef::EWeightedMode mode) {
  mFlags = (mFlags & ~FbxAnimCurveDef::kWeightedMask) | mode;
}

FbxAnimCurveDef::EConstantMode FbxAnimCurveKey::GetConstantMode() const {
  return (mFlags & FbxAnimCurveDef::eConstantNext) ? FbxAnimCurveDef::eConstantNext
                                                   : FbxAnimCurveDef::eConstantStandard;
}

// Writes the bit that eTangentAuto also uses, so on a cubic key this switches the auto tangent on
// or off.
void FbxAnimCurveKey::SetConstantMode(FbxAnimCurveDef::EConstantMode mode) {
  mFlags = (mFlags & ~FbxAnimCurveDef::eConstantNext) | mode;
}

}  // namespace fbxsdk
