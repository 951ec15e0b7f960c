#pragma once

#include "render/JointDrawPlan.h"

class CJoint;

namespace jointdrawing {

// Everything the drawing of `joint` reads: the style ("JointDisplayMode") and the render camera's
// flags and view matrix (no flags without a render camera), the render engine's model views, the
// joint's render transform, the scene's sizes (defaults outside a scene), closeness (Light style
// only), selection and colour, the selected parent joint's direction and the direct child joints.
// What all joints of a scene read alike (preferences, camera, sizes) is read once per open
// CJointDrawer::Pass.
jointdraw::Input InputOf(CJoint& joint);

}  // namespace jointdrawing
