/*
 * Starts and ends the camera move through the user action manager. BeginAction finds the focused
 * camera of the current scene and opens the interactive action, then the mouse action; EndAction
 * closes them in reverse order.
 */
#include "views/ActionCameraMove.h"

#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/host/GLHostAccess.h"
#include "scene/CameraBase.h"

CInteractiveUserActionInfo<CActionCameraMove> CActionCameraMove::ActionInfo(
    "CActionCameraMove", CUserActionInfoBase::FlagInteractive);

QPoint CActionCameraMove::_sStartPoint;

namespace {

// A missing workspace, scene or camera gives null, which BeginAction takes as nothing to do.
CCameraBase* FocusedCamera() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CScene* scene = workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
  return scene ? scene->GetFocusedCam() : nullptr;
}

// Compares addresses, since each tool class has one static registration.
bool CameraMoveIsActive(const CUserActionManager* manager) {
  const CInteractiveUserAction* tool = manager->GetActiveTool();
  return tool && &tool->GetActionInfo() == &CActionCameraMove::ActionInfo;
}

}  // namespace

void CActionCameraMove::Execute(const CParamListBase&, CParamList**) {}

void CActionCameraMove::BeginAction() {
  const CCameraBase* camera = FocusedCamera();
  if (!camera || !camera->RecordsCameraMoves()) return;
  CUserActionManager* manager = CUserActionManager::Get();
  // A camera move that was never ended would otherwise be set aside as the tool to give back.
  if (CameraMoveIsActive(manager)) EndAction();
  manager->BeginInteractiveAction(ActionInfo);
  manager->BeginMouseAction(ActionInfo);
  GLHostCursorPos(RenderingGLHost(), &_sStartPoint);
}

void CActionCameraMove::EndAction() {
  CUserActionManager* manager = CUserActionManager::GetOrNot();
  // Another active tool is left alone, so a call without a matching BeginAction does no harm to
  // it.
  if (!manager || !CameraMoveIsActive(manager)) return;
  manager->EndMouseAction();
  manager->EndInteractiveAction();
}
