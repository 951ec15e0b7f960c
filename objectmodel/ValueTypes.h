#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// Plain float value types of stored members. Their bytes in memory are their stored form:
// vectors as x, y, z, w; the quaternion as x, y, z, w (w last); the matrix column after column.
using Vec2f = glm::vec2;
using Vec3f = glm::vec3;
using Vec4f = glm::vec4;
using Quatf = glm::quat;
using Mat4f = glm::mat4;

static_assert(sizeof(Vec2f) == 8 && sizeof(Vec3f) == 12 && sizeof(Vec4f) == 16, "packed float vectors");
static_assert(sizeof(Quatf) == 16 && sizeof(Mat4f) == 64, "packed quaternion and matrix");
