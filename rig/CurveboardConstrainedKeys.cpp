// Which keys the curve editor leaves alone: those an IK controller drives. The answer needs the IK
// controller, so it lives with the controllers.

#include "animeditors/CurveboardActions.h"
#include "rig/ControllerIK.h"
#include "scene/Object3D.h"

bool curveboardactions::IsConstrainedKey(const CObject3D* target, CAnimTrackBase* track, unsigned key) {
  const CController3D* constraint = target ? target->GetConstraint() : nullptr;
  if (!constraint || !constraint->IsKindOf(CControllerIK::ClassReg())) return false;
  return static_cast<const CControllerIK*>(constraint)->ConstrainsKey(track, key);
}
