#pragma once

#include "objectmodel/ValueTypes.h"

// The rotation builders of joints, as pure functions of their inputs: a frame whose +Z axis turns
// toward a direction, and the aligned frame of a joint whose aim axis points at its aim child.
// CJoint gathers the inputs from the character and its poses.
namespace JointAlignment {

// "Flags" bits of the skeleton preferences read by the alignment.
constexpr unsigned ReverseAim = 0x1;
constexpr unsigned ReverseUp = 0x2;

// The rotation (no translation) turning +Z toward `direction`, seen in the frame of `rotation`:
// the direction (four components, normalised) is brought into that frame by the inverse rotation.
// A direction opposite to +Z gives the half turn about X; a zero direction the identity.
Mat4f ReorientToward(const Quatf& rotation, const Vec4f& direction);

// The axis that is neither `aim` nor `up` (both in 0..2 and distinct).
int ThirdAxis(int aim, int up);

// The aligned frame of a joint, in character space then expressed in its parent's frame.
//   parent: the parent's character-space matrix; joint: the joint's (parent × its local matrix);
//   childPosition: the aim child's local translation (column 3 of its matrix, w 1).
// Column `aimAxis` of `matrix` points from the joint to the child (negated with ReverseAim);
// column `upAxis` is the parent-to-joint bone made perpendicular to it (negated with ReverseUp),
// else the parent's `upAxis` column made perpendicular, else +Y (or +Z when the aim is nearly Y)
// crossed with the aim; the third completes a right-handed frame. The three columns are then
// expressed in the parent's frame (inverse(parent without translation) × them); column 3 keeps
// what the caller put there.
// False, with `matrix` untouched, for axes outside 0..2 or equal, a child closer than 0.00001, or
// a parent frame that cannot be inverted.
bool ComputeAlignedFrame(const Mat4f& parent, const Mat4f& joint, const Vec4f& childPosition, int upAxis,
                         int aimAxis, unsigned flags, Mat4f& matrix);

}  // namespace JointAlignment
