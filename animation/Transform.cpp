/*
 * Builds a transform whose rotation is extracted from the given matrix.
 */
#include "animation/Transform.h"

#include "animation/QuatMath.h"

Transform::Transform(const Mat4f& matrixValue, const Vec3f& scaleValue)
    : rotation(GetQuatFromMatrix(matrixValue)), matrix(matrixValue), scale(scaleValue) {}
