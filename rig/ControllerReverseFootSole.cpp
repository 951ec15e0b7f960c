// Fitting a reverse foot's sole to the character's skinned foot, and following the rig-pose edits of
// its leg.
#include "rig/ReverseFootSoleMath.h"

#include "objectmodel/Geo3D.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace ReverseFootSole {

bool HorizontalDirection(const Vec3f& direction, Vec3f& out) {
  const Vec3f flat(direction.x, 0.f, direction.z);
  const float length = glm::length(flat);
  if (!(length >= 1e-5f)) return false;
  out = flat / length;
  return true;
}

bool SolePivotsFromPoints(const Vec4f& toeTip, const Vec4f& ball, const Vec4f& ankle,
                          const std::vector<Vec4f>& points, const Vec3f& fallbackForward, Vec4f& heel,
                          Vec4f& left, Vec4f& right, Vec4f& toes) {
  if (points.empty()) return false;
  // A toe tip straight above or below the ball has no forward direction of its own.
  Vec3f f;
  if (!HorizontalDirection(Vec3f(toeTip) - Vec3f(ball), f) && !HorizontalDirection(fallbackForward, f))
    f = Vec3f(0.f, 0.f, 1.f);
  const Vec3f l(f.z, 0.f, -f.x);
  const Vec3f o(ankle.x, 0.f, ankle.z);
  float minS = 0.f, maxS = 0.f, minT = 0.f, maxT = 0.f;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3f r = Vec3f(points[i]) - o;
    const float s = glm::dot(r, l);
    const float t = glm::dot(r, f);
    if (i == 0) {
      minS = maxS = s;
      minT = maxT = t;
      continue;
    }
    minS = std::min(minS, s);
    maxS = std::max(maxS, s);
    minT = std::min(minT, t);
    maxT = std::max(maxT, t);
  }
  const float mid = minT + std::abs(maxT - minT) / 2.f;
  Geo3D::Plane ground{0.f, 1.f, 0.f, 0.f};
  ground.ProjectVertex(heel, Vec4f(o + f * minT, 1.f));
  ground.ProjectVertex(toes, Vec4f(o + f * maxT, 1.f));
  ground.ProjectVertex(left, Vec4f(o + l * maxS + f * mid, 1.f));
  ground.ProjectVertex(right, Vec4f(o + l * minS + f * mid, 1.f));
  return true;
}

}  // namespace ReverseFootSole
