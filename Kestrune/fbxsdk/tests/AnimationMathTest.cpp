// Curve evaluation, layer blending, time, axis and unit conversion and camera arithmetic against
// hand-computed tables.
#include <gtest/gtest.h>

#include <vector>

#include "Kestrune/fbxsdk/CameraMath.h"
#include "Kestrune/fbxsdk/CurveEvaluation.h"
#include "Kestrune/fbxsdk/FbxAxisSystem.h"
#include "Kestrune/fbxsdk/LayerBlend.h"
#include "TestHelpers.h"

using namespace fbxsdk;

namespace {

// Times in these tables are written in seconds and become whole ticks here, 46186158000 to the
// second, so 0.5 is stored as 23093079000.
FbxTime Sec(double s) {
  FbxTime t;
  t.SetSecondDouble(s);
  return t;
}

using Def = FbxAnimCurveDef;

// Builds a curve from (seconds, value) pairs, giving every key the same interpolation and tangent
// mode. Keys stay in the order given, so callers list them by rising time. Slopes and weights are
// not set here; cases that need them edit the returned keys.
std::vector<FbxAnimCurveKey> Keys(std::initializer_list<std::pair<double, float>> tv,
                                  Def::EInterpolationType interp,
                                  Def::ETangentMode tangent = Def::eTangentAuto) {
  std::vector<FbxAnimCurveKey> keys;
  for (auto [t, v] : tv) {
    FbxAnimCurveKey k;
    k.Set(Sec(t), v, interp, tangent);
    keys.push_back(k);
  }
  return keys;
}

// One row of the table. The keys are held by value, so a row keeps its own copy of the curve;
// `time` is in seconds.
struct CurveCase {
  const char* name;
  std::vector<FbxAnimCurveKey> keys;
  double time;
  double expected;
};

TEST(CurveEvaluation, TableOfInterpolations) {
  const auto linear = Keys({{0, 0}, {1, 10}, {2, 0}}, Def::eInterpolationLinear);
  const auto constant = Keys({{0, 0}, {1, 10}, {2, 0}}, Def::eInterpolationConstant, Def::eTangentUser);
  auto constantNext = constant;
  // In this mode a segment takes the value of the key that ends it, so at 0.25 the curve already
  // gives 10 where the standard mode still gives 0.
  for (auto& k : constantNext) k.SetConstantMode(Def::eConstantNext);
  // Zero user slopes: v = 10 (3u^2 - 2u^3) on the first segment.
  const auto flatUser = Keys({{0, 0}, {1, 10}}, Def::eInterpolationCubic, Def::eTangentUser);
  // Slopes of 10 per second on a line of slope 10 reproduce the line.
  auto straightUser = flatUser;
  // A segment reads both its slopes from the key that starts it: the right slope leaving that key
  // and the next-left slope arriving at the following one. With 10 and 10 the control values are
  // 0, 10/3, 20/3 and 10, which is 3 at u = 0.3.
  for (auto& k : straightUser) {
    k.SetDataFloat(Def::eRightSlope, 10.0f);
    k.SetDataFloat(Def::eNextLeftSlope, 10.0f);
  }
  // Auto tangents: flat at the ends; key 1 of (0,0) (1,10) (2,30) has slope 30/2 = 15, so the
  // first segment has control values 0, 0, 10 - 15/3 = 5, 10 and is 3.125 at u = 0.5.
  const auto autoRising = Keys({{0, 0}, {1, 10}, {2, 30}}, Def::eInterpolationCubic);
  // Key 1 of (0,0) (1,10) (2,10) has slope 5 unclamped: 10, 10 + 5/3, 10, 10 at u = 0.5 gives
  // 10.625; clamped (it equals its right neighbour) it is flat and the segment stays at 10.
  const auto autoPlateau = Keys({{0, 0}, {1, 10}, {2, 10}}, Def::eInterpolationCubic);
  // Combining two enumerators with | gives an integer, so the result has to be cast back before it
  // can be passed as a tangent mode.
  const auto autoClamped =
      Keys({{0, 0}, {1, 10}, {2, 10}}, Def::eInterpolationCubic,
           static_cast<Def::ETangentMode>(Def::eTangentAuto | Def::eTangentGenericClamp));
  // Weights of 0 put both control points on the ends: a straight line whatever the slopes.
  auto weightedZero = straightUser;
  weightedZero[0].SetTangentWeightMode(Def::eWeightedAll);
  weightedZero[0].SetDataFloat(Def::eRightWeight, 0.0f);
  weightedZero[0].SetDataFloat(Def::eNextLeftWeight, 0.0f);
  // The steep slope makes the row tell the two cases apart. If the zero weights were ignored,
  // slopes of 100 and 10 would give about 15.16 at u = 0.25 instead of 2.5.
  weightedZero[0].SetDataFloat(Def::eRightSlope, 100.0f);
  // Weights of exactly 1/3 flagged as weighted are the unweighted curve.
  auto weightedThird = flatUser;
  // Only the mode changes and no weight is written, so this row also depends on a key's default
  // weights being 1/3. It must match flatUser: 10 (3/16 - 2/64) = 1.5625 at u = 0.25.
  weightedThird[0].SetTangentWeightMode(Def::eWeightedAll);
  // Broken user tangents: right slope 0 leaving key 0, next-left slope 30 arriving at key 1:
  // control values 0, 0, 10 - 30/3 = 0, 10 -> 10 u^3, 1.25 at u = 0.5.
  auto broken = Keys({{0, 0}, {1, 10}}, Def::eInterpolationCubic, Def::eTangentBreak);
  // The slope arriving at key 1 is stored in key 0, because key 0 starts the segment. Set on key
  // 1, it would describe a segment after the last key and leave this one unchanged.
  broken[0].SetDataFloat(Def::eNextLeftSlope, 30.0f);

  // About 2.2e-11 seconds, the smallest step a time can take. One tick before key 1 the linear
  // curve must still be on its first segment and practically at 10, with no jump at the boundary.
  const double oneTick = 1.0 / FbxTime::kTicksPerSecond;
  // Outside the keys the curve holds its end values. A key belongs to the segment it starts, so
  // the constant curve is still 0 at 0.999 and becomes 10 at exactly 1.0.
  const CurveCase cases[] = {
      {"linear middle", linear, 0.5, 5.0},
      {"linear falling", linear, 1.5, 5.0},
      {"linear exact key", linear, 1.0, 10.0},
      {"linear one tick before key", linear, 1.0 - oneTick, 10.0},
      {"before first key", linear, -3.0, 0.0},
      {"after last key", linear, 9.0, 0.0},
      {"constant holds", constant, 0.999, 0.0},
      {"constant at next key", constant, 1.0, 10.0},
      {"constant next jumps", constantNext, 0.25, 10.0},
      {"cubic flat user quarter", flatUser, 0.25, 1.5625},
      {"cubic flat user half", flatUser, 0.5, 5.0},
      {"cubic straight user", straightUser, 0.3, 3.0},
      {"cubic auto rising", autoRising, 0.5, 3.125},
      {"cubic auto plateau", autoPlateau, 1.5, 10.625},
      {"cubic auto clamped", autoClamped, 1.5, 10.0},
      {"weighted zero is linear", weightedZero, 0.25, 2.5},
      {"weighted one third", weightedThird, 0.25, 1.5625},
      {"broken tangents", broken, 0.5, 1.25},
  };
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Key values and slopes are floats while the expected values are doubles, so the tolerance
    // leaves room for single-precision rounding.
    EXPECT_NEAR(c.expected, EvaluateCurveKeys(c.keys.data(), static_cast<int>(c.keys.size()), Sec(c.time)),
                1e-5);
  }
}

