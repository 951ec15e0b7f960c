// The Spinner zones' drags: the press begins a mouse action of the transform core and puts the
// scene's gizmo in its Spinner drag state, each move runs the action again with the whole amount
// dragged since the first move, the release ends it (one undo step, one log line). While the
// gizmo is idle the hovered zone lights the matching gizmo axis. Defined here because the press
// tells the pole-vector and reverse-foot commands which button drags.
#include "transformui/SpinnerZone.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/MouseCycle.h"
#include "rig/ActionSpinnerTransform.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/GLHostAccess.h"
#include "views/ActionTransformBase.h"
#include "views/MRSManipulator.h"

namespace {

CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

CObject3D* LastSelected3D(CScene* scene) {
  CSelection* last = scene ? CSelectionManager::Get(scene)->GetLastSelection() : nullptr;
  CDataObject* object = last ? last->GetParent() : nullptr;
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

// A rotate-ball drag started from a Spinner zone runs in the current scene.
bool SpinnerRotateBallRuns() {
  const CMRSManipulator* gizmo = CMRSManipulator::GetOrNot(CurrentScene());
  return gizmo && gizmo->GetDragKind() == CMRSManipulator::DragSpinner &&
         gizmo->GetLongClickState() == CMRSManipulator::LongClickBallInUse;
}

}  // namespace

bool CRenderSpinnerZone::OnClicked(QPoint point) {
  SetCursorMode();
  CScene* scene = CurrentScene();
  CObject3D* object = LastSelected3D(scene);
  if (!object) return false;
  ComputeMoveFactor(scene, object);
  CMRSManipulator* gizmo = CMRSManipulator::Get(scene);
  CUserActionManager* actions = CUserActionManager::Get();
  if (!gizmo) return false;
  gizmo->m_activeHandle = static_cast<unsigned char>(_axis);
  gizmo->m_dragMoveCount = 0;
  const auto fail = [gizmo] {
    gizmo->m_activeHandle = CMRSManipulator::NoHandle;
    return false;
  };
  const unsigned pressed = GetPressMask();
  if (pressed & (1u << ClickLeft)) {
    if (!_actions.left) return fail();
    _activeImage = _leftPressImage;
    actions->BeginMouseAction(*_actions.left);
    CActionSpinnerTransform::_clickFlag = ClickFlagLeft;
  } else if (pressed & (1u << ClickRight)) {
    if (!_actions.right) return fail();
    _activeImage = _rightPressImage;
    _rightPressShown = true;
    actions->BeginMouseAction(*_actions.right);
    CActionSpinnerTransform::_clickFlag = ClickFlagRight;
  } else if (pressed & (1u << ClickMiddle)) {
    _activeImage = _leftPressImage;
    if (!_actions.middle || !gizmo->InitRotateBall(point)) return fail();
    actions->BeginMouseAction(*_actions.middle);
    CActionSpinnerTransform::_clickFlag = ClickFlagMiddle;
    gizmo->m_activeHandle = 3;
  } else {
    return fail();
  }
  gizmo->m_dragKind = CMRSManipulator::DragSpinner;
  _dragging = true;
  _originSet = false;
  // The host reports the moves as offsets from the first move, which only fixes the origin.
  _cycle = HostMouseCycle();
  if (_cycle) _cycle->BeginCycle(point.x(), point.y(), true, true);
  InvalidateRenderingHost();
  return true;
}

void CRenderSpinnerZone::OnDrag(QPoint point, bool /*over*/) {
  if (!_dragging) return;
  QPoint offset = point;
  if (!_cycle) {
    if (!_originSet) {
      _origin = point;
      _originSet = true;
      return;
    }
    offset = point - _origin;
  }
  CScene* scene = CurrentScene();
  const CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  CUserActionManager* actions = CUserActionManager::Get();
  if (!scene || !preferences) return;
  const int mode = preferences->GetMode();
  // The pivot switch of the current character's transform mode, else the selection's own pivot
  // behaviour; then the sticky switches.
  const unsigned char options = static_cast<unsigned char>(preferences->GetTransformFlags() |
                                                           (CSpinnerDialog::_pivotLikeBehavior ? 1u : 0u));
  CMRSManipulator* gizmo = CMRSManipulator::GetOrNot(scene);
  if (GetPressMask() & (1u << ClickMiddle)) {
    const int mrsMode = CSpinnerDialog::GetMRSMode();
    if (gizmo) {
      gizmo->MoveRotateBall(scene, mrsMode, options & 1u, DiscreteOf(*preferences, mrsMode), offset, false);
      gizmo->m_activeHandle = 3;
    }
  } else {
    const bool discrete = mode <= CSpinnerDialog::ModeScaleCompensated && DiscreteOf(*preferences, mode);
    const float value = DragValue(mode, -offset.y(), _moveFactor, discrete, preferences->GetMoveStep(),
                                  preferences->GetRotateStep(), preferences->GetScaleStep());
    actions->ExecuteMouseAction(
        CParamList(6, new CParameterDirect<CScene*>(scene), new CParameterDirect<int>(mode),
                   new CParameterDirect<unsigned>(preferences->GetOrientation(mode)),
                   new CParameterDirect<int>(_axis), new CParameterDirect<float>(value),
                   new CParameterDirect<unsigned char>(options)),
        nullptr);
    if (gizmo) gizmo->m_activeHandle = static_cast<unsigned char>(_axis);
  }
  if (gizmo) ++gizmo->m_dragMoveCount;
  InvalidateRenderingHost();
}

void CRenderSpinnerZone::OnDrop(bool /*over*/) {
  SetCursorMode();
  EndDrag();
}

void CRenderSpinnerZone::OnDestroy() {
  EndDrag();
  CRenderButtonBitmap::OnDestroy();
}

void CRenderSpinnerZone::EndDrag() {
  if (_cycle) {
    _cycle->EndCycle();
    _cycle = nullptr;
  }
  _activeImage = _leftPressImage;
  _rightPressShown = false;
  if (!_dragging) return;
  _dragging = false;
  _originSet = false;
  CUserActionManager* actions = CUserActionManager::GetOrNot();
  if (actions && actions->IsMouseActionOpen()) actions->EndMouseAction();
  if (CMRSManipulator* gizmo = CMRSManipulator::GetOrNot(CurrentScene())) {
    gizmo->m_dragKind = CMRSManipulator::DragNone;
    gizmo->m_activeHandle = CMRSManipulator::NoHandle;
    gizmo->DropRotateBall();
  }
  // Joints whose animations the drag left as they were, once each.
  CActionTransformBase::DisplayMessageAboutAnimationNoRecomputedBecauseTheyHaveJointWithNonUniformScale();
  InvalidateRenderingHost();
}

void CRenderSpinnerZone::OnRefresh() {
  if (!IsVisible()) return;
  CRenderButtonBitmap::OnRefresh();
  CScene* scene = CurrentScene();
  if (CMRSManipulator* gizmo = CMRSManipulator::GetOrNot(scene);
      gizmo && gizmo->GetDragKind() == CMRSManipulator::DragNone) {
    // Only the zone that lit the axis puts it out, so moving from zone to zone hands it over.
    if (IsCursorHover()) {
      if (gizmo->SetHoveredHandle(static_cast<unsigned>(_axis))) InvalidateRenderingHost();
      gizmo->m_spinnerHover = _axis != CMRSManipulator::NoHandle;
      _highlighting = true;
    } else if (_highlighting && gizmo->GetHoveredHandle() == static_cast<unsigned>(_axis)) {
      gizmo->SetHoveredHandle(CMRSManipulator::NoHandle);
      _highlighting = false;
      InvalidateRenderingHost();
    }
  }
  CObject3D* object = LastSelected3D(scene);
  const bool enabled = object && CSpinnerDialog::CanTransformObject(object, scene, _axis, -1) != 0;
  if (enabled == IsDisabled()) EnableWindow(enabled);
}

bool CRenderSpinnerZone::ShouldOverlayActiveImage() {
  return SpinnerRotateBallRuns();
}

bool CRenderSpinnerZone::ShouldShowNormalImageOnly() {
  return false;
}

bool CRenderSpinnerZonePoleVector::ShouldShowNormalImageOnly() {
  return SpinnerRotateBallRuns();
}
