// Connects the retargeting's slots to the chain controllers of the rig and the blendshape
// controllers, which retarget their own tracks, and the imported characters' post-processing to
// the joint orientation and the IK and reverse-foot commands.

#include "blendshapes/BlendshapeController.h"
#include "exchange/RetargetHooks.h"
#include "rig/ActionAddIK.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/ActionJointEdits.h"
#include "rig/Controller3D_IK_RF.h"
#include "rig/ControllerIK.h"

namespace {

bool Install() {
  CRetargetHooks& hooks = RetargetHooks();
  hooks.isPostHandledObject = [](const CObject3D* object) {
    return dynamic_cast<const CController3D_IK_RF*>(object) != nullptr ||
           dynamic_cast<const CBlendshapeController*>(object) != nullptr;
  };
  hooks.setUpRetargetedTrack = [](CObject3D* target, CAnimTrackBase* newTrack, CObject3D* sourceObject,
                                  CAnimTrackBase* sourceTrack) {
    if (auto* controller = dynamic_cast<CController3D_IK_RF*>(target)) {
      controller->POAN_CreateSetupFunctionalGroupTracksAndKeys(newTrack, sourceTrack);
      controller->POAN_ImportNotification(newTrack, sourceObject, sourceTrack);
    }
  };
  hooks.isIKController = [](const CDataObject* object) {
    return dynamic_cast<const CControllerIK*>(object) != nullptr;
  };
  hooks.orientJoints = &CActionOrientJoints::PublicExecute;
  hooks.addIKChain = [](CObject3D* root, CObject3D* end) {
    return CActionAddIK::PublicExecute(root, end) != nullptr;
  };
  hooks.addReverseFoot = [](CObject3D* root, CObject3D* end) {
    return CActionAddReverseFoot::PublicExecute(root, end) != nullptr;
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