// A curve without keys evaluates to 0 and its null key pointer is never needed. The rest checks
// the optional index argument, which carries the last segment found from one call to the next.
TEST(CurveEvaluation, EmptyCurveAndSearchHint) {
  EXPECT_EQ(0.0, EvaluateCurveKeys(nullptr, 0, Sec(1)));
  const auto linear = Keys({{0, 0}, {1, 10}, {2, 0}, {3, 10}}, Def::eInterpolationLinear);
  // A stale or wrong hint must not change the result.
  for (int hint : {-5, 0, 1, 2, 3, 99}) {
    // The call writes the index back, so each round starts from a fresh copy. Time 2.5 lies
    // between key 2 (value 0) and key 3 (value 10), giving 5 and index 2, even from -5 or 99,
    // which are no valid index for four keys.
    int last = hint;
    EXPECT_NEAR(5.0, EvaluateCurveKeys(linear.data(), 4, Sec(2.5), &last), 1e-9);
    EXPECT_EQ(2, last);
  }
}

// A tangent mode passed for a constant key must not end up as its constant mode. If key a were
// taken as "next", the value halfway would be 2 instead of 1.
TEST(CurveEvaluation, ConstantKeySetWithDefaultTangentHoldsItsValue) {
  FbxAnimCurveKey a, b;
  a.Set(Sec(0), 1.0f, Def::eInterpolationConstant);  // default tangent mode is auto
  b.Set(Sec(1), 2.0f, Def::eInterpolationConstant);
  const FbxAnimCurveKey keys[] = {a, b};
  EXPECT_EQ(Def::eConstantStandard, a.GetConstantMode());
  EXPECT_NEAR(1.0, EvaluateCurveKeys(keys, 2, Sec(0.5)), 1e-9);
}

