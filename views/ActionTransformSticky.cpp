#include "views/ActionTransformBase.h"

// Sticky aim and sticky second axis: the moved joint's parent keeps aiming at it. Not built yet: a
// move in these modes moves the joint alone.
void CActionTransformBase::ComputeStickyAim(CObject3D* /*object*/, const NodeInfo& /*info*/) {}

void CActionTransformBase::ComputeStickySecondAxis(CObject3D* /*object*/, const NodeInfo& /*info*/,
                                                   bool /*keepDirection*/) {}
