/*
 * Applies a command to chosen keys of several reverse feet at once. The base class's Execute
 * gathers the feet, the keys and one common lock state, then calls the virtual ActionCoreSpecific
 * for each pair of foot and key; the derived actions supply only that step and their own start
 * conditions. SelfExec therefore passes a single foot, and Execute widens it to the rest of the
 * selection. The key arrays hold one byte per key, indexed like the keys of the layer.
 */
#include "rig/ActionReverseFoot.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/KeyReverseFoot.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

#include <utility>
#include <vector>

CUserActionInfo<CActionReverseFootUserAct> CActionReverseFootUserAct::ActionInfo("CActionReverseFootUserAct",
                                                                                 0);
CUserActionInfo<CActionToggleReverseFootLock> CActionToggleReverseFootLock::ActionInfo(
    "CActionToggleReverseFootLock", 0);
CUserActionInfo<CActionToggleReverseFootFlatGlued> CActionToggleReverseFootFlatGlued::ActionInfo(
    "CActionToggleReverseFootFlatGlued", 0);

namespace {

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

// The key of the current time when it is one of `stack`'s keys (not the closing entry of a layer
// that does not loop), else NoKey.
uint32_t CurrentKey(const CAnimStack& stack) {
  const uint32_t key = stack.GetCurrentKeyIndex();
  const int keys = stack.GetNbKeysConsideringLoop();
  // The count is tested for being positive before the cast, as a negative value would become a
  // huge unsigned one. With 5 keys, index 4 is returned and index 5 gives NoKey.
  return keys > 0 && key < static_cast<uint32_t>(keys) ? key : CAnimStack::NoKey;
}

// One byte per key: the layer's key selection, or the key `current` alone when the layer has none.
std::vector<uint8_t> KeySelection(const CAnimStack& stack, uint32_t current) {
  // A selection object on the layer is used as it is, even with no key set in it; the fallback
  // applies only when the layer has no such object.
  if (const auto* keys =
          dynamic_cast<const CAnimStackSelection*>(stack.GetChild(CAnimStackSelection::ClassReg())))
    return keys->GetSelectionArray();
  std::vector<uint8_t> selection(stack.GetTimeArraySize(), 0);
  // An index outside the array leaves all bytes zero, so no key is selected.
  if (current < selection.size()) selection[current] = 1;
  return selection;
}

// The selected objects of `scene`, in selection order.
std::vector<CObject3D*> SelectedObjects(CDataObject* sceneObject) {
  std::vector<CObject3D*> objects;
  CScene* scene = scenedocument::AsScene(sceneObject);
  if (!scene) return objects;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (object && object->IsObject3D()) objects.push_back(static_cast<CObject3D*>(object));
  }
  return objects;
}

// The reverse foot a selected object stands for in the flat-glue command: a joint's constraint, or
// the object itself.
CControllerReverseFoot* FootOf(CObject3D* object) {
  // A joint counts only through its constraint, and a constraint of another kind gives null, as
  // does a joint without one.
  if (!object) return nullptr;
  if (object->IsKindOf(CJoint::ClassReg()))
    return dynamic_cast<CControllerReverseFoot*>(object->GetConstraint());
  return dynamic_cast<CControllerReverseFoot*>(object);
}

}  // namespace

// ---- The shared frame ----

void CActionReverseFootUserAct::Execute(const CParamListBase& params, CParamList**) {
  CControllerReverseFoot* controller = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CControllerReverseFoot*>(&controller));
  CAnimStack* stack = CurrentStack();
  CAnimTrackReverseFoot_VK* track = controller ? controller->GetReverseFootTrack(stack) : nullptr;
  if (!track) return;
  const uint32_t current = CurrentKey(*stack);
  const CKeyReverseFoot* currentKey =
      current != CAnimStack::NoKey ? track->GetKeyReverseFoot(current) : nullptr;
  if (!currentKey) return;
  // Decided once, from the parameter's current key, and given to all feet and keys, so that a
  // mixed selection ends up uniform. If that key is unlocked, the lock command locks the other
  // keys too, including those already locked.
  const bool lockState = !currentKey->IsLocked();
  const std::vector<uint8_t> selection = KeySelection(*stack, current);

  // The controllers to act on, in order, each with whether it was chosen itself (the parameter or
  // a selected reverse foot) or only reached through a selected object it constrains.
  std::vector<std::pair<CControllerReverseFoot*, bool>> feet{{controller, true}};
  // Returns a pointer into `feet`, valid only until the next emplace_back, which may move the
  // elements; the callers below use it at once. The cast on the null gives both returns the same
  // type.
  auto find = [&](const CControllerReverseFoot* foot) {
    for (auto& entry : feet)
      if (entry.first == foot) return &entry;
    return static_cast<std::pair<CControllerReverseFoot*, bool>*>(nullptr);
  };
  for (CObject3D* object : SelectedObjects(scenedocument::SceneOf(controller))) {
    if (auto* foot = dynamic_cast<CControllerReverseFoot*>(object)) {
      // Raises the flag of a foot that was first reached through an object it constrains, so the
      // result does not depend on the selection order. The parameter itself is found here too and
      // is not added twice.
      if (auto* entry = find(foot))
        entry->second = true;
      else
        feet.emplace_back(foot, true);
    } else if (auto* constraint = dynamic_cast<CControllerReverseFoot*>(object->GetConstraint())) {
      // An entry already present keeps its flag: being reached through a joint never lowers an
      // explicit choice to false.
      if (!find(constraint)) feet.emplace_back(constraint, false);
    }
  }
  for (const auto& [foot, isExplicit] : feet) {
    CAnimTrackReverseFoot_VK* footTrack = foot->GetReverseFootTrack(stack);
    if (!footTrack) continue;
    // Bounded by both sizes, since the selection comes from the layer while the keys belong to the
    // foot's track.
    for (uint32_t i = 0; i < selection.size() && i < footTrack->GetKeyCount(); ++i)
      if (selection[i]) ActionCoreSpecific(foot, stack, i, lockState, isExplicit);
  }
}

