#pragma once

#include "objectmodel/ValueTypes.h"

#include <vector>

// The plain computations of the reverse foot's sole: the levelling angles of the flat-glue command
// and the placement of the four sole pivots around the foot's vertices. No document is read; the
// controller (CControllerReverseFoot) feeds them its matrices and writes their answers.
namespace ReverseFootSole {

// The angle in degrees wrapped into [-180, 180]: magnitudes up to 180 are returned unchanged (so 180
// and -180 stay), larger ones land in [-180, 180) with the sign of the input kept (190 gives -170,
// 540 gives -180, -725 gives -5).
float Mod360(float degrees);

// The angle theta (radians, in [-pi, pi]) for which the rotation q * R(axis, theta) is closest to a
// turn about the vertical (+Y) axis: the x and z components of the product quaternion are the
// smallest a rotation about `axis` allows. `q` a unit quaternion, `axis` a unit vector. 0 when every
// angle is as good as any other (q and axis leave nothing to choose).
float MinimizeHorizontal(const Quatf& q, const Vec3f& axis);

// The sole pivots around a foot. `toeTip`, `ball` and `ankle` are the positions of the skeleton's
// toe-tip, ball and ankle markers; `points` the foot's vertices, all in one space whose up axis is
// +Y and whose ground is y = 0. Forward f is the horizontal direction from the ball to the toe tip
// (`fallbackForward`, made horizontal, when that direction is within 1e-5 of vertical; +Z when that
// one is too), lateral l = up x f, and the origin o the ankle's point on the ground. The pivots lie
// on the ground: heel and toes on the forward line through o at the smallest and largest forward
// extent of the points, left and right at the largest and smallest lateral extent, halfway along the
// forward extent. Returns false, leaving the outputs untouched, when `points` is empty.
bool SolePivotsFromPoints(const Vec4f& toeTip, const Vec4f& ball, const Vec4f& ankle,
                          const std::vector<Vec4f>& points, const Vec3f& fallbackForward, Vec4f& heel,
                          Vec4f& left, Vec4f& right, Vec4f& toes);

// `out` = the unit horizontal direction of `direction` (its y dropped); false, leaving `out`
// untouched, when that horizontal part is shorter than 1e-5.
bool HorizontalDirection(const Vec3f& direction, Vec3f& out);

}  // namespace ReverseFootSole