TEST(LayerBlend, OverrideAdditiveAndMuted) {
  // Makes a layer that takes part in the blend. The rows use mode 0 for additive, 1 for override
  // and 2 for passthrough.
  auto layer = [](double v, double w, int mode, bool muted = false) {
    FbxLayerContribution c;
    c.present = true;
    c.value = v;
    c.weight = w;
    c.blendMode = mode;
    c.muted = muted;
    return c;
  };
  // Left at its defaults, a contribution stands for a layer that does not animate the property,
  // and the blend must skip it.
  FbxLayerContribution absent;
  // The static value is 2 in every row. The first active layer blends against it even when
  // additive: 10 at 50 % gives 2 * 0.5 + 10 * 0.5 = 6. Later layers work on the result so far:
  // override 20 at 50 % over 10 gives 15, additive 4 at 50 % gives 12. In the multiplicative row
  // the factor 3 at 50 % becomes 2, so 2 turns into 4.
  struct Case {
    const char* name;
    std::vector<FbxLayerContribution> layers;
    bool multiplicative;
    double expected;
  } cases[] = {
      {"base replaces static", {layer(10, 1, 1)}, false, 10},
      {"additive base acts as override", {layer(10, 1, 0)}, false, 10},
      {"additive base at 50 % blends with static", {layer(10, 0.5, 0)}, false, 6},
      {"muted base, additive next acts as override", {layer(10, 1, 1, true), layer(4, 1, 0)}, false, 4},
      {"override at 50 %", {layer(10, 1, 1), layer(20, 0.5, 1)}, false, 15},
      {"passthrough at 50 %", {layer(10, 1, 1), layer(20, 0.5, 2)}, false, 15},
      {"additive at 50 %", {layer(10, 1, 1), layer(4, 0.5, 0)}, false, 12},
      {"muted layer ignored", {layer(10, 1, 1), layer(20, 1, 1, true)}, false, 10},
      {"absent layer passes", {layer(10, 1, 1), absent}, false, 10},
      {"base at 50 % blends with static", {layer(10, 0.5, 1)}, false, 6},
      {"additive scaling multiplies", {layer(2, 1, 1), layer(3, 0.5, 0)}, true, 4},
      {"weight above 100 % is clamped", {layer(10, 1, 1), layer(20, 1.5, 1)}, false, 20},
      {"no layers keeps static", {}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.expected,
                BlendLayerValues(2.0, c.layers.data(), static_cast<int>(c.layers.size()), c.multiplicative),
                1e-12);
  }
}

// Frame numbers must survive the trip through ticks even where the rate is not a whole number, as
// in the NTSC mode.
TEST(FbxTime, TicksFramesAndModes) {
  FbxTime t;
  t.SetSecondDouble(1.0);
  EXPECT_EQ(46186158000LL, t.Get());
  // 46186158000 / 24 is exactly 1924423250, so a 24 fps frame is a whole number of ticks.
  t.SetFrame(1, FbxTime::eFrames24);
  EXPECT_EQ(1924423250LL, t.Get());
  t.SetFrame(10, FbxTime::eNTSCFullFrame);
  EXPECT_EQ(10, t.GetFrameCount(FbxTime::eNTSCFullFrame));
  t.SetFrame(7, FbxTime::eCustom, 12.0);
  EXPECT_EQ(7, t.GetFrameCount(FbxTime::eCustom, 12.0));
  // The tolerance accepts both the rounded rate 29.97 and the exact 30000/1001, about 29.97003.
  EXPECT_NEAR(29.97, FbxTime::GetFrameRate(FbxTime::eNTSCFullFrame), 1e-3);
  EXPECT_NEAR(23.976, FbxTime::GetFrameRate(FbxTime::eFilmFullFrame), 1e-3);
  EXPECT_EQ(30.0, FbxTime::GetFrameRate(FbxTime::eDefaultMode));
  // A mode outside the enumeration yields a rate of 0, so callers must check before dividing by
  // it.
  EXPECT_EQ(0.0, FbxTime::GetFrameRate(static_cast<FbxTime::EMode>(99)));
  // The default mode also runs at 30, yet the reverse lookup has to answer with the explicit mode.
  // A rate that no mode has, such as 17, maps to eCustom.
  EXPECT_EQ(FbxTime::eFrames30, FbxTime::ConvertFrameRateToTimeMode(30.0));
  EXPECT_EQ(FbxTime::ePAL, FbxTime::ConvertFrameRateToTimeMode(25.0));
  EXPECT_EQ(FbxTime::eCustom, FbxTime::ConvertFrameRateToTimeMode(17.0));
}

