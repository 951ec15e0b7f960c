#pragma once

#include <vector>

#include "Kestrune/fbxsdk/FbxAnimCurveKey.h"
#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

// A function of time given by keys (see CurveEvaluation.h). Keys stay ordered by time; adding a
// key at the time of an existing one reuses it. Indices outside the keys are ignored by setters
// and give zero values from getters.
class FbxAnimCurve : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxAnimCurve)
 public:
  // Key edition brackets; accepted for callers that batch changes, nothing is deferred.
  void KeyModifyBegin() {}
  void KeyModifyEnd() {}

  // Index of the key at `time`, added (with the value the curve has there) when missing.
  int KeyAdd(FbxTime time, int* lastIndex = nullptr);
  int KeyAdd(FbxTime time, const FbxAnimCurveKey& key, int* lastIndex = nullptr);
  bool KeyRemove(int index);
  void KeyClear() { mKeys.clear(); }
  void KeySet(int index, FbxTime time, float value,
              FbxAnimCurveDef::EInterpolationType interpolation = FbxAnimCurveDef::eInterpolationCubic,
              FbxAnimCurveDef::ETangentMode tangentMode = FbxAnimCurveDef::eTangentAuto, float data0 = 0.0f,
              float data1 = 0.0f,
              FbxAnimCurveDef::EWeightedMode weightedMode = FbxAnimCurveDef::eWeightedNone,
              float weight0 = FbxAnimCurveDef::sDEFAULT_WEIGHT,
              float weight1 = FbxAnimCurveDef::sDEFAULT_WEIGHT, float velocity0 = 0.0f,
              float velocity1 = 0.0f);

  int KeyGetCount() const { return static_cast<int>(mKeys.size()); }
  FbxAnimCurveKey KeyGet(int index) const;
  FbxTime KeyGetTime(int index) const;
  float KeyGetValue(int index) const;
  void KeySetValue(int index, float value);
  FbxAnimCurveDef::EInterpolationType KeyGetInterpolation(int index) const;
  void KeySetInterpolation(int index, FbxAnimCurveDef::EInterpolationType interpolation);
  FbxAnimCurveDef::ETangentMode KeyGetTangentMode(int index) const;
  void KeySetTangentMode(int index, FbxAnimCurveDef::ETangentMode mode);
  // Slopes (units per second) arriving at and leaving a key, as the curve evaluates them.
  float KeyGetLeftDerivative(int index) const;
  float KeyGetRightDerivative(int index) const;

  float Evaluate(FbxTime time, int* lastIndex = nullptr) const;
  // First and last key times; false for a curve without keys.
  bool GetTimeInterval(FbxTimeSpan& span) const;

  // Direct access to the keys, in time order.
  const std::vector<FbxAnimCurveKey>& Keys() const { return mKeys; }
  std::vector<FbxAnimCurveKey>& Keys() { return mKeys; }

  // Value used by readers when the curve has no key.
  double GetDefaultValue() const { return mDefault; }
  void SetDefaultValue(double value) { mDefault = value; }

 protected:
  FbxAnimCurve(FbxManager* manager, const char* name);

 private:
  std::vector<FbxAnimCurveKey> mKeys;
  double mDefault = 0.0;
};

}  // namespace fbxsdk
