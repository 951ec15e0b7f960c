#pragma once

// Small conversions shared by every step of FBX writing. Pure functions: no scene, no tables.
#include <string>

#include "Kestrune/Kestrune/ExchangeTypes.h"
#include "Kestrune/fbxsdk/FbxTypes.h"

class QString;

// The UTF-8 bytes of `text`.
std::string ConvertQStringToString(const QString& text);

// `f` widened to double and rounded to 5 decimal places, halves away from zero (1/3 gives
// 0.33333, 0.015625 gives 0.01563). Infinities and NaN pass through.
double FloatToDoubleRounded(float f);

// FloatToDoubleRounded of x, y and z; w is dropped.
fbxsdk::FbxDouble3 VectorFloatToFbxDouble3(const Vector4& v);

// Brings the Euler angle `value` (degrees) within 181 degrees of `previous` by whole turns, in
// one step whatever the distance. A jump of 181 degrees or less is kept; a value or previous
// value that is not finite is left unchanged.
void CorrectValue(float& value, const float& previous);

// The layer's interpolation flag of an application interpolation code: 1 linear, 5 constant,
// every other code cubic.
int GetFBXInterpolationType(int code);

// Derivative of the focal length (millimetres) with respect to the field of view (degrees) at
// `fieldOfView`, for a film side of `apertureInches`. 0 where the focal length is not defined
// (angles outside (0, 180)). Used to turn field-of-view slopes into focal-length slopes.
double FocalLengthSlopePerDegree(double apertureInches, double fieldOfView);
