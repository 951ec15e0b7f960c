#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// Small operations on glm values, declared beside glm's own functions.
namespace glm {

// Keeps the direction of the Z axis (column 2) and rebuilds X and Y around it: Y = normalise(Z × X),
// X = Y × Z; the w components of the axes become 0 and that of the translation 1; the translation
// stays. A Z axis shorter than 0.00001, or one parallel to the X axis, leaves the matrix unchanged.
void OrthonormalizeMatrix(mat4& matrix);

// The matrix with each of columns 0 to 2 divided by its length over four components; a column
// shorter than 0.00001 is kept as it is, and so is column 3.
mat4 MatrixNoScale(mat4 const& matrix);

// (x, y, z) divided by w, or unchanged when |w| < 0.00001.
vec3 Vec4ToVec3(vec4 const& vector);

// matrix × vector, then (x, y) divided by w, or unchanged when |w| < 0.00001. No viewport mapping.
vec2 Vec4ToScreenVec2(mat4 const& matrix, vec4 const& vector);

}  // namespace glm
