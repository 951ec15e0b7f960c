#pragma once

#include "objectmodel/ValueTypes.h"

class CObject3D;

// The rig path of the transform engine for one object: a transformation matrix given in the
// object's transform frame becomes the object's new editable local matrix (its "LTM", or its slot
// in the current or reference pose), and, when the current pose is a bind pose, the object's
// reference and old reference poses follow the same edit. Keys of animation stacks are not edited
// here: an object whose transform mode is neither 1 to 4 is left as it is.
namespace TransformEngine {

// Frames in which `matrix` is given: the object's own frame (with its scale), or the world axes
// placed at the object.
constexpr unsigned OrientationLocal = 0;
constexpr unsigned OrientationWorld = 1;
// Flag bits.
constexpr unsigned char FlagPivotEdition = 0x1;

// Applies `matrix` (a move, rotation or scale, in frame `orientation`) to `object`: with F the frame and G
// the object's current global matrix, its new global matrix is F × matrix × inverse(F) × G, written back as a
// local matrix under its parent. With FlagPivotEdition every direct 3D child that has an editable matrix
// keeps its global transform (in each pose edited). Every write goes through the edit handles and so joins
// the current undo step. Nothing for a null object, another frame, a frame or result that is not finite (an
// object scaled to zero), or an object without handle.
void TransformFromTransMat(unsigned orientation, unsigned char flags, const Mat4f& matrix, CObject3D* object);

}  // namespace TransformEngine