void CActionReverseFootUserAct::ActionCoreSpecific(CControllerReverseFoot*, CAnimStack*, unsigned, bool,
                                                   bool) {}

// ---- Lock ----

void CActionToggleReverseFootLock::ActionCoreSpecific(CControllerReverseFoot* controller, CAnimStack* stack,
                                                      unsigned key, bool lockState, bool isExplicit) {
  // Only feet chosen themselves change their lock; one reached through a selected joint is passed
  // in with false and stops here.
  if (!isExplicit) return;
  CAnimTrackReverseFoot_VK* track = controller ? controller->GetReverseFootTrack(stack) : nullptr;
  CKeyReverseFoot* stored = track ? track->GetKeyReverseFoot(key) : nullptr;
  if (!stored) return;
  CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
  // The key is marked for the undo step before its flags are changed.
  keys.MarkElement(key);
  // Sets or clears the bit instead of flipping it, so that all keys reach the same state; the
  // other flags are kept.
  if (lockState)
    stored->Flags |= CKeyIK::FlagLocked;
  else
    stored->Flags &= ~static_cast<uint32_t>(CKeyIK::FlagLocked);
}

namespace {

// The last selected reverse foot of the editors' scene that has a track in `stack`, or null.
CControllerReverseFoot* LastSelectedFoot(const CAnimStack* stack) {
  // Walks the selection backwards and passes over feet without a track in the layer, so the foot
  // returned may have been selected before others that have none. Without a dialog manager the
  // list is empty and the result is null.
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  const std::vector<CObject3D*> selected = SelectedObjects(dialogs ? dialogs->GetCurrentScene() : nullptr);
  for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    if (auto* foot = dynamic_cast<CControllerReverseFoot*>(*it); foot && foot->GetReverseFootTrack(stack))
      return foot;
  return nullptr;
}

}  // namespace

bool CActionToggleReverseFootLock::CanSelfExec() {
  const CAnimStack* stack = CurrentStack();
  // Execute makes the same demand for a current key, and would do nothing without one.
  return stack && CurrentKey(*stack) != CAnimStack::NoKey && LastSelectedFoot(stack);
}

void CActionToggleReverseFootLock::SelfExec() {
  if (CControllerReverseFoot* foot = LastSelectedFoot(CurrentStack()))
    CUserActionManager::Get()->ExecuteAction(
        ActionInfo, CParamList(1, new CParameterDirect<CControllerReverseFoot*>(foot)), nullptr);
}

// ---- Flat glue ----

void CActionToggleReverseFootFlatGlued::ActionCoreSpecific(CControllerReverseFoot* controller,
                                                           CAnimStack* stack, unsigned key, bool, bool) {
  // Toggles each key by its own state and ignores the common lock state, which is why CanSelfExec
  // insists that the selected keys agree.
  if (controller) controller->ToggleSoleHorizontal(stack, key);
}

bool CActionToggleReverseFootFlatGlued::CanSelfExec() {
  CAnimStack* stack = CurrentStack();
  if (!stack) return false;
  const uint32_t current = CurrentKey(*stack);
  if (current == CAnimStack::NoKey) return false;
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  const std::vector<uint8_t> selection = KeySelection(*stack, current);
  bool found = false;
  bool glued = false;
  for (CObject3D* object : SelectedObjects(dialogs ? dialogs->GetCurrentScene() : nullptr)) {
    CControllerReverseFoot* foot = FootOf(object);
    CAnimTrackReverseFoot_VK* track = foot ? foot->GetReverseFootTrack(stack) : nullptr;
    if (!track) continue;
    // The first foot with a track sets the reference state, read at the current key even if that
    // key is not among the selected ones.
    if (!found) {
      found = true;
      glued = track->IsSoleGlued(static_cast<int>(current));
    }
    // One key that differs refuses the command, since toggling would merely swap a mixed set. If
    // the first foot is glued at current key 3, and keys 2 and 3 are selected, a tilted key 2
    // gives false.
    for (uint32_t i = 0; i < selection.size(); ++i)
      if (selection[i] && track->IsSoleGlued(static_cast<int>(i)) != glued) return false;
  }
  return found;
}

void CActionToggleReverseFootFlatGlued::SelfExec() {
  CAnimStack* stack = CurrentStack();
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  if (!stack || !dialogs) return;
  for (CObject3D* object : SelectedObjects(dialogs->GetCurrentScene())) {
    CControllerReverseFoot* foot = FootOf(object);
    auto* track = foot ? dynamic_cast<CAnimTrackMRS*>(foot->GetTrack(stack)) : nullptr;
    // Accepts a track only if it drives this very foot; otherwise the next selected object is
    // tried.
    if (!track || track->GetTarget() != foot) continue;
    CUserActionManager::Get()->ExecuteAction(
        ActionInfo, CParamList(1, new CParameterDirect<CControllerReverseFoot*>(foot)), nullptr);
    // Stops after one run, because Execute already covers every selected foot. With two feet
    // selected, a second run would toggle the same keys again and undo the first.
    return;
  }
}
