// The animation part of the services that lower layers call through their hook tables: the editing
// context the dialog manager follows (current character, pose, animation, layer and key
// selection) with the interface context it depends on. Installed during static initialisation; the
// installation only stores function pointers.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

namespace {

void EditingContext(CDataObject* sceneObject, CDataObject*& character, CDataObject*& pose,
                    CDataObject*& animation, CDataObject*& stack, CDataObject*& stackSelection) {
  character = pose = animation = stack = stackSelection = nullptr;
  const CScene* scene = scenedocument::AsScene(sceneObject);
  CCharacter* current = scene ? scene->GetCurrentCharacter() : nullptr;
  if (!current) return;
  character = current;
  CAnimation* currentAnimation = nullptr;
  if (scene->GetInterfaceContextIndex() != 0) {
    currentAnimation = current->GetCurrentAnim();
  } else if (CCharacterPose* currentPose = current->GetCurrentPose()) {
    pose = currentPose;
  } else {
    currentAnimation = current->GetRigPseudoAnim();
  }
  animation = currentAnimation;
  CAnimStack* currentStack = currentAnimation ? currentAnimation->GetCurrentStack() : nullptr;
  stack = currentStack;
  if (currentStack) stackSelection = currentStack->GetChild(CAnimStackSelection::ClassReg());
}

// The scene's interface context: 0 Rigging, 1 Animation (any stored value but 0 is the Animation
// context).
int InterfaceContext(CDataObject* sceneObject) {
  const CScene* scene = scenedocument::AsScene(sceneObject);
  return scene && scene->GetInterfaceContextIndex() != 0 ? 1 : 0;
}

// The members whose change alters the editing context: 2 for the interface context, else 1.
int WatchedMemberChanged(const CDataObject*, const CAtom& member) {
  if (member == CScene::__InterfaceContextIndex) return 2;
  if (member == CCharacter::__CurrentAnim || member == CAnimation::__CurrentStack ||
      member == CScene::__CurrentCharacter)
    return 1;
  return 0;
}

bool Install() {
  DialogManagerHooks().interfaceContext = InterfaceContext;
  DialogManagerHooks().editingContext = EditingContext;
  DialogManagerHooks().watchedMemberChanged = WatchedMemberChanged;
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
