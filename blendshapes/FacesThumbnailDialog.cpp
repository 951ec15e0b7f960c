#include "blendshapes/FacesThumbnailDialog.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "blendshapes/BlendshapeController.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

CDialogReg<CFacesThumbnailDialog> CFacesThumbnailDialog::DialogReg(nullptr, 0);

CFacesThumbnailDialog::CFacesThumbnailDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString()) {
  ModifyDialogStyle(DialogCloseButton, DialogFoldable);
}

CObject3D* CFacesThumbnailDialog::GetSelectedBlendshapeControllerMesh() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CScene* scene = workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
  if (!scene) return nullptr;
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  if (!object || !object->IsKindOf(CBlendshapeController::ClassReg())) return nullptr;
  return static_cast<CBlendshapeController*>(object)->GetMesh().Get();
}

bool CFacesThumbnailDialog::IsOpen() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager && manager->FindDialog(&DialogReg);
}