// The three roles are up, front and coord, with axes numbered 0 to 2 for X to Z. In a right-handed
// system coord x up = front: here X x Y = Z.
TEST(FbxAxisSystem, RolesAndConversionMatrices) {
  int sign = 0;
  const FbxAxisSystem yUp(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded);
  EXPECT_EQ(1, yUp.UpAxis());
  EXPECT_EQ(2, yUp.FrontAxis());
  EXPECT_EQ(0, yUp.CoordAxis());
  EXPECT_EQ(1, yUp.CoordSign());
  EXPECT_EQ(FbxAxisSystem::eParityOdd, yUp.GetFrontVector(sign));
  EXPECT_EQ(FbxAxisSystem::eRightHanded, yUp.GetCoorSystem());

  // Z up, front -Y, coord +X (the settings of a Z-up DCC file).
  bool valid = false;
  // The arguments are an axis and a sign for up, front and coord in turn. X x Z = -Y, which is the
  // front given, so the system is right-handed.
  const FbxAxisSystem zUp = FbxAxisSystem::FromAxes(2, 1, 1, -1, 0, 1, &valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(FbxAxisSystem::eRightHanded, zUp.GetCoorSystem());
  EXPECT_EQ(FbxAxisSystem::MayaZUp, zUp);
  const FbxAMatrix c = zUp.GetConversionMatrixTo(yUp);
  struct {
    FbxVector4 in, out;
  } rows[] = {{{0, 0, 1}, {0, 1, 0}},   // up stays up
              {{0, -1, 0}, {0, 0, 1}},  // front stays front
              {{1, 0, 0}, {1, 0, 0}}};
  // The matrix only permutes and negates axes, so its entries are 0, 1 or -1 and the results can
  // be compared with zero tolerance.
  for (const auto& r : rows) EXPECT_VEC_NEAR(r.out, c.MultT(r.in), 0.0);
  EXPECT_DOUBLE_EQ(1.0, c.Determinant());

  // Up and front are the same as in yUp but the handedness differs, so the conversion has to
  // mirror, which shows as a determinant of -1.
  const FbxAxisSystem leftY(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eLeftHanded);
  EXPECT_EQ(FbxAxisSystem::eLeftHanded, leftY.GetCoorSystem());
  EXPECT_DOUBLE_EQ(-1.0, leftY.GetConversionMatrixTo(yUp).Determinant());
  EXPECT_MATRIX_NEAR(FbxAMatrix(), yUp.GetConversionMatrixTo(yUp), 0.0);

  // Only the flag is looked at in these calls; the returned system has no meaning when it is
  // false.
  FbxAxisSystem::FromAxes(1, 1, 1, 1, 0, 1, &valid);  // two roles on one axis
  EXPECT_FALSE(valid);
  FbxAxisSystem::FromAxes(1, 0, 2, 1, 0, 1, &valid);  // zero sign
  EXPECT_FALSE(valid);
}

// A factor is the size of the source unit divided by that of the target, both in centimetres:
// metre to centimetre is 100 / 1.
TEST(FbxSystemUnit, ConversionFactors) {
  EXPECT_DOUBLE_EQ(100.0, FbxSystemUnit::m.GetConversionFactorTo(FbxSystemUnit::cm));
  EXPECT_DOUBLE_EQ(0.01, FbxSystemUnit::cm.GetConversionFactorTo(FbxSystemUnit::m));
  EXPECT_DOUBLE_EQ(2.54, FbxSystemUnit::Inch.GetConversionFactorTo(FbxSystemUnit::cm));
  EXPECT_DOUBLE_EQ(1.0, FbxSystemUnit(1.0).GetConversionFactorTo(FbxSystemUnit(0.0)));  // no division by zero
  // Units compare by scale times multiplier, so 50 with a multiplier of 2 equals the metre's 100.
  EXPECT_EQ(FbxSystemUnit(50.0, 2.0), FbxSystemUnit::m);
}

TEST(CameraMath, FocalLengthAndAngles) {
  // Film 0.816 x 0.612 inches.
  EXPECT_NEAR(21.3544935, FocalLengthFromAngle(0.612, 40.0), 1e-6);
  EXPECT_NEAR(28.4726580, FocalLengthFromAngle(0.816, 40.0), 1e-6);
  EXPECT_NEAR(25.0408364, AngleFromFocalLength(0.612, 35.0), 1e-6);
  // A horizontal 40 degrees on that film is a vertical 30.5369 degrees.
  EXPECT_NEAR(30.5369433, ConvertApertureAngle(40.0, 0.816, 0.612), 1e-6);
  EXPECT_NEAR(40.0, AngleFromFocalLength(0.612, FocalLengthFromAngle(0.612, 40.0)), 1e-9);
  // Angles of 0 and 180 degrees have no usable focal length, and a focal length of 0 has no usable
  // angle. Each returns 0 in place of an infinite or meaningless number.
  EXPECT_EQ(0.0, FocalLengthFromAngle(0.612, 0.0));
  EXPECT_EQ(0.0, FocalLengthFromAngle(0.612, 180.0));
  EXPECT_EQ(0.0, AngleFromFocalLength(0.612, 0.0));
}

}  // namespace
