/*
 * Builds a Transform; rotation is initialised before matrix, so it reads the parameter.
 */
#include "scene/Transform.h"

#include "scene/QuatMath.h"

Transform::Transform(const Mat4f& matrixValue, const Vec3f& scaleValue)
    : rotation(GetQuatFromMatrix(matrixValue)), matrix(matrixValue), scale(scaleValue) {}
