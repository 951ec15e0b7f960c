// The Spinner's face-drawer button reads the blendshape face controllers and their meshes, and
// opens the faces thumbnail dialog.
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFaceHooks.h"
#include "blendshapes/FacesThumbnailDialog.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Scene.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderDialog.h"

namespace {

// Applying a stored face reads the Spinner's pushed quadrants.
[[maybe_unused]] const bool kZonesInstalled = [] {
  // The variable exists only for its initialiser, which installs the hook during static
  // initialisation, before any button is used.
  BlendshapeFaceHooks().selectedBlendshapeZones = &CSpinnerDialog::GetSelectedBlendshapeZones;
  return true;
}();

// The open faces thumbnail dialog, or null.
CRenderDialog* OpenFacesDialog() {
  // The dialog is looked up by its registration each time and no pointer is kept, so a dialog
  // closed by other means is noticed too.
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? manager->FindDialog(&CFacesThumbnailDialog::DialogReg) : nullptr;
}

}  // namespace

// The button needs a current character and, as the last selected object, a face controller whose
// mesh stores at least one face.
bool CSpinnerBlendshapeOpenBoxFaceDrawerBehavior::IsAvailable() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* sceneObject = manager ? manager->GetCurrentScene() : nullptr;
  if (!manager || !manager->GetCurrentCharacter() || !sceneObject ||
      !sceneObject->IsKindOf(CScene::ClassReg()))
    return false;
  // The cast relies on the kind check just above. A selection is a child of the object it marks,
  // hence GetParent below.
  CSelection* last = CSelectionManager::Get(static_cast<CScene*>(sceneObject))->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  if (!object || !object->IsKindOf(CBlendshapeFaceController::ClassReg())) return false;
  const auto* mesh =
      dynamic_cast<const CMesh*>(static_cast<CBlendshapeFaceController*>(object)->GetMesh().Get());
  return mesh && !mesh->GetBlendshapeFaces().IsEmpty();
}

bool CSpinnerBlendshapeOpenBoxFaceDrawerBehavior::IsPushed() {
  return OpenFacesDialog() != nullptr;
}

// Works as a switch: a release over the button closes an open faces dialog, otherwise it creates
// one and puts the Spinner in its face mode. A release outside does nothing.
void CSpinnerBlendshapeOpenBoxFaceDrawerBehavior::OnDrop(bool inside) {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  if (!inside || !manager || !manager->GetCurrentCharacter()) return;
  if (CRenderDialog* open = OpenFacesDialog()) {
    // This branch returns before the mode is written, so closing the dialog leaves the Spinner's
    // mode alone.
    open->DestroyWindow();
    GetControl()->Invalidate();
    return;
  }
  CControlHost* host = GetControl()->GetHost();
  if (!host || !host->GetRoot()) return;
  auto* dialog =
      dynamic_cast<CFacesThumbnailDialog*>(CFacesThumbnailDialog::DialogReg.CreateDialog(host->GetRoot()));
  if (dialog) {
    // The Spinner stays in front of the grid so that its quadrants can be pushed while faces are
    // applied.
    for (CRenderControl* up = GetControl()->GetParent(); up; up = up->GetParent())
      if (auto* spinner = dynamic_cast<CRenderDialog*>(up)) {
        // Only the nearest enclosing dialog is wanted, so the climb stops at the first one found.
        dialog->AddDialogToDisplayOnFront(spinner);
        break;
      }
    dialog->CreateThumbnails();
  }
  if (CSpinnerPreferences* preferences = _preferences.Get())
    SetMemberValue(preferences, CSpinnerPreferences::__Mode,
                   int32_t(CSpinnerPreferences::ModeBlendshapeFace));
  // Redraws the button so that its pushed state, read from the dialog manager, shows the new
  // situation.
  GetControl()->Invalidate();
}
