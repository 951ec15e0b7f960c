#include "scene/MatrixUtils.h"

#include <glm/geometric.hpp>

namespace {

constexpr float kSmall = 0.00001f;

bool IsSmall(float value) {
  return value > -kSmall && value < kSmall;
}

}  // namespace

namespace glm {

void OrthonormalizeMatrix(mat4& matrix) {
  const float zLength = length(matrix[2]);
  // A zero Z axis has no direction to keep; leave the matrix as it is rather than fill it with NaN.
  if (IsSmall(zLength)) return;
  const vec3 z = vec3(matrix[2]) / zLength;
  const vec3 y = cross(z, vec3(matrix[0]));
  const float yLength = length(y);
  // Z parallel to X leaves no plane to keep.
  if (IsSmall(yLength)) return;
  const vec3 yAxis = y / yLength;
  const vec3 xAxis = cross(yAxis, z);
  matrix[0] = vec4(xAxis, 0.f);
  matrix[1] = vec4(yAxis, 0.f);
  matrix[2] = vec4(z, 0.f);
  matrix[3].w = 1.f;
}

mat4 MatrixNoScale(mat4 const& matrix) {
  mat4 result = matrix;
  for (int i = 0; i < 3; ++i) {
    const float columnLength = length(matrix[i]);
    if (!IsSmall(columnLength)) result[i] = matrix[i] / columnLength;
  }
  return result;
}

vec3 Vec4ToVec3(vec4 const& vector) {
  if (IsSmall(vector.w)) return vec3(vector);
  return vec3(vector) / vector.w;
}

vec2 Vec4ToScreenVec2(mat4 const& matrix, vec4 const& vector) {
  const vec4 p = matrix * vector;
  if (IsSmall(p.w)) return vec2(p);
  return vec2(p) / p.w;
}

}  // namespace glm
