#pragma once

#include "Kestrune/fbxsdk/FbxAxisSystem.h"
#include "Kestrune/fbxsdk/FbxString.h"
#include "Kestrune/fbxsdk/FbxTime.h"

namespace fbxsdk {

// A scene's settings: axis system, length unit, frame rate and time line.
class FbxGlobalSettings {
 public:
  void SetAxisSystem(const FbxAxisSystem& axes) { mAxes = axes; }
  FbxAxisSystem GetAxisSystem() const { return mAxes; }
  // The axis system of the program that first wrote the file, when known (-1: unknown).
  void SetOriginalUpAxis(int axis, int sign) {
    mOriginalUpAxis = axis;
    mOriginalUpAxisSign = sign;
  }
  int GetOriginalUpAxis(int& sign) const {
    sign = mOriginalUpAxisSign;
    return mOriginalUpAxis;
  }

  void SetSystemUnit(const FbxSystemUnit& unit) { mUnit = unit; }
  FbxSystemUnit GetSystemUnit() const { return mUnit; }
  void SetOriginalSystemUnit(const FbxSystemUnit& unit) { mOriginalUnit = unit; }
  FbxSystemUnit GetOriginalSystemUnit() const { return mOriginalUnit; }

  void SetTimeMode(FbxTime::EMode mode) { mTimeMode = mode; }
  FbxTime::EMode GetTimeMode() const { return mTimeMode; }
  // Frames per second of the custom time mode.
  void SetCustomFrameRate(double rate) { mCustomFrameRate = rate; }
  double GetCustomFrameRate() const { return mCustomFrameRate; }
  // Frames per second of the scene: the custom rate in the custom mode, the mode's rate else.
  double GetFrameRate() const;
  void SetTimelineDefaultTimeSpan(const FbxTimeSpan& span) { mTimeSpan = span; }
  void GetTimelineDefaultTimeSpan(FbxTimeSpan& span) const { span = mTimeSpan; }

  void SetAmbientColor(const FbxDouble3& color) { mAmbient = color; }
  FbxDouble3 GetAmbientColor() const { return mAmbient; }
  void SetDefaultCamera(const char* name) { mDefaultCamera = name; }
  const char* GetDefaultCamera() const { return mDefaultCamera.Buffer(); }

 private:
  FbxAxisSystem mAxes;
  int mOriginalUpAxis = -1;
  int mOriginalUpAxisSign = 1;
  FbxSystemUnit mUnit = FbxSystemUnit::cm;
  FbxSystemUnit mOriginalUnit = FbxSystemUnit::cm;
  FbxTime::EMode mTimeMode = FbxTime::eDefaultMode;
  double mCustomFrameRate = -1.0;
  FbxTimeSpan mTimeSpan{FbxTime(0), FbxTime(FbxTime::kTicksPerSecond)};
  FbxDouble3 mAmbient;
  FbxString mDefaultCamera = "Producer Perspective";
};

}  // namespace fbxsdk
