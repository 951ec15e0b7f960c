#pragma once

#include "objectmodel/ValueTypes.h"

// Rotation helpers shared by the key values, the rig's tracks and the transform code. Quaternions
// are (x, y, z, w); logarithm-space quaternions hold the half-angle axis vector in x, y, z.

// The rotation of a 4x4 matrix whose basis columns may carry scale or shear: the columns are
// normalised (the identity when one is shorter than 1e-5) and converted by the largest-term method;
// a result whose length is not 1 (a sheared or mirrored basis) is converted again from the basis
// re-orthonormalised around the X column, keeping the Y column in the XY plane. Columns X and Y
// parallel give the shortest arc from +X to the X column.
Quatf GetQuatFromMatrix(const Mat4f& m);
// The same with the lengths of the three basis columns (glm::length of m[0], m[1], m[2]) already
// known, as a decomposition has them, written to `rotation` (a key's member, written whole in place
// rather than returned in two halves that the caller would join through memory).
void GetQuatFromMatrix(const Mat4f& m, const Vec3f& columnLengths, Quatf& rotation);

// Quaternion exponential of a logarithm-space value: the vector part (v) gives (sin|v| v/|v|,
// cos|v|); the scalar part is ignored, so the result has unit length. A vector shorter than
// 1.1920929e-7 gives the identity.
Quatf QuatExp(const Quatf& q);

// Kochanek–Bartels tangents, in logarithm space, of rotation q1 at time t1 between q0 at t0 and q2
// at t2, with tension, continuity and bias. Neighbours closer than 1e-5 in time give (0, 0, 0, 1).
Quatf ComputeQuatTangentOut(const Quatf& q0, float t0, float t1, float t2, const Quatf& q1, const Quatf& q2,
                            float tension, float continuity, float bias);
Quatf ComputeQuatTangentIn(const Quatf& q0, float t0, float t1, float t2, const Quatf& q1, const Quatf& q2,
                           float tension, float continuity, float bias);

// The rotation at s in [0, 1] between q0 and q1, with the outgoing tangent m0 of q0 and the
// incoming tangent m1 of q1 (logarithm space): a squad through control rotations built from the
// tangents. m0 = m1 = log(conj(q0)·q1) gives the spherical interpolation of q0 and q1.
Quatf QuatHermiteInterpolate(const Quatf& q0, const Quatf& q1, const Quatf& m0, const Quatf& m1, float s);

namespace quatmath {

// The squared lengths s with |sqrt(s) - 1| < 0.00001 in single precision, end points included. The
// square root is monotonic and correctly rounded, so a squared length lies between these two floats
// exactly when its root lies within 0.00001 of 1: GetQuatFromMatrix tests its first result so,
// without taking the root.
constexpr float kUnitSquaredLow = 0x1.fffd64p-1f;
constexpr float kUnitSquaredHigh = 0x1.00014ep+0f;

// The Kochanek–Bartels combination of the two segment logarithms d01 = log(conj(q0)·q1) and
// d12 = log(conj(q1)·q2) into q1's tangent; `out` selects the outgoing weights. The caller has
// already refused neighbours closer than 1e-5 in time.
Quatf CombineTangentLogs(const Quatf& d01, const Quatf& d12, float t0, float t1, float t2, float tension,
                         float continuity, float bias, bool out);

}  // namespace quatmath
