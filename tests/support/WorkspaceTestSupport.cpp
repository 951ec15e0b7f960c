/*
 * Prepares and tears down the workspace singletons around a test: documents are made and activated
 * through the workspace manager, and the release drops that manager before the others.
 */
#include "tests/support/WorkspaceTestSupport.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/UndoRedoManager.h"

namespace pomtest {

CFileObject* NewEmptyDocument() {
  CFileObject* document = CWorkspaceManager::Get()->CreateNewFile();
  // Undo is suspended only while the children are destroyed. The loop asks for the last child
  // afresh each time, since the previous one is gone.
  document->SetUndoSuspended(true);
  while (CDataObject* child = document->GetLastChild()) child->Destroy();
  document->SetUndoSuspended(false);
  return document;
}

void MakeCurrent(CFileObject* document) {
  CWorkspaceManager::Get()->ActivateFile(document);
}

void ReleaseWorkspace() {
  CWorkspaceManager::Release();
  CUserActionManager::Release();
  CUndoRedoManager::Release();
  CLogProgressManager::Release();
  CPreferences::Release();
  CNotifyDispatcher::Release();
}

}  // namespace pomtest
