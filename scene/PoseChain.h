#pragma once

#include "objectmodel/ValueTypes.h"

#include <vector>

class CCharacter;
class CCharacterPose;

// One walk of a character's 3D hierarchy in a stored pose: every level is composed once, with its
// object's scale rule, from its parent's matrix. Faster than asking each object for its chain.
namespace PoseChain {

// The global matrices of the character's controllers in `pose`, by controller index, composed
// from the character's frame (`rootMatrix`, whose own scale is `rootScale`). A controller's local
// matrix is its slot in `pose` (its "LTM" without pose or slot); other 3D objects below the
// character take part through their "LTM"; a child that is no 3D object is skipped with its
// subtree. `globals` is resized to the controller count; entries of controllers not found below
// the character keep the value the caller put there (new entries: the identity).
void ControllerGlobals(const CCharacter& character, const CCharacterPose* pose, const Mat4f& rootMatrix,
                       const Vec3f& rootScale, std::vector<Mat4f>& globals);

}  // namespace PoseChain
