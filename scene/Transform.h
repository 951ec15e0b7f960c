#pragma once

#include "objectmodel/ValueTypes.h"

// A global transform: rotation, the 4x4 matrix and the object's own local scale (not an
// accumulated one). The identity by default.
struct Transform {
  Transform() = default;
  // Stores the matrix and the scale unchanged; the rotation is GetQuatFromMatrix of the matrix.
  Transform(const Mat4f& matrix, const Vec3f& scale);

  Quatf rotation{1.f, 0.f, 0.f, 0.f};
  Mat4f matrix{1.f};
  Vec3f scale{1.f, 1.f, 1.f};
};
