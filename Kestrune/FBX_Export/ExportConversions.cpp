#include "Kestrune/FBX_Export/ExportConversions.h"

#include <QByteArray>
#include <QString>

#include <cmath>

#include "Kestrune/fbxsdk/CameraMath.h"
#include "Kestrune/fbxsdk/FbxAnimCurveKey.h"

std::string ConvertQStringToString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

double FloatToDoubleRounded(float f) {
  const double d = static_cast<double>(f);
  if (!std::isfinite(d)) return d;
  // std::round moves halves away from zero; the product of a float and 1e5 is exact enough in
  // double that 0.015625 gives exactly 1562.5.
  return std::round(d * 100000.0) / 100000.0;
}

fbxsdk::FbxDouble3 VectorFloatToFbxDouble3(const Vector4& v) {
  return fbxsdk::FbxDouble3(FloatToDoubleRounded(v.x), FloatToDoubleRounded(v.y), FloatToDoubleRounded(v.z));
}

void CorrectValue(float& value, const float& previous) {
  const float difference = value - previous;
  if (!std::isfinite(value) || !std::isfinite(previous) || !std::isfinite(difference)) return;
  if (std::fabs(difference) <= 181.0f) return;
  // The number of whole turns that brings the difference within 181 degrees, taken at once so
  // that a huge angle costs no more than a small one.
  const double d = static_cast<double>(value) - static_cast<double>(previous);
  const double turns = std::ceil((std::fabs(d) - 181.0) / 360.0);
  value = static_cast<float>(static_cast<double>(value) - std::copysign(turns * 360.0, d));
}

int GetFBXInterpolationType(int code) {
  using fbxsdk::FbxAnimCurveDef;
  switch (code) {
    case 1:
      return FbxAnimCurveDef::eInterpolationLinear;
    case 5:
      return FbxAnimCurveDef::eInterpolationConstant;
    default:
      return FbxAnimCurveDef::eInterpolationCubic;
  }
}

double FocalLengthSlopePerDegree(double apertureInches, double fieldOfView) {
  if (!(fieldOfView > 0.0 && fieldOfView < 180.0)) return 0.0;
  // f = c / tan(a / 2) gives df/da = -f / sin(a), with a in radians.
  const double focal = fbxsdk::FocalLengthFromAngle(apertureInches, fieldOfView);
  const double radians = fieldOfView * 3.14159265358979323846 / 180.0;
  return -focal / std::sin(radians) * (3.14159265358979323846 / 180.0);
}
