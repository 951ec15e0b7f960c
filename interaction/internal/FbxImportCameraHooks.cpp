// Connects the FBX import's camera slots to the hidden joints, look-at targets and default camera
// targets of the rig and camera folders.

#include "animation/AnimStack.h"
#include "cameras/ActionAddCameraAnimated.h"
#include "cameras/CameraTarget.h"
#include "exchange/FbxImportHooks.h"
#include "rig/ActionAddIK.h"
#include "rig/HideJointForLooker.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"

#include <QString>

#include <vector>

namespace {

bool Install() {
  CFbxImportHooks& hooks = FbxImportHooks();
  hooks.createHiddenJoint = []() -> CObject3D* { return CHideJointForLooker::Create_(); };
  hooks.addFileCameraTarget = [](CCameraAnimated* camera, CObject3D* hiddenJoint, CDataObject* parent,
                                 const QString& name) -> CObject3D* {
    CCameraTarget* target = CCameraTarget::Create_();
    target->SetParent(parent);
    target->Init(camera, hiddenJoint);
    target->SetName(CAtom(name));
    target->SetIgnoreLookerPositionReplace(true);
    // As for a camera added by hand: tracks in the layers that animate the camera, and the rig's
    // reference records of the new chain.
    if (CCharacter* character = CCharacter::FindCharacter(camera)) {
      std::vector<CAnimStack*> stacks;
      character->GetChildrenOfKindRec(stacks);
      for (CAnimStack* stack : stacks) {
        stack->CleanTrackList();
        if (!camera->GetTrack(stack)) continue;
        if (!hiddenJoint->GetTrack(stack)) hiddenJoint->CreateTrack(stack);
        if (!target->GetTrack(stack)) target->CreateTrack(stack);
        stack->CleanTrackList();
      }
      CActionAddIK::TakeRigRecords(target, character);
    }
    return target;
  };
  hooks.addDefaultCameraTarget = [](CCameraAnimated* camera) {
    if (CCameraTarget* target = CActionAddCameraAnimated::AddCameraTargetAndHideJoint(camera))
      target->SetDefaultTarget(true);
  };
  hooks.processImportedTrack = [](CObject3D* object, CAnimTrackBase* track) {
    if (auto* target = dynamic_cast<CCameraTarget*>(object))
      target->FBXIMPORT_SpecialKeyProcessingAtTrackCreation(track);
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
