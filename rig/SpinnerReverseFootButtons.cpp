// The Spinner's reverse-foot pair reads the reverse-foot controllers and their tracks: which track
// the pair follows and whether its sole is glued.
#include "animation/AnimStack.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/ControllerReverseFoot.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "transformui/SpinnerButtonGroups.h"
#include "ui/dialogs/DialogManager.h"

CDataObject* CSpinnerRFFlatGluedBehavior::FindCurrentTrack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* sceneObject = manager ? manager->GetCurrentScene() : nullptr;
  CDataObject* stackObject = manager ? manager->GetCurrentStack() : nullptr;
  if (!sceneObject || !sceneObject->IsKindOf(CScene::ClassReg()) || !stackObject ||
      !stackObject->IsKindOf(CAnimStack::ClassReg()))
    return nullptr;
  CSelection* last = CSelectionManager::Get(static_cast<CScene*>(sceneObject))->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  if (!object || !object->IsObject3D()) return nullptr;
  auto* controller = dynamic_cast<CControllerReverseFoot*>(object);
  // A joint that a reverse foot constrains stands for its controller.
  if (!controller)
    controller = dynamic_cast<CControllerReverseFoot*>(static_cast<CObject3D*>(object)->GetConstraint());
  return controller ? controller->GetReverseFootTrack(static_cast<CAnimStack*>(stackObject)) : nullptr;
}

bool CSpinnerRFFlatGluedBehavior::IsGlued(const CDataObject* track) {
  const auto* reverseFoot = dynamic_cast<const CAnimTrackReverseFoot_VK*>(track);
  return reverseFoot && reverseFoot->IsSoleGlued(-1);
}
