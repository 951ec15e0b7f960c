#include "Kestrune/fbxsdk/CurveEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fbxsdk {
namespace {

bool IsUserTangent(const FbxAnimCurveKey& key) {
  const int mode = key.GetTangentMode();
  if (mode & FbxAnimCurveDef::eTangentUser) return true;
  return (mode & FbxAnimCurveDef::eTangentGenericBreak) && !(mode & FbxAnimCurveDef::eTangentAuto);
}

bool IsClamped(const FbxAnimCurveKey& key) {
  const int mode = key.GetTangentMode();
  return (mode & FbxAnimCurveDef::eTangentGenericClamp) || (mode & 0x00004000);
}

// Ticks from `from` to `to` (to >= from), exact in unsigned arithmetic even when the difference
// does not fit in a signed 64-bit count, as between keys at the two ends of the time range.
double TicksBetween(FbxTime from, FbxTime to) {
  return static_cast<double>(static_cast<uint64_t>(to.Get()) - static_cast<uint64_t>(from.Get()));
}

double Seconds(const FbxAnimCurveKey& key) {
  return key.GetTime().GetSecondDouble();
}

// Slope of an automatic tangent: flat at the ends, else the chord through the two neighbours.
double AutoSlope(const FbxAnimCurveKey* keys, int count, int index) {
  if (index <= 0 || index >= count - 1) return 0.0;
  const double v0 = keys[index - 1].GetValue(), v = keys[index].GetValue(), v1 = keys[index + 1].GetValue();
  if (IsClamped(keys[index]) && ((v >= v0 && v >= v1) || (v <= v0 && v <= v1))) return 0.0;
  const double dt = Seconds(keys[index + 1]) - Seconds(keys[index - 1]);
  return dt > 0.0 ? (v1 - v0) / dt : 0.0;
}

// Parameter u in [0, 1] at which the Bezier time coordinate reaches `x`; the time control
// points are increasing when the weights stay within [0, 1], so bisection always converges.
double SolveBezierParameter(double x0, double x1, double x2, double x3, double x) {
  double lo = 0.0, hi = 1.0, u = 0.5;
  for (int i = 0; i < 60; ++i) {
    u = 0.5 * (lo + hi);
    const double a = 1.0 - u;
    const double xu = a * a * a * x0 + 3.0 * a * a * u * x1 + 3.0 * a * u * u * x2 + u * u * u * x3;
    if (xu < x)
      lo = u;
    else
      hi = u;
  }
  return u;
}

}  // namespace

double KeyRightDerivative(const FbxAnimCurveKey* keys, int count, int index) {
  if (index < 0 || index >= count) return 0.0;
  if (IsUserTangent(keys[index])) return keys[index].GetDataFloat(FbxAnimCurveDef::eRightSlope);
  return AutoSlope(keys, count, index);
}

double KeyLeftDerivative(const FbxAnimCurveKey* keys, int count, int index) {
  if (index < 0 || index >= count) return 0.0;
  // The previous key stores the slope arriving here when its tangents are set by hand; otherwise
  // this key's own tangent decides.
  if (index > 0 && IsUserTangent(keys[index - 1]))
    return keys[index - 1].GetDataFloat(FbxAnimCurveDef::eNextLeftSlope);
  if (IsUserTangent(keys[index])) return keys[index].GetDataFloat(FbxAnimCurveDef::eRightSlope);
  return AutoSlope(keys, count, index);
}

double EvaluateCurveKeys(const FbxAnimCurveKey* keys, int count, FbxTime time, int* lastIndex) {
  if (count <= 0) return 0.0;
  if (time <= keys[0].GetTime()) {
    if (lastIndex) *lastIndex = 0;
    return keys[0].GetValue();
  }
  if (time >= keys[count - 1].GetTime()) {
    if (lastIndex) *lastIndex = count - 1;
    return keys[count - 1].GetValue();
  }
  // Segment k with keys[k].time <= time < keys[k + 1].time; try the hint first.
  int k = -1;
  if (lastIndex && *lastIndex >= 0 && *lastIndex < count - 1) {
    const int h = *lastIndex;
    if (keys[h].GetTime() <= time && time < keys[h + 1].GetTime())
      k = h;
    else if (h + 2 < count && keys[h + 1].GetTime() <= time && time < keys[h + 2].GetTime())
      k = h + 1;
  }
  if (k < 0) {
    const FbxAnimCurveKey* it = std::upper_bound(
        keys, keys + count, time, [](FbxTime t, const FbxAnimCurveKey& key) { return t < key.GetTime(); });
    k = static_cast<int>(it - keys) - 1;
  }
  if (lastIndex) *lastIndex = k;

  const FbxAnimCurveKey& a = keys[k];
  const FbxAnimCurveKey& b = keys[k + 1];
  const double v0 = a.GetValue(), v1 = b.GetValue();
  switch (a.GetInterpolation()) {
    case FbxAnimCurveDef::eInterpolationConstant:
      return a.GetConstantMode() == FbxAnimCurveDef::eConstantNext ? v1 : v0;
    case FbxAnimCurveDef::eInterpolationLinear: {
      const double u = TicksBetween(a.GetTime(), time) / TicksBetween(a.GetTime(), b.GetTime());
      return v0 + (v1 - v0) * u;
    }
    default:
      break;
  }
  const double t0 = Seconds(a), t1 = Seconds(b);
  const double dt = t1 - t0;
  const double sR = KeyRightDerivative(keys, count, k);
  const double sL = KeyLeftDerivative(keys, count, k + 1);
  const int weighted = a.GetTangentWeightMode();
  const double wR = (weighted & FbxAnimCurveDef::eWeightedRight)
                        ? std::clamp<double>(a.GetDataFloat(FbxAnimCurveDef::eRightWeight), 0.0, 1.0)
                        : 1.0 / 3.0;
  const double wL = (weighted & FbxAnimCurveDef::eWeightedNextLeft)
                        ? std::clamp<double>(a.GetDataFloat(FbxAnimCurveDef::eNextLeftWeight), 0.0, 1.0)
                        : 1.0 / 3.0;
  const double x = time.GetSecondDouble();
  double u;
  if (std::abs(wR - 1.0 / 3.0) < 1e-9 && std::abs(wL - 1.0 / 3.0) < 1e-9) {
    u = (x - t0) / dt;  // equal thirds: the time coordinate is linear in u
  } else {
    u = SolveBezierParameter(t0, t0 + wR * dt, t1 - wL * dt, t1, x);
  }
  const double p1 = v0 + sR * wR * dt;
  const double p2 = v1 - sL * wL * dt;
  const double m = 1.0 - u;
  return m * m * m * v0 + 3.0 * m * m * u * p1 + 3.0 * m * u * u * p2 + u * u * u * v1;
}

}  // namespace fbxsdk
