// The Spinner's rules that read the transform core, the scene's gizmo and the meshes: the mode the
// rest of the program uses, the transform mode of the selection and the buttons of a mode.
#include "transformui/SpinnerDialog.h"

#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegBase.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerControls.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/GLHostAccess.h"
#include "views/ActionTransformBase.h"
#include "views/MRSManipulator.h"
#include "views/SpinnerBlendshapeControls.h"

#include <initializer_list>
#include <vector>

namespace {

CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

bool IsReverseFootLocator(const CDataObject* object) {
  CDataObjectRegBase* reg = CDataObjectRegBase::GetDataObjectReg(CAtom("class CReverseFootLocator_VK"));
  return object && reg && object->IsKindOf(reg);
}

void ShowControl(CRenderControl* control, bool show) {
  if (control && control->IsVisible() != show) control->Show(show);
}

}  // namespace

int CSpinnerDialog::GetMRSMode() {
  const CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  if (!preferences) return ModeMove;
  const int mode = preferences->GetMode();
  if (!preferences->GetComboMoveRotateMode()) return mode;
  CScene* scene = CurrentScene();
  const CMRSManipulator* gizmo = scene ? CMRSManipulator::GetOrNot(scene) : nullptr;
  if (gizmo && gizmo->GetDragKind() == CMRSManipulator::DragSpinner) return mode;
  if (FindOpen()) {
    const bool hovering = GetHoveringInfo();
    if (hovering != _wasHovering) InvalidateRenderingHost();
    _wasHovering = hovering;
    if (hovering) return mode;
  }
  return mode == ModeRotate || mode == ModeRotateKeepChildren ? ModeMove : mode;
}

void CSpinnerDialog::UpdateTransformMode() {
  _dirty = false;
  CSpinnerPreferences* preferences = _preferences.Get();
  CScene* scene = CurrentScene();
  if (!preferences) return;
  auto setTransformMode = [preferences](int32_t value) {
    if (preferences->GetTransformMode() != value)
      SetMemberValue(preferences, CSpinnerPreferences::__TransformMode, value);
  };
  CSelectionManager* selection = scene ? CSelectionManager::Get(scene) : nullptr;
  CSelection* last = selection ? selection->GetLastSelection() : nullptr;
  if (!last) {
    setTransformMode(1);
    return;
  }
  if (scene->GetInterfaceContextIndex() == 1 && GetModeGroup(preferences->GetMode()) == 1)
    SetMemberValue(preferences, CSpinnerPreferences::__Mode,
                   static_cast<int32_t>(preferences->WhoHadMRSFocus()));
  std::vector<CSelection*> selections;
  selection->GetSelectionList(selections, nullptr);
  bool onlyFreeMeshes = true;
  bool anyObject = false;
  for (CSelection* each : selections) {
    CDataObject* object = each ? each->GetParent() : nullptr;
    if (!object || !object->IsObject3D()) continue;
    anyObject = true;
    const auto* mesh = dynamic_cast<const CMesh*>(object);
    if (!mesh || mesh->IsSkinned()) {
      onlyFreeMeshes = false;
      break;
    }
  }
  if (!anyObject || onlyFreeMeshes) {
    setTransformMode(CSpinnerPreferences::TransformModeFree);
    return;
  }
  CDataObject* lastObject = last->GetParent();
  if (!lastObject || !lastObject->IsObject3D()) return;
  const auto* object = static_cast<CObject3D*>(lastObject);
  setTransformMode(object->GetCurrentTransformMode(true));
  _pivotLikeBehavior = IsReverseFootLocator(object);
}

void CSpinnerDialog::SetModeButtons(unsigned mode) {
  auto button = [this](int index) { return GetButton(index); };
  // Every behaviour of a toggle group keeps its own active flag: all of them learn it, so that a
  // later change of the preferences refreshes none of them into showing a button.
  auto group = [this](std::initializer_list<int> indices, bool active) {
    for (int index : indices)
      if (CSpinnerToggleBehavior* behavior = ToggleOf(index)) behavior->SetGroupActive(active);
  };
  const bool blendshape = GetModeGroup(static_cast<int>(mode)) == 1;
  // Of each rotate and scale pair one button shows outside the blendshape modes (the buttons' own
  // rule).
  for (int index = ButtonRotate; index <= ButtonScaleCompensate; ++index)
    if (auto* pair = dynamic_cast<CRenderSpinnerButtonSwitch*>(button(index)))
      pair->ApplyVisibilityRule(static_cast<int32_t>(mode));
  for (CRenderSpinnerBlendshapesQuadrant* quadrant : _quadrants) ShowControl(quadrant, blendshape);
  auto* rails = static_cast<CRenderSpinnerBlendshapesSliders*>(_blendshapeSliders);
  auto* attenuation =
      static_cast<CRenderSpinnerCircularSliderBlendshapeChannelAttenuation*>(_attenuationSlider);
  if (!blendshape) {
    ShowControl(rails, false);
    ShowControl(attenuation, false);
    if (attenuation) attenuation->AssociateObject(nullptr);
  }
  group({ButtonCalibration, ButtonPointOfView}, blendshape);
  ShowControl(button(ButtonCreateFace), blendshape);
  ShowControl(button(ButtonFaceDrawer), blendshape);
  ShowControl(button(ButtonMove), !blendshape);
  ShowControl(button(ButtonPivot), !blendshape && CActionTransformBase::IsPivotModeAvailable());
  const bool sticky = !blendshape && CActionTransformBase::AreStickyAimModesAvailable();
  for (int index : {ButtonStickyAim, ButtonStickySecond, ButtonStickySecondDirection})
    ShowControl(button(index), sticky);
  const CAtom rewind("AnimatedCameraRollBackTarget");
  const CUserActionInfoBase* rewindInfo = CUserActionManager::GetActionInfoBase(&rewind);
  ShowControl(button(ButtonRewindTarget), !blendshape && rewindInfo && rewindInfo->CanSelfExec());
  group({ButtonLocal, ButtonWorld, ButtonScreen}, !blendshape);
  ShowControl(button(ButtonDiscrete), !blendshape);
  // The reverse-foot pair shows itself while a reverse-foot track is current.
  group({ButtonRFFlat, ButtonRFGlued}, !blendshape);
  // The tween slider belongs to the animation context's current layer; the rails and the
  // attenuation slider show themselves by the selection and the mode.
  if (_tweenSlider) _tweenSlider->CheckRefresh();
  if (attenuation) attenuation->CheckRefresh();
  if (rails) rails->CheckRefresh();
}
