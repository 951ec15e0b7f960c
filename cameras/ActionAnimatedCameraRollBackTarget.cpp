/*
 * Rewrites the target's selected keys so that it stands straight in front of its camera again.
 * FindCameraAndTarget resolves the last selection for both CanSelfExec and Execute. The transform
 * mode is tested in CanSelfExec alone, so a caller has to ask it before SelfExec. Execute finds
 * the wanted place for each key, turns it into the space of the target's parent and stores it
 * relative to the target's base.
 */
#include "cameras/ActionAnimatedCameraRollBackTarget.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "cameras/CameraTarget.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/matrix.hpp>

#include <vector>

CUserActionInfo<CActionAnimatedCameraRollBackTarget> CActionAnimatedCameraRollBackTarget::ActionInfo(
    "CActionAnimatedCameraRollBackTarget", 0);

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// The transform modes in which the target's keys are edited: no pose and animation.
constexpr int kModeNoPose = 5;
constexpr int kModeAnimation = 6;

CScene* CurrentScene() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
}

// Null when there is no dialog manager, no current stack or an object of another kind.
CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* stack = manager ? manager->GetCurrentStack() : nullptr;
  return stack && stack->IsKindOf(CAnimStack::ClassReg()) ? static_cast<CAnimStack*>(stack) : nullptr;
}

// The selected key indices of `stack`'s own key selection, ascending.
std::vector<uint32_t> SelectedKeys(const CAnimStack& stack) {
  std::vector<uint32_t> keys;
  for (CDataObject* child : stack.GetChildren()) {
    if (!child->IsKindOf(CAnimStackSelection::ClassReg())) continue;
    const std::vector<uint8_t>& bytes = static_cast<const CAnimStackSelection*>(child)->GetSelectionArray();
    // The position of a byte is the key index and any nonzero value means selected: 0, 1, 0, 1
    // gives keys 1 and 3.
    for (uint32_t k = 0; k < bytes.size(); ++k)
      if (bytes[k]) keys.push_back(k);
    // Only the first selection child counts.
    break;
  }
  return keys;
}

}  // namespace

bool CActionAnimatedCameraRollBackTarget::FindCameraAndTarget(CScene* scene, CCameraAnimated*& camera,
                                                              CCameraTarget*& target) {
  // Cleared first so that no stale pointer survives. A false result can still leave one of them
  // set, for instance a camera without a target.
  camera = nullptr;
  target = nullptr;
  if (!scene) return false;
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  if (!object) return false;
  if (object->IsKindOf(CCameraTarget::ClassReg())) {
    target = static_cast<CCameraTarget*>(object);
    camera = target->GetCamera();
  } else if (object->IsKindOf(CCameraAnimated::ClassReg())) {
    camera = static_cast<CCameraAnimated*>(object);
    target = static_cast<CCameraTarget*>(camera->GetCameraTarget());
  }
  return camera && target;
}

bool CActionAnimatedCameraRollBackTarget::CanSelfExec() {
  CCameraAnimated* camera = nullptr;
  CCameraTarget* target = nullptr;
  if (!FindCameraAndTarget(CurrentScene(), camera, target)) return false;
  const int mode = target->GetCurrentTransformMode(false);
  return mode == kModeAnimation || mode == kModeNoPose;
}

void CActionAnimatedCameraRollBackTarget::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionAnimatedCameraRollBackTarget::Execute(const CParamListBase&, CParamList**) {
  CCameraAnimated* camera = nullptr;
  CCameraTarget* target = nullptr;
  CAnimStack* stack = CurrentStack();
  if (!stack || !FindCameraAndTarget(CurrentScene(), camera, target)) return;
  // Null both for a missing track and for one of another type.
  auto* track = dynamic_cast<CAnimTrackMRS*>(target->GetTrack(stack));
  if (!track) return;
  // The count includes the closing entry: with 5 entries, keys 0 to 3 can change and 4 is skipped.
  const uint32_t entries = stack->GetTimeArraySize();
  const CMRSKey ahead(Vec3f(0.f, 0.f, -CCameraTarget::_sDefaultDistance), Quatf(1.f, 0.f, 0.f, 0.f),
                      Vec3f(1.f));
  const CMRSKey base = target->GetUsefulLTK();
  CDataObject* parent = target->GetParent();
  // Without a parent, directly under a character or under something that is not a 3D object, the
  // target needs no conversion and the parent space is the identity.
  const bool underCharacter = !parent || parent->IsKindOf(CCharacter::ClassReg()) || !parent->IsObject3D();
  KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
  for (uint32_t k : SelectedKeys(*stack)) {
    // The closing entry only ends the last key's interval.
    if (k + 1 >= entries || k >= track->GetKeyCount()) continue;
    // In the character's space: the camera at that key, the target 40 straight in front of it.
    Transform wanted;
    // The camera is sampled at each key, so the target follows its movement. An unturned camera at
    // (0, 10, 100) gives (0, 10, 60); under a parent standing unturned at (0, 10, 0) that becomes
    // (0, 0, 60).
    target->ComputeGTTfromGTTs_LTK(wanted, camera->GetStackCTT(stack, k), ahead);
    const Mat4f space =
        underCharacter ? Mat4f(1.f) : static_cast<CObject3D*>(parent)->GetStackCTT(stack, k).matrix;
    CKeyMRS* key = track->GetKeyMRS(k);
    if (!key) continue;
    // Starts from the key's present value, since ComputeKey works under the track's channel mask.
    CMRSKey value = key->GetMRS();
    CMRSKey::ComputeKey(value, glm::inverse(space) * wanted.matrix, base, track->GetChannelMask());
    // The key is marked before it is changed; keep this order, so that the mark is made while the
    // old value is still there.
    keys.MarkElement(k);
    key->SetMRS(value);
  }
}
