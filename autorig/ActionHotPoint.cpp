/*
 * Runs the drag that makes and places one hot point. Activation turns joint display on in the
 * layout's cameras, takes the mouse capture and arms the drag; moves and the release then hand the
 * cursor to PlaceElement inside one mouse action. Release and lost capture both finish through
 * EndDrag, so the mouse action is closed and the capture given back on either path. Execute needs
 * an open auto-rigger and a current scene, and takes the name and size from static members that
 * must be set beforehand.
 */
#include "autorig/ActionHotPoint.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "autorig/AutoRiggerDialog.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/HotPoint.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"

#include <vector>

CInteractiveUserActionInfo<CActionHotPoint> CActionHotPoint::ActionInfo("CActionHotPoint", 0x10);

QString CActionHotPoint::_currentHotPointName;
float CActionHotPoint::_hotpointSize = 1.f;

namespace {

// The rendering view's host wins over the main one; null when neither exists, so callers test the
// result.
CControlHost* ViewsHost() {
  CCustomControlGL* host = RenderingGLHost() ? RenderingGLHost() : MainGLHost();
  return host ? host->GetControlHost() : nullptr;
}

}  // namespace

void CActionHotPoint::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = nullptr;
  Vec4f position(0.f, 0.f, 0.f, 1.f);
  params.ReadParams(2, new CReadParameterDirect<CCharacter*>(&character),
                    new CReadParameterDirect<Vec4f>(&position));
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  CScene* scene = CurrentScene();
  // Tested before the hot point is created, so a refused run leaves no object behind.
  if (!state || !scene) {
    CLogProgressManager::Get()->PostLogMessage(QStringLiteral("HotPoint: the auto-rigger is not open"),
                                               CLogProgressManager::LogWarning, false);
    return;
  }
  CHotPoint* hotPoint = CHotPoint::Create_();
  SetMemberValue(hotPoint, CHotPoint::__HotPointSize, _hotpointSize);
  SetMemberValue(hotPoint, CDataObject::__Name, CAtom(_currentHotPointName));
  // Column 3 holds the translation; w is forced to 1 whatever the parameter carried.
  Mat4f local(1.f);
  local[3] = Vec4f(position.x, position.y, position.z, 1.f);
  SetMemberValue(hotPoint, CObject3D::__LTM, local);
  hotPoint->SetParent(scene);
  {
    // Appending matters: the auto-rigger reads a hot point's role from its position in this array,
    // such as 2 for the ankle.
    CRefArrayAccessor<CHotPoint> accessor(state, CAutoRiggerDialogManager::__HotPointArray);
    accessor.Insert(static_cast<uint32_t>(accessor.Array().GetCount()), hotPoint);
  }
  CPomeliaView::SetCurrentlyManipulatedObject(hotPoint);
}

void CActionHotPoint::BeginDragStep() {
  // The tool is the manager's active tool only once its activation has returned: the drag's
  // mouse action begins with the first move.
  if (_mouseActionBegun) return;
  _mouseActionBegun = true;
  CUserActionManager::Get()->BeginMouseAction(ActionInfo);
}

bool CActionHotPoint::OnMouseMove(unsigned, QPoint point) {
  if (!_dragging) return false;
  BeginDragStep();
  PlaceElement(point, false, false);
  return true;
}

bool CActionHotPoint::OnLButtonUp(unsigned, QPoint point) {
  if (!_dragging) return false;
  // A release without any earlier move still needs the mouse action opened before the placement.
  BeginDragStep();
  PlaceElement(point, true, false);
  EndDrag();
  // Ending the tool destroys it: nothing of this object is touched afterwards.
  CUserActionManager::Get()->EndInteractiveAction();
  CPomeliaView::SetCurrentlyManipulatedObject(nullptr);
  if (CDialogManager* manager = CDialogManager::GetOrNot()) {
    if (auto* dialog = static_cast<CAutoRiggerDialog*>(manager->FindDialog(&CAutoRiggerDialog::DialogReg)))
      dialog->UpdateWithManagerValues();
  }
  return true;
}

void CActionHotPoint::OnLoseCapture() {
  if (_dragging) EndDrag();
}

void CActionHotPoint::EndDrag() {
  // Cleared before the capture is released below, so an OnLoseCapture call arriving from there
  // finds no drag and does not end it twice.
  _dragging = false;
  if (_mouseActionBegun) CUserActionManager::Get()->EndMouseAction();
  _mouseActionBegun = false;
  CControlHost* host = ViewsHost();
  // Another tool may already hold the capture when this runs from OnLoseCapture; only this tool's
  // own capture is released.
  if (host && host->GetCaptureAction() == this) host->SetCaptureAction(nullptr);
}

void CActionHotPoint::OnActivateAction() {
  if (CScene* scene = CurrentScene()) {
    if (std::vector<CPomeliaView>* views = scene->GetLayoutViews(scene->GetLayoutIndex())) {
      for (CPomeliaView& view : *views) {
        CCameraBase* camera = view.m_camera;
        // Cameras already showing joints are skipped, so they get no needless member change.
        if (!camera || camera->HasRenderFlag(CCameraBase::RenderJoints)) continue;
        SetMemberValue(camera, CCameraBase::__RenderFlags,
                       camera->GetRenderFlags() | CCameraBase::RenderJoints);
      }
    }
  }
  if (CControlHost* host = ViewsHost()) host->SetCaptureAction(this);
  _dragging = true;
}
