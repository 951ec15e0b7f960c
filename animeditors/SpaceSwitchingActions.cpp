/*
 * Holds the two ends of a space change: one command records what the dialog is wanted for and
 * queues its opening, the other writes the chosen space into the keys. They share no parameters;
 * the dialog's static members carry the request from the first to the dialog. The second works
 * from the current animation and key selection at the time it runs.
 */
#include "animeditors/SpaceSwitchingActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/SpaceSwitchingDialog.h"
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/GLHostAccess.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

CUserActionInfo<CActionOpenSpaceSwitchingDialogForKeyCreationOrModification>
    CActionOpenSpaceSwitchingDialogForKeyCreationOrModification::ActionInfo(
        "CActionOpenSpaceSwitchingDialogForKeyCreationOrModification", 0);
CUserActionInfo<CActionModifySpaceSwitchingKey> CActionModifySpaceSwitchingKey::ActionInfo(
    "CActionModifySpaceSwitchingKey", 0);

void CActionOpenSpaceSwitchingDialogForKeyCreationOrModification::Execute(const CParamListBase& params,
                                                                          CParamList**) {
  CObject3D* object = nullptr;
  CAnimStack* stack = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CObject3D*>(&object),
                    new CReadParameterDirect<CAnimStack*>(&stack));
  CDataObject* sceneObject = object ? object->GetScene() : nullptr;
  // A null object, or one outside a scene, falls back to the dialog manager's current scene. If
  // that is missing too, the request still goes out with an empty selection.
  if (!sceneObject) {
    const CDialogManager* manager = CDialogManager::GetOrNot();
    sceneObject = manager ? manager->GetCurrentScene() : nullptr;
  }
  std::vector<CObject3D*> selected;
  if (sceneObject && sceneObject->IsKindOf(CScene::ClassReg())) {
    std::vector<CSelection*> selections;
    CSelectionManager::Get(static_cast<CScene*>(sceneObject))->GetSelectionList(selections, nullptr);
    for (CSelection* selection : selections) {
      CDataObject* owner = selection ? selection->GetParent() : nullptr;
      if (owner && owner->IsObject3D()) selected.push_back(static_cast<CObject3D*>(owner));
    }
  }
  // Both statics are set before the call is queued, because CSpaceSwitchingDialog::OpenIfWanted
  // opens nothing while the action is ActionNone.
  CSpaceSwitchingDialog::_spaceSwitchingAction = CSpaceSwitchingDialog::ActionKeyCreationOrModification;
  CSpaceSwitchingDialog::_selectedObjects = selected;
  // The dialog is made on the interface's thread (commands run on the action manager's worker):
  // its registration is asked there, as at every re-application of the interface context's dialogs.
  // The dialog loads its images as it is made, so the host's context is made current for it.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        EnsureCurrent current(MainGLHost());
        // The lambda captures nothing and looks up the manager and any open dialog when it runs,
        // as either may have changed since it was queued.
        CDialogManager* manager = CDialogManager::GetOrNot();
        CRenderDialog* open = manager ? manager->FindDialog(&CSpaceSwitchingDialog::DialogReg) : nullptr;
        CSpaceSwitchingDialog::DialogReg.RestoreForContext(open);
      },
      Qt::QueuedConnection);
}

void CActionModifySpaceSwitchingKey::Execute(const CParamListBase& params, CParamList**) {
  CObject3D* space = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CObject3D*>(&space));
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* current = manager ? manager->GetCurrentAnimation() : nullptr;
  // The class check guards the static_cast below; without a current animation the command does
  // nothing.
  if (!current || !current->IsKindOf(CAnimation::ClassReg())) return;
  auto* animation = static_cast<CAnimation*>(current);
  CAnimStack* currentStack = animation->GetCurrentStack();
  CScene* scene = dynamic_cast<CScene*>(animation->GetScene());
  if (!currentStack || !scene) return;
  // These are key indices of the current layer. They mean nothing in another layer, so each is
  // translated through its time below.
  std::vector<uint32_t> selectedKeys;
  CSelectionManager::Get(scene)->GetSelectedKeys(selectedKeys);

  std::vector<CAnimStack*> stacks;
  animation->GetMRSStackList(stacks);
  for (CAnimStack* stack : stacks) {
    // The same frames in this layer; frames without a key here are passed over.
    std::vector<unsigned> keys;
    for (uint32_t selected : selectedKeys) {
      // An index past the current layer's time array has no time to look up.
      if (selected >= currentStack->GetTimeArraySize()) continue;
      int index = -1;
      // If selected key 2 of the current layer is at frame 30 and this layer has keys at frames 0
      // and 30, the index found is 1.
      if (stack->GetFrameKeyIndexIfExistingExcludingLoopIndex(currentStack->Time(selected), index, true) &&
          index >= 0)
        keys.push_back(static_cast<unsigned>(index));
    }
    std::vector<CAnimTrackMRS*> tracks;
    CSpaceSwitchingDialog::GetMRSTracksOfStackAndSelectedControllers(tracks, stack);
    // A layer needs both a matching key and a track of a selected controller, otherwise it is left
    // alone.
    if (!tracks.empty() && !keys.empty())
      CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(space, keys, tracks, nullptr, true, nullptr);
  }
}
