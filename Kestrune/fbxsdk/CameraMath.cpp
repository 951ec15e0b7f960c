/*
 * Converts between view angle and focal length, and chains both to carry an angle to the other
 * film side.
 */
#include "Kestrune/fbxsdk/CameraMath.h"

#include <cmath>

namespace fbxsdk {
namespace {
constexpr double kInchToMm = 25.4;
constexpr double kDegToRad = M_PI / 180.0;
}  // namespace

double FocalLengthFromAngle(double apertureInches, double angleDegrees) {
  // The negated range test makes NaN give 0 as well.
  if (!(angleDegrees > 0.0 && angleDegrees < 180.0)) return 0.0;
  return kInchToMm * apertureInches / (2.0 * std::tan(angleDegrees * kDegToRad / 2.0));
}

double AngleFromFocalLength(double apertureInches, double focalLength) {
  if (!(focalLength > 0.0)) return 0.0;
  return 2.0 * std::atan(kInchToMm * apertureInches / (2.0 * focalLength)) / kDegToRad;
}

double ConvertApertureAngle(double angleDegrees, double fromAperture, double toAperture) {
  // An angle out of range becomes focal length 0, then angle 0.
  return AngleFromFocalLength(toAperture, FocalLengthFromAngle(fromAperture, angleDegrees));
}

}  // namespace fbxsdk
