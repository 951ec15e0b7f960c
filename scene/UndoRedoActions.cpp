/*
 * Runs undo and redo on the document that owns a given scene. `SelfExec` wraps the dialog
 * manager's current scene as the single parameter and hands it to the action manager, while
 * `Execute` turns that parameter back into a document and asks the undo manager to act.
 * `CanSelfExec` tests the workspace's current document instead, so the two paths find their
 * document by different routes.
 */
#include "scene/UndoRedoActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

CUserActionInfo<CActionUndo> CActionUndo::ActionInfo(
    "CActionUndo", CUserActionInfoBase::FlagNoServices | CUserActionInfoBase::FlagKeepLogLine);
CUserActionInfo<CActionRedo> CActionRedo::ActionInfo(
    "CActionRedo", CUserActionInfoBase::FlagNoServices | CUserActionInfoBase::FlagKeepLogLine);

namespace {

CFileObject* CurrentDocument() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? workspace->GetCurrentDocument() : nullptr;
}

// The document root of the scene the command names, or null.
CDataObject* DocumentOf(const CParamListBase& params) {
  // Starts null so that a read that stores nothing ends as a null document, which `Execute`
  // ignores.
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  return scene ? scene->GetFileRoot() : nullptr;
}

// Runs `info` with the dialog manager's current scene (null when there is none).
void RunOnCurrentScene(const CUserActionInfoBase& info) {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  CDataObject* current = dialogs ? dialogs->GetCurrentScene() : nullptr;
  // The current scene arrives as a plain data object, so its class is checked before the cast;
  // another kind is passed on as a null scene.
  CScene* scene = current && current->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(current) : nullptr;
  CUserActionManager::Get()->ExecuteAction(info, CParamList(1, new CParameterDirect<CScene*>(scene)), nullptr);
}

}  // namespace

void CActionUndo::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* document = DocumentOf(params);
  CUndoRedoManager* undo = CUndoRedoManager::Get();
  // Tested again here because `CanSelfExec` looked at the workspace's document, which need not be
  // this scene's root.
  if (document && undo->CanUndo(document)) undo->Undo(document);
}

bool CActionUndo::CanSelfExec() {
  CFileObject* document = CurrentDocument();
  return document && CUndoRedoManager::Get()->CanUndo(document);
}

void CActionUndo::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}

void CActionRedo::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* document = DocumentOf(params);
  CUndoRedoManager* undo = CUndoRedoManager::Get();
  if (document && undo->CanRedo(document)) undo->Redo(document);
}

bool CActionRedo::CanSelfExec() {
  CFileObject* document = CurrentDocument();
  return document && CUndoRedoManager::Get()->CanRedo(document);
}

void CActionRedo::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}
