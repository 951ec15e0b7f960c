#pragma once

#include "objectmodel/ValueTypes.h"

// The frames of the sticky joint moves of the bind and build poses. With sticky aim a moved joint
// and its parent turn so that their Z axes keep pointing at their first child joints; with the
// sticky second axis the moved joint's X axis is also laid into the plane of parent, joint and
// child. Matrices are global matrices of joints (column 3 the position); the turns these functions
// give are rotations in the joint's own frame, to be applied with pivot edition so that the
// children keep their places. Pure functions, any thread.
namespace stickyaim {

// Positions closer than this give no direction: no frame is built and no joint turns.
constexpr float MinDistance = 0.00001f;

// An aim frame at `a`'s position toward `b`'s: Z toward `b`, Y perpendicular to Z and `v` (column 1
// of `a` when `v` is parallel to Z), X completing the frame. Writes columns 0 to 2 of `out`; false,
// leaving `out` as it is, when the two positions coincide.
bool GetZAimYUpMatrix(Mat4f& out, const Mat4f& a, const Mat4f& b, const Vec4f& v);

// An aim frame at `b`'s position toward `c`'s whose X axis lies in the plane of the positions of
// `a`, `b` and `c`, on the side of the bend (toward `a` away from the line `a`-`c`); `v` is the
// preferred X (column 1 of `b` when `v` is parallel to the aim). With the three positions in a line
// X is the preferred axis, not flipped. Writes columns 0 to 2 of `out`; false, leaving `out`, when
// `b` lies on `a` or on `c`.
bool GetZAimXsecondMatrix(Mat4f& out, const Mat4f& a, const Mat4f& b, const Mat4f& c, const Vec4f& v);

// The turn that re-aims a joint whose current global matrix is `joint` at the position of
// `target`: `before` is the joint's global matrix before the move and `aim` the aim frame built from
// it (GetZAimYUpMatrix). The joint keeps its roll about the aim as the aim frame had it. Written
// into `turn` as a rotation in the joint's frame (column 3 zero translation); false when the target
// lies on the joint.
bool AimTurn(const Mat4f& joint, const Mat4f& before, const Mat4f& aim, const Mat4f& target, Mat4f& turn);

// The turn that re-aims a joint (current global matrix `joint`, before the move `before`, its
// second-axis frame `frame` from GetZAimXsecondMatrix) at `child` with its X axis in the plane of
// `parent`, joint and `child`. With `keepDirection` the X axis stays on the side of the plane where
// the joint's position before the move put it; otherwise it follows the new bend. False when the
// child or the parent lies on the joint.
bool SecondAxisTurn(const Mat4f& joint, const Mat4f& before, const Mat4f& frame, const Mat4f& parent,
                    const Mat4f& child, bool keepDirection, Mat4f& turn);

}  // namespace stickyaim
