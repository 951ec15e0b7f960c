/*
 * Flips the lock flag on keys of IK controller tracks in the current layer. SelfExec finds a
 * controller in the scene's selection and passes it to the action manager as this action's
 * parameter, which Execute reads and hands to StaticExecute. StaticExecute first settles the new
 * lock state and the set of keys, then calls ToggleLock for that controller or for the selected
 * ones. The current layer is looked up afresh through the dialog manager, and without one nothing
 * is changed.
 */
#include "rig/ActionToggleIKLock.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/KeyIK.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

CUserActionInfo<CActionToggleIKLock> CActionToggleIKLock::ActionInfo("CActionToggleIKLock", 0);

namespace {

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

CScene* CurrentScene() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
}

// The IK track of `controller` in a layer's track list, or null.
CAnimTrackIK_VK* IKTrackIn(const CControllerIK* controller, const std::vector<CAnimTrackBase*>& tracks) {
  // A null controller leaves by the same way as one without a track slot, since -1 fails the range
  // test below.
  const int32_t index = controller ? controller->GetControllerIndex() : -1;
  if (index < 0 || static_cast<size_t>(index) >= tracks.size()) return nullptr;
  auto* track = dynamic_cast<CAnimTrackIK_VK*>(tracks[static_cast<size_t>(index)]);
  // The slot alone is not enough: the track found there must also target this very controller,
  // otherwise the answer is null and the callers do nothing.
  return track && track->GetTarget() == controller ? track : nullptr;
}

}  // namespace

void CActionToggleIKLock::Execute(const CParamListBase& params, CParamList**) {
  CControllerIK* controller = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CControllerIK*>(&controller));
  StaticExecute(controller);
}

void CActionToggleIKLock::SelfExec() {
  CScene* scene = CurrentScene();
  if (!scene) return;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  CControllerIK* controller = nullptr;
  // The walk starts at the back and stops at the first selection whose parent is an IK controller,
  // so objects of other kinds selected after it are passed over.
  for (auto it = selections.rbegin(); it != selections.rend() && !controller; ++it)
    controller = *it ? dynamic_cast<CControllerIK*>((*it)->GetParent()) : nullptr;
  if (!controller) return;
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo, CParamList(1, new CParameterDirect<CControllerIK*>(controller)), nullptr);
}

bool CActionToggleIKLock::CanToggleLock(CControllerIK* controller) {
  const CAnimStack* stack = CurrentStack();
  if (!stack || !IKTrackIn(controller, *stack->GetTrackList())) return false;
  // A time between keys (no current key) answers false.
  return stack->GetCurrentKeyIndex() < static_cast<uint32_t>(stack->GetNbKeysConsideringLoop());
}

void CActionToggleIKLock::StaticExecute(CControllerIK* controller) {
  if (!CanToggleLock(controller)) return;
  CAnimStack* stack = CurrentStack();
  const std::vector<CAnimTrackBase*>& tracks = *stack->GetTrackList();
  const uint32_t current = stack->GetCurrentKeyIndex();
  std::vector<unsigned char> selection;
  if (const auto* keys =
          dynamic_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()))) {
    selection = keys->GetSelectionArray();
  } else {
    // No key selection in the layer: the current key is the one toggled.
    selection.assign(stack->GetTimeArraySize(), 0);
    selection[current] = 1;
  }
  const CKeyIK* key = IKTrackIn(controller, tracks)->GetKeyIK(current);
  // The state is decided once, from the given controller's key, and then applied to the others. If
  // that key is unlocked while another selected controller's key is locked, both end up locked. A
  // missing key counts as unlocked, so the toggle then locks.
  const bool lock = !(key && key->IsLocked());
  if (!controller->IsSelected()) {
    ToggleLock(controller, tracks, &selection, lock);
    return;
  }
  CScene* scene = scenedocument::SceneOf(controller);
  if (!scene) return;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* each : selections)
    if (auto* selected = each ? dynamic_cast<CControllerIK*>(each->GetParent()) : nullptr)
      ToggleLock(selected, tracks, &selection, lock);
}

void CActionToggleIKLock::ToggleLock(CControllerIK* controller, const std::vector<CAnimTrackBase*>& tracks,
                                     const std::vector<unsigned char>* keySelection, bool lock) {
  CAnimTrackIK_VK* track = IKTrackIn(controller, tracks);
  if (!track || !keySelection) return;
  CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
  // Both bounds are needed because the flags and the track's key list can differ in length. Flags
  // beyond the last key are ignored.
  for (uint32_t i = 0; i < keySelection->size() && i < track->GetKeyCount(); ++i) {
    if (!(*keySelection)[i]) continue;
    CKeyIK* key = track->GetKeyIK(i);
    if (!key) continue;
    // The mark comes before the flags change, so the undo step learns of the key while it still
    // holds its old state.
    keys.MarkElement(i);
    if (lock)
      key->Flags |= CKeyIK::FlagLocked;
    else
      key->Flags &= ~CKeyIK::FlagLocked;
  }
}
