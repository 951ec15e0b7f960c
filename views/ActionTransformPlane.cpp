/*
 * Turns the components of a move or scale into a matrix with its channel mask and applies them to
 * the selected objects. Execute reads the parameters, BuildMatrix makes the pair and the base
 * class's TransformFromTransMat does the writing. IntersectRayPlane is an independent helper that
 * finds where a line meets a plane.
 */
#include "views/ActionTransformPlane.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"

#include <glm/geometric.hpp>

#include <cmath>

CUserActionInfo<CActionTransformPlane> CActionTransformPlane::ActionInfo("CActionTransformPlane", 0);

// A kind other than move or the two scales gives the identity and an empty mask. The fourth
// component is not used.
Mat4f CActionTransformPlane::BuildMatrix(int kind, const Vec4f& components, unsigned& channelMask) {
  Mat4f matrix(1.f);
  channelMask = 0;
  switch (kind) {
    case KindMove:
      matrix[3] = Vec4f(components.x, components.y, components.z, 1.f);
      channelMask = TrackTypeMRS::TranslateXYZ;
      break;
    case KindScale:
    case KindCompensatedScale:
      for (int i = 0; i < 3; ++i) matrix[i][i] = components[i];
      channelMask = TrackTypeMRS::ScaleXYZ;
      break;
    default:
      break;
  }
  return matrix;
}

void CActionTransformPlane::Execute(const CParamListBase& params, CParamList** /*results*/) {
  CScene* scene = nullptr;
  int kind = 0;
  unsigned orientation = 0;
  Vec4f components(0.f);
  unsigned char flags = 0;
  // The readers must stand in the order in which the caller packed the parameters.
  params.ReadParams(5, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<int>(&kind),
                    new CReadParameterDirect<unsigned>(&orientation),
                    new CReadParameterDirect<Vec4f>(&components),
                    new CReadParameterDirect<unsigned char>(&flags));
  unsigned channelMask = 0;
  const Mat4f matrix = BuildMatrix(kind, components, channelMask);
  // The null object, keys and stack select the scene's selection, the stack's key selection and
  // the current stack.
  TransformFromTransMat(scene, kind, orientation, flags, matrix, channelMask, nullptr, nullptr, true, nullptr,
                        false, nullptr, true);
}

bool IntersectRayPlane(const Vec3f& origin, const Vec3f& direction, const Vec3f& planePoint,
                       const Vec3f& planeNormal, Vec3f& hit) {
  const float directionLength = glm::length(direction);
  const float normalLength = glm::length(planeNormal);
  // Written as negated comparisons so that NaN lengths are refused too.
  if (!(directionLength > 0.f) || !(normalLength > 0.f)) return false;
  const float denominator = glm::dot(direction, planeNormal);
  // A ray within about 0.00006 degrees of the plane meets it too far away to be of use.
  if (std::fabs(denominator) <= 1e-6f * directionLength * normalLength) return false;
  // A negative t is accepted, so a plane behind the origin is hit as well. From (0,0,5) along
  // (0,0,-2) to the plane z = 0, t is -5 / -2 = 2.5.
  const float t = glm::dot(planePoint - origin, planeNormal) / denominator;
  const Vec3f point = origin + direction * t;
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
  // Written on success only; a refusal leaves the caller's value.
  hit = point;
  return true;
}
