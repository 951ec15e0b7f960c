/*
 * Moves, rotates or scales along one axis by a single amount. Execute unpacks the parameters and
 * has BuildMatrix turn kind, axis and amount into a matrix and a mask of the channels it concerns.
 * Both then go to TransformFromTransMat, which applies them to the scene. BuildMatrix itself
 * touches no scene state.
 */
#include "views/ActionTransformAxis.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/preferences/SpinnerPreferences.h"
#include "scene/Scene.h"

#include <cmath>

CUserActionInfo<CActionTransformAxis> CActionTransformAxis::ActionInfo("CActionTransformAxis", 0);

namespace {

// A scale factor nearer 0 than this is taken as 0.001 with its sign: a zero scale cannot be undone
// by a later drag.
constexpr float kZeroScale = 0.00001f;
constexpr float kSmallestScale = 0.001f;
constexpr float kDefaultCompensatedScaleCoef = 0.5f;

}  // namespace

Mat4f CActionTransformAxis::BuildMatrix(int kind, int axis, float amount, float compensatedScaleCoef,
                                        unsigned& channelMask) {
  Mat4f matrix(1.f);
  channelMask = 0;
  switch (kind) {
    case KindMove:
      // Column 3 holds the translation. An axis outside 0 to 2 leaves the identity, though the
      // mask is still set.
      if (axis >= 0 && axis <= 2) matrix[3][axis] = amount;
      channelMask = 0x7;
      break;
    case KindRotate:
    case KindRotateKeepChildren: {
      if (axis >= 0 && axis <= 2) {
        // A quaternion takes half the angle, and `amount` is in radians.
        const float half = amount * 0.5f;
        Vec3f unit(0.f);
        unit[axis] = 1.f;
        matrix = glm::mat4_cast(Quatf(std::cos(half), unit * std::sin(half)));
      }
      channelMask = RotateXYZ;
      break;
    }
    case KindScale:
    case KindCompensatedScale: {
      const float sign = amount < 0.f ? -1.f : 1.f;
      // Keeping v away from 0 also protects the power below, whose exponent is negative for a
      // positive coefficient.
      const float v = (amount > -kZeroScale && amount < kZeroScale) ? kSmallestScale * sign : amount;
      // With coefficient 0.5 the exponent is 1 / 1.5 - 1 = -1/3, so stretching one axis by 8
      // scales the others by 0.5. A negative amount mirrors them too.
      const float other = kind == KindCompensatedScale
                              ? sign * std::pow(std::fabs(v), 1.f / (compensatedScaleCoef + 1.f) - 1.f)
                              : 1.f;
      // Axis 3 means uniform scaling: all three diagonal entries get v.
      for (int i = 0; i < 3; ++i) matrix[i][i] = (axis == i || axis == 3) ? v : other;
      channelMask = 0x1C0;
      break;
    }
    default:
      // An unknown kind yields the identity with an empty mask.
      break;
  }
  return matrix;
}

void CActionTransformAxis::Execute(const CParamListBase& params, CParamList** /*results*/) {
  CScene* scene = nullptr;
  int kind = 0;
  unsigned orientation = 0;
  int axis = 0;
  float amount = 0.f;
  unsigned char flags = 0;
  params.ReadParams(6, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<int>(&kind),
                    new CReadParameterDirect<unsigned>(&orientation), new CReadParameterDirect<int>(&axis),
                    new CReadParameterDirect<float>(&amount),
                    new CReadParameterDirect<unsigned char>(&flags));
  const CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  unsigned channelMask = 0;
  const Mat4f matrix = BuildMatrix(
      kind, axis, amount, preferences ? preferences->GetCompensatedScaleCoef() : kDefaultCompensatedScaleCoef,
      channelMask);
  TransformFromTransMat(scene, kind, orientation, flags, matrix, channelMask, nullptr, nullptr, false,
                        nullptr, false, nullptr, true);
}
