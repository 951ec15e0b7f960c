/*
 * Builds an animated character with several layers and makes it the document the workspace and
 * dialogs work on. The document is completed and its undo actions closed before the managers hear
 * of it, and the destructor lets go of the managers before the document.
 */
#include "bench/support/LayersDocument.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

namespace benchsupport {

LayersDocument::LayersDocument(int layers, uint32_t keys, int32_t spacing) {
  CDataObjectContentRegManager::FinalizeAll();
  root = CFileObject::Create_();
  scene = CScene::Create_();
  scene->SetParent(root);
  CCharacter* character = CCharacter::Create_();
  character->SetName(CAtom(QStringLiteral("Hero")));
  character->SetParent(scene);
  CAnimation* animation = CAnimation::Create_();
  animation->SetName(CAtom(QStringLiteral("Walk")));
  animation->SetParent(character->GetAnimDummy());
  character->SetCurrentAnim(animation);
  for (int layer = 0; layer < layers; ++layer) {
    // A copy is passed, so the call cannot disturb the loop counter.
    int index = layer;
    CAnimStack::CreateMRSStack(stack, index, animation);
    // One entry more than `keys` closes the layer: 10 keys 5 frames apart give times 0 to 45 and a
    // closing entry at 50.
    stack->TimeArrayResize(keys + 1);
    for (uint32_t i = 0; i <= keys; ++i) stack->TimeArraySetKeyTime(i, static_cast<int32_t>(i) * spacing);
  }
  // `stack` was overwritten on every pass, so it now holds the last layer made.
  animation->SetCurrentStack(stack);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Layers"), 0);
  scene->SetCurrentCharacter(character);
  SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Animation context"), 0);
  CWorkspaceManager::Get()->ActivateFile(root);
  CDialogManager::Get()->OnFileChanged();
  CDialogManager::Get()->OnAfterCommand();
}

LayersDocument::~LayersDocument() {
  // The managers still refer to this document, so they go before its root is destroyed.
  CDialogManager::Release();
  CWorkspaceManager::Release();
  root->Destroy();
}

}  // namespace benchsupport
