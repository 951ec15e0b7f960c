// The conversions of FBX writing: rounding to five decimals, rotation unwrapping, interpolation
// codes and the focal-length slope of a field-of-view slope.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kestrune/FBX_Export/ExportConversions.h"
#include "Kestrune/fbxsdk/CameraMath.h"
#include "Kestrune/fbxsdk/FbxAnimCurveKey.h"

namespace {

// EXPECT_EQ compares doubles exactly, so each result must be the very double the five-decimal
// literal names. 0.015625 is exact in binary and sits on a tie, 1562.5 hundred-thousandths, which
// goes away from zero for both signs. The float 0.000005f lies just below half a step and gives 0.
TEST(ExportConversions, FloatToDoubleRoundedKeepsFiveDecimals) {
  const struct {
    float in;
    double out;
  } cases[] = {
      {1.0f / 3.0f, 0.33333}, {0.015625f, 0.01563}, {-0.015625f, -0.01563},
      {0.000005f, 0.0},       {2.5f, 2.5},          {0.123456f, 0.12346},
      {-90.0f, -90.0},        {0.0f, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, FloatToDoubleRounded(c.in));
  }
  EXPECT_TRUE(std::isinf(FloatToDoubleRounded(std::numeric_limits<float>::infinity())));
  EXPECT_TRUE(std::isnan(FloatToDoubleRounded(std::numeric_limits<float>::quiet_NaN())));
  const fbxsdk::FbxDouble3 v = VectorFloatToFbxDouble3(Vector4(1.0f / 3.0f, 0.015625f, -2.0f, 7.0f));
  EXPECT_EQ(0.33333, v[0]);
  EXPECT_EQ(0.01563, v[1]);
  EXPECT_EQ(-2.0, v[2]);
}

// The angle moves towards the previous one in steps of 360: -170 after 170 differs by -340, so one
// turn is added and gives 190; 1000 after 0 takes three turns and ends at -80. A difference of 181
// is still kept, while 181.5 loses a turn.
TEST(ExportConversions, CorrectValueUnwrapsByWholeTurns) {
  const struct {
    float value, previous, expected;
  } cases[] = {
      {-170.0f, 170.0f, 190.0f}, {175.0f, 190.0f, 175.0f}, {181.0f, 0.0f, 181.0f},  {181.5f, 0.0f, -178.5f},
      {-181.5f, 0.0f, 178.5f},   {900.0f, 0.0f, 180.0f},   {1000.0f, 0.0f, -80.0f}, {10.0f, 730.0f, 730.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " after " << c.previous);
    float value = c.value;
    CorrectValue(value, c.previous);
    EXPECT_FLOAT_EQ(c.expected, value);
  }
}

// Huge and non-finite angles end at once: unwrapping takes one step, and what is not finite is
// passed through.
TEST(ExportConversions, CorrectValueEndsOnHugeAndNonFiniteAngles) {
  // Floats near 1e30 lie about 7.6e22 apart, so taking 360 away leaves the value unchanged and a
  // loop of such steps would never end.
  float huge = 1e30f;
  CorrectValue(huge, 0.0f);
  EXPECT_TRUE(std::isfinite(huge));
  EXPECT_LE(std::fabs(huge), 1e30f);
  for (const float odd : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
    float value = odd;
    CorrectValue(value, 0.0f);
    // NaN is unequal even to itself, so it is matched by kind and only the infinities by value.
    EXPECT_EQ(std::isnan(odd), std::isnan(value));
    if (!std::isnan(odd)) {
      EXPECT_EQ(odd, value);
    }
    float finite = 10.0f;
    CorrectValue(finite, odd);
    EXPECT_EQ(10.0f, finite);
  }
}

TEST(ExportConversions, InterpolationCodes) {
  using fbxsdk::FbxAnimCurveDef;
  EXPECT_EQ(FbxAnimCurveDef::eInterpolationCubic, GetFBXInterpolationType(0));
  EXPECT_EQ(FbxAnimCurveDef::eInterpolationLinear, GetFBXInterpolationType(1));
  EXPECT_EQ(FbxAnimCurveDef::eInterpolationCubic, GetFBXInterpolationType(2));
  EXPECT_EQ(FbxAnimCurveDef::eInterpolationConstant, GetFBXInterpolationType(5));
  EXPECT_EQ(FbxAnimCurveDef::eInterpolationCubic, GetFBXInterpolationType(-3));
}

// The slope factor is the derivative of the focal length: compared with a central difference.
TEST(ExportConversions, FocalLengthSlopeIsTheDerivative) {
  const double aperture = 0.5;
  for (const double fov : {10.0, 45.0, 90.0, 150.0}) {
    SCOPED_TRACE(fov);
    const double h = 1e-4;
    const double numeric =
        (fbxsdk::FocalLengthFromAngle(aperture, fov + h) - fbxsdk::FocalLengthFromAngle(aperture, fov - h)) /
        (2 * h);
    // The tolerance is relative because the slope at 10 degrees is over a hundred times steeper
    // than at 150.
    EXPECT_NEAR(numeric, FocalLengthSlopePerDegree(aperture, fov), 1e-5 * std::fabs(numeric));
    EXPECT_LT(FocalLengthSlopePerDegree(aperture, fov), 0.0);
  }
  // Both ends of the range answer exactly 0, although the slope grows without bound as the angle
  // nears 0.
  EXPECT_EQ(0.0, FocalLengthSlopePerDegree(aperture, 0.0));
  EXPECT_EQ(0.0, FocalLengthSlopePerDegree(aperture, 180.0));
}

}  // namespace
