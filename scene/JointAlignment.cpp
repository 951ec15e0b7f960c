#include "scene/JointAlignment.h"

#include "scene/TransformComposition.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace JointAlignment {

namespace {

constexpr float kEpsilon = 0.00001f;
const Vec3f kPlusY(0.f, 1.f, 0.f);
const Vec3f kPlusZ(0.f, 0.f, 1.f);

bool IsAxis(int axis) {
  return axis >= 0 && axis <= 2;
}

}  // namespace

Mat4f ReorientToward(const Quatf& rotation, const Vec4f& direction) {
  const float length = glm::length(direction);
  // A zero (or non-finite) direction names no way to turn: the frame stays as it is.
  if (!(length > 0.f) || !std::isfinite(length)) return Mat4f(1.f);
  const Vec4f d = direction / length;
  const Vec3f local = glm::inverse(rotation) * Vec3f(d);
  const Vec4f l(local, d.w);
  const float s = glm::length(l) + glm::dot(kPlusZ, local);
  Quatf turn;
  if (s > -kEpsilon && s < kEpsilon) {
    turn = Quatf(0.f, 1.f, 0.f, 0.f);  // opposite to +Z: the half turn about X
  } else {
    const Vec3f axis = glm::cross(kPlusZ, local);
    const Vec4f q(axis, 1.f + glm::dot(kPlusZ, local));
    const float norm = glm::length(q);
    turn = norm > 0.f ? Quatf(q.w / norm, q.x / norm, q.y / norm, q.z / norm) : Quatf(1.f, 0.f, 0.f, 0.f);
  }
  Mat4f out = glm::mat4_cast(turn);
  out[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  return out;
}

int ThirdAxis(int aim, int up) {
  if (aim != 0 && up != 0) return 0;
  return (aim == 1 || up == 1) ? 2 : 1;
}

bool ComputeAlignedFrame(const Mat4f& parent, const Mat4f& joint, const Vec4f& childPosition, int upAxis,
                         int aimAxis, unsigned flags, Mat4f& matrix) {
  // Axes index the matrix columns: anything but two distinct axes among 0..2 would write outside
  // the frame or overwrite the aim column.
  if (!IsAxis(upAxis) || !IsAxis(aimAxis) || upAxis == aimAxis) return false;
  const Vec4f offset = joint * childPosition - joint[3];
  const float distance = glm::length(offset);
  if (!(distance >= kEpsilon)) return false;

  Mat4f frame = matrix;
  const Vec4f aimColumn = offset / distance;
  const Vec3f aim(aimColumn);
  frame[aimAxis] = (flags & ReverseAim) ? -aimColumn : aimColumn;

  const Vec3f bone = Vec3f(joint[3] - parent[3]);
  const Vec3f c = glm::cross(aim, bone);
  const float cLength = glm::length(c);
  if (cLength >= 0.001f * distance) {
    const Vec4f up(glm::cross(c / cLength, aim), 0.f);
    frame[upAxis] = (flags & ReverseUp) ? -up : up;
  } else {
    const Vec3f hint(parent[upAxis]);
    const Vec3f c2 = glm::cross(aim, hint);
    if (glm::length(c2) >= 0.001f * distance) {
      frame[upAxis] = Vec4f(glm::normalize(glm::cross(c2, aim)), 0.f);
    } else {
      const Vec3f fallback = std::fabs(aim.y) < 0.99999f ? kPlusY : kPlusZ;
      frame[upAxis] = Vec4f(glm::normalize(glm::cross(fallback, aim)), 0.f);
    }
  }

  const Vec3f x(frame[0]), y(frame[1]), z(frame[2]);
  switch (ThirdAxis(aimAxis, upAxis)) {
    case 0:
      frame[0] = Vec4f(glm::cross(y, z), 0.f);
      break;
    case 1:
      frame[1] = Vec4f(glm::cross(z, x), 0.f);
      break;
    default:
      frame[2] = Vec4f(glm::cross(x, y), 0.f);
      break;
  }

  Mat4f parentRotation = parent;
  parentRotation[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  Mat4f aligned = glm::inverse(parentRotation) * frame;
  // A parent frame without volume (a zero scale) has no inverse: nothing is aligned in it.
  if (!TransformComposition::IsFinite(aligned)) return false;
  aligned[3] = matrix[3];
  matrix = aligned;
  return true;
}

}  // namespace JointAlignment
