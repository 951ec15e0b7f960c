#pragma once
// The shapes and frames joints are drawn with, as plain vertex lists and matrices: no render
// engine and no OpenGL, so that every size, count and turn can be checked without a context.
// Angles are i * 2 pi / 60 in single precision, as every joint shape uses them.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <vector>

namespace jointshapes {

// Segments of every circle.
constexpr int Segments = 60;
// Below this length a child stands on its pyramid's base: the side lines are left out.
constexpr float MinPyramidSide = 0.00001f;

// The 61 points (rho cos a_i, rho sin a_i, 0), i = 0 .. 60; the first and last coincide. Drawn as a
// triangle fan it is the disc, as a line strip the circle outline.
std::vector<glm::vec3> Disc(float radius);
// The centre (0, 0, 0) followed by the 61 points of Disc: a fan of 62 points.
std::vector<glm::vec3> CentredDisc(float radius);
// A triangle strip of 61 pairs for i = -1 .. 59: (size/8 cos a_i, size/8 sin a_i, height), then the
// same angle at z 0 with radius size/2 for a cone, size/8 otherwise. 122 points.
std::vector<glm::vec3> Cylinder(float size, float height, bool cone);
// The base corners of a Classic bone toward a child: radius 1.4 h at z = h, at 90, 210 and 330
// degrees.
std::array<glm::vec3, 3> PyramidCorners(float h);
// The tip of a Classic bone toward a child at distance e: (0, 0, e - h).
glm::vec3 PyramidApex(float e, float h);

// The rotation of `rotation` with the translation of column 3 of `matrix`, without scale: the
// frame every joint shape is drawn in.
glm::mat4 RigidFrame(const glm::quat& rotation, const glm::mat4& matrix);
// The rotation of a 3 x 3 matrix as a quaternion (largest-diagonal method).
glm::quat QuatFromRotation(const glm::mat3& m);
// The rotation that turns directions of eye space into the local space of an object whose global
// rotation is `objectRotation`, for the view matrix `view`: multiplying a frame of the object by it
// makes the local XY plane face the viewer.
glm::mat4 EyeToObjectDirection(const glm::quat& objectRotation, const glm::mat4& view);
// The shortest turn of +Z onto `direction` (normalised first; need not be): the half turn about Y
// when they are opposite (dot below -0.99999), the identity when the quaternion has no length.
glm::quat TurnZOnto(const glm::vec3& direction);
// The Classic bone frame: +Z turned onto `delta` (child minus joint, four components) seen in the
// joint's frame of global rotation `rotation`.
glm::mat4 ClassicBoneFrame(const glm::quat& rotation, const glm::vec4& delta);
// The frame of the Classic pick disc: it faces a camera whose world Z axis is `cameraZ`, in the
// frame of a joint of global rotation `rotation`.
glm::mat4 CameraFacingFrame(const glm::quat& rotation, const glm::vec3& cameraZ);
// Column 2 of the inverse of a view matrix: the camera's world Z axis (the camera's render matrix
// column 2 for a rigid camera).
glm::vec3 CameraZOfView(const glm::mat4& view);

}  // namespace jointshapes
