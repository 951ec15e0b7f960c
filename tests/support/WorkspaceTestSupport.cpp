#include "tests/support/WorkspaceTestSupport.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/UndoRedoManager.h"

namespace pomtest {

void ReleaseWorkspace() {
  CWorkspaceManager::Release();
  CUserActionManager::Release();
  CUndoRedoManager::Release();
  CLogProgressManager::Release();
  CPreferences::Release();
  CNotifyDispatcher::Release();
}

}  // namespace pomtest
