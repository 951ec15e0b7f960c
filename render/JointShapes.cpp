/*
 * Computes the vertex lists of joint shapes and the matrices that turn them, from the arguments
 * alone, so no call depends on an earlier one. The circle shapes take their angles from one
 * helper, which keeps their rims aligned. The frame functions work through quaternions and
 * multiply right to left, the rightmost turn acting first; only RigidFrame puts a translation in
 * its result.
 */
#include "render/JointShapes.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace jointshapes {

namespace {

// One step is 6 degrees; a negative index is allowed, and Cylinder passes -1 for -6 degrees.
float Angle(int i) {
  return static_cast<float>(i) * 2.f * glm::pi<float>() / static_cast<float>(Segments);
}

const glm::vec3 kPlusZ(0.f, 0.f, 1.f);

// (x, y, z, w) normalised into a quaternion; the identity when it has no length.
glm::quat Normalised(const glm::vec3& axis, float w) {
  // glm::vec4 keeps w last while the glm::quat constructor takes it first, hence the reordering on
  // return.
  const glm::vec4 q(axis, w);
  const float norm = glm::length(q);
  // The negated test also sends a NaN length to the identity.
  if (!(norm > 0.f)) return glm::quat(1.f, 0.f, 0.f, 0.f);
  return glm::quat(q.w / norm, q.x / norm, q.y / norm, q.z / norm);
}

}  // namespace

std::vector<glm::vec3> Disc(float radius) {
  std::vector<glm::vec3> points;
  points.reserve(Segments + 1);
  // The bound is inclusive: i = 60 repeats the first rim point, which closes the circle.
  for (int i = 0; i <= Segments; ++i)
    points.emplace_back(radius * std::cos(Angle(i)), radius * std::sin(Angle(i)), 0.f);
  return points;
}

std::vector<glm::vec3> CentredDisc(float radius) {
  std::vector<glm::vec3> points;
  points.reserve(Segments + 2);
  points.emplace_back(0.f, 0.f, 0.f);
  const std::vector<glm::vec3> rim = Disc(radius);
  points.insert(points.end(), rim.begin(), rim.end());
  return points;
}

std::vector<glm::vec3> Cylinder(float size, float height, bool cone) {
  const float top = size / 8.f;
  const float bottom = cone ? size / 2.f : size / 8.f;
  std::vector<glm::vec3> points;
  points.reserve(2 * (Segments + 1));
  // The first pair lies at -6 degrees and the last at 354, the same direction, so the strip
  // closes. A cone of size 8 has radius 1 at `height` and 4 at z 0.
  for (int i = -1; i < Segments; ++i) {
    const float c = std::cos(Angle(i));
    const float s = std::sin(Angle(i));
    points.emplace_back(top * c, top * s, height);
    points.emplace_back(bottom * c, bottom * s, 0.f);
  }
  return points;
}

std::array<glm::vec3, 3> PyramidCorners(float h) {
  const float u = 1.4f * h;
  std::array<glm::vec3, 3> corners;
  const float degrees[3] = {90.f, 210.f, 330.f};
  for (int i = 0; i < 3; ++i) {
    // For h = 1 the first corner is about (0, 1.4, 1) and the second about (-1.21, -0.7, 1).
    const float phi = glm::radians(degrees[i]);
    corners[i] = glm::vec3(u * std::cos(phi), u * std::sin(phi), h);
  }
  return corners;
}

glm::vec3 PyramidApex(float e, float h) {
  return glm::vec3(0.f, 0.f, e - h);
}

glm::mat4 RigidFrame(const glm::quat& rotation, const glm::mat4& matrix) {
  glm::mat4 frame = glm::mat4_cast(rotation);
  frame[3] = glm::vec4(glm::vec3(matrix[3]), 1.f);
  return frame;
}

glm::quat QuatFromRotation(const glm::mat3& m) {
  return glm::quat_cast(m);
}

glm::mat4 EyeToObjectDirection(const glm::quat& objectRotation, const glm::mat4& view) {
  const glm::mat4 viewRotation = glm::mat4_cast(QuatFromRotation(glm::mat3(view)));
  // The transpose of a rotation is its inverse, so this goes from eye to world space, then from
  // world to object space.
  return glm::mat4_cast(glm::inverse(objectRotation)) * glm::transpose(viewRotation);
}

glm::quat TurnZOnto(const glm::vec3& direction) {
  const float length = glm::length(direction);
  // A zero direction stays zero: the dot product is then 0, w is 1 and the result is the identity.
  const glm::vec3 l = length > 0.f ? direction / length : direction;
  const float dot = glm::dot(kPlusZ, l);
  // Near the opposite direction both the cross product and 1 + dot vanish, leaving no usable axis,
  // so one is fixed here.
  if (dot < -0.99999f) return glm::quat(0.f, 0.f, 1.f, 0.f);  // w, x, y, z: half turn about Y
  // Cross product and 1 + dot form the half-angle quaternion before scaling: for +X they are (0,
  // 1, 0) and 1, a quarter turn about Y.
  return Normalised(glm::cross(kPlusZ, l), 1.f + dot);
}

glm::mat4 ClassicBoneFrame(const glm::quat& rotation, const glm::vec4& delta) {
  const float length = glm::length(delta);
  const glm::vec3 d = length > 0.f ? glm::vec3(delta) / length : glm::vec3(0.f);
  return glm::mat4_cast(TurnZOnto(glm::inverse(rotation) * d));
}

glm::mat4 CameraFacingFrame(const glm::quat& rotation, const glm::vec3& cameraZ) {
  const float length = glm::length(cameraZ);
  const glm::vec3 k = length > 0.f ? cameraZ / length : cameraZ;
  // For a camera axis of exactly -Z this gives the identity, not a half turn; the local XY plane
  // is the same plane either way.
  const glm::quat q = Normalised(glm::cross(kPlusZ, k), 1.f + glm::dot(kPlusZ, k));
  return glm::mat4_cast(glm::inverse(rotation) * q);
}

glm::vec3 CameraZOfView(const glm::mat4& view) {
  return glm::vec3(glm::inverse(view)[2]);
}

}  // namespace jointshapes
