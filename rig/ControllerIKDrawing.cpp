// Drawing and picking of the IK controller: the ring about its decorator axis at its chain's end.
#include "rig/ControllerIK.h"
#include "scene/Transform.h"

void CControllerIK::Render() {}

void CControllerIK::RenderPick(unsigned& /*pickId*/, const CElementPredicate* /*predicate*/) {}

void CControllerIK::ComputeRenderGTT(const Transform& parentRender) {
  CController3D_IK_RF::ComputeRenderGTT(parentRender);
}

Transform CControllerIK::GetAnimTransformRender(CAnimation* animation, int frame) {
  return CController3D_IK_RF::GetAnimTransformRender(animation, frame);
}

bool CControllerIK::GetRenderMode() const {
  return _renderMode != 0;
}
