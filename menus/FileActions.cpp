/*
 * Runs the scene-file commands by handing each one to the object that does the work. A SelfExec
 * sends the class's static ActionInfo to the action manager with an empty parameter list, and
 * Execute then looks up its target at that moment and forwards to it. No state is kept here
 * between calls, so a command acts on whatever document is current when it executes. When the
 * workspace or the main window is absent, the command ends without effect.
 */
#include "menus/FileActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/services/AppShellHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "menus/LogoButton.h"
#include "objectmodel/FileObject.h"

#include <QWidget>

namespace {

// The registrations below share these two bits, so a change here alters how the action manager
// treats the whole group.
constexpr unsigned kFlags = CUserActionInfoBase::FlagNoServices | CUserActionInfoBase::FlagSynchronous;

// May be null. The Execute methods test it before use, except the reload, which relies on
// CanSelfExec having done so.
CWorkspaceManager* Workspace() {
  return CWorkspaceManager::GetOrNot();
}

// Every command runs its registration without parameters.
template <class A>
void RunSelf() {
  // The template argument alone selects the command, so a SelfExec naming another class would run
  // that other command. The null pointer means that no results are collected.
  CUserActionManager::Get()->ExecuteAction(A::ActionInfo, CParamList(), nullptr);
}

}  // namespace

// New scene: the workspace activates the new document and tells the interface, which must happen on
// the GUI thread, so it runs on the calling thread like the other file commands.
CUserActionInfo<CActionNewFile> CActionNewFile::ActionInfo("CActionNewFile", kFlags);
CUserActionInfo<CActionOpenFile> CActionOpenFile::ActionInfo("CActionOpenFile", kFlags);
CUserActionInfo<CActionCloseFile> CActionCloseFile::ActionInfo("CActionCloseFile", kFlags);
CUserActionInfo<CActionReloadFile> CActionReloadFile::ActionInfo("CActionReloadFile", kFlags);
CUserActionInfo<CActionSaveFile> CActionSaveFile::ActionInfo("CActionSaveFile", kFlags);
CUserActionInfo<CActionSaveFileAs> CActionSaveFileAs::ActionInfo("CActionSaveFileAs", kFlags);
CUserActionInfo<CActionImportFromFile> CActionImportFromFile::ActionInfo("CActionImportFromFile", kFlags);
CUserActionInfo<CActionImportFromDaz> CActionImportFromDaz::ActionInfo("CActionImportFromDaz", kFlags);
CUserActionInfo<CActionQuit> CActionQuit::ActionInfo("CActionQuit", kFlags);
CUserActionInfo<CActionRecentScenes> CActionRecentScenes::ActionInfo("CActionRecentScenes", kFlags);
CUserActionInfo<CActionHelpMenu> CActionHelpMenu::ActionInfo("CActionHelpMenu", kFlags);

void CActionNewFile::SelfExec() {
  RunSelf<CActionNewFile>();
}
void CActionNewFile::Execute(const CParamListBase&, CParamList**) {
  if (CWorkspaceManager* workspace = Workspace()) workspace->NewFile();
}

void CActionOpenFile::SelfExec() {
  RunSelf<CActionOpenFile>();
}
void CActionOpenFile::Execute(const CParamListBase&, CParamList**) {
  if (CWorkspaceManager* workspace = Workspace()) workspace->LoadFile();
}

void CActionCloseFile::SelfExec() {
  RunSelf<CActionCloseFile>();
}
void CActionCloseFile::Execute(const CParamListBase&, CParamList**) {
  if (CWorkspaceManager* workspace = Workspace()) workspace->TryCloseFile(CWorkspaceManager::CurrentDocument);
}

// The tests run left to right, so a missing workspace or document ends as false before anything is
// dereferenced. A modified scene that is still untitled gives false, and so does a loaded scene
// without changes.
bool CActionReloadFile::CanSelfExec() {
  CWorkspaceManager* workspace = Workspace();
  CFileObject* document = workspace ? workspace->GetCurrentDocument() : nullptr;
  return document && !document->IsUntitled() && document->IsModified();
}
void CActionReloadFile::SelfExec() {
  RunSelf<CActionReloadFile>();
}
void CActionReloadFile::Execute(const CParamListBase&, CParamList**) {
  // Execute can be reached through the manager without this question having been asked. A true
  // answer also guarantees that the workspace and its document exist, which the unchecked
  // dereferences below depend on.
  if (!CanSelfExec()) return;
  CWorkspaceManager* workspace = Workspace();
  workspace->LoadFile(workspace->GetCurrentDocument()->GetName().GetName(), false);
}

void CActionSaveFile::SelfExec() {
  RunSelf<CActionSaveFile>();
}
void CActionSaveFile::Execute(const CParamListBase&, CParamList**) {
  CWorkspaceManager* workspace = Workspace();
  CFileObject* document = workspace ? workspace->GetCurrentDocument() : nullptr;
  // Unlike the neighbouring commands, this one needs the document itself, because the choice
  // between the two calls depends on whether it is untitled.
  if (!document) return;
  const auto current = CWorkspaceManager::CurrentDocument;
  if (document->IsUntitled())
    workspace->SaveFileAs(current);
  else
    workspace->SaveFile(current);
}

void CActionSaveFileAs::SelfExec() {
  RunSelf<CActionSaveFileAs>();
}
void CActionSaveFileAs::Execute(const CParamListBase&, CParamList**) {
  if (CWorkspaceManager* workspace = Workspace()) workspace->SaveFileAs(CWorkspaceManager::CurrentDocument);
}

void CActionImportFromFile::SelfExec() {
  RunSelf<CActionImportFromFile>();
}
void CActionImportFromFile::Execute(const CParamListBase&, CParamList**) {
  if (CWorkspaceManager* workspace = Workspace()) workspace->ImportFiles();
}

void CActionImportFromDaz::SelfExec() {
  RunSelf<CActionImportFromDaz>();
}
void CActionImportFromDaz::Execute(const CParamListBase&, CParamList**) {
  if (CWorkspaceManager* workspace = Workspace()) workspace->ImportFilesFromDaz();
}

void CActionQuit::SelfExec() {
  RunSelf<CActionQuit>();
}
void CActionQuit::Execute(const CParamListBase&, CParamList**) {
  // Without the application's main window (tool programs) there is nothing to close.
  auto mainWindow = AppShellHooks().mainWindow;
  // Both the hook and the window it returns may be null, hence two tests. QWidget::close only
  // asks: the window may refuse the close event, and the program then goes on.
  if (QWidget* window = mainWindow ? mainWindow() : nullptr) window->close();
}

// Tests only that the list holds paths, not that the files still exist. The logo button drops dead
// paths later, in SubMenuHasEntries, so true here does not promise a sub-menu with rows.
bool CActionRecentScenes::CanSelfExec() {
  CPreferences* preferences = CPreferences::GetOrNot();
  CMainPreferences* main = preferences ? preferences->GetPreferences() : nullptr;
  return main && !main->GetRecentFiles().empty();
}
void CActionRecentScenes::SelfExec() {
  RunSelf<CActionRecentScenes>();
}
void CActionRecentScenes::Execute(const CParamListBase&, CParamList**) {
  // Does nothing when there is no logo button or while the heads-up interface is hidden.
  CLogoButton::PopSubMenuWithNoClick(CLogoButton::SubMenuRecent);
}

void CActionHelpMenu::SelfExec() {
  RunSelf<CActionHelpMenu>();
}
void CActionHelpMenu::Execute(const CParamListBase&, CParamList**) {
  CLogoButton::PopSubMenuWithNoClick(CLogoButton::SubMenuHelp);
}
