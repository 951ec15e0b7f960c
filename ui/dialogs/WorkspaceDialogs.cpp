// The workspace's unsaved-work questions (closing, quitting, reloading) open as the interface's own dialogs
// on the root of the main interface. Without that root (programs without the interface) nothing opens, and
// the documents stay open and modified.
#include "app/workspace/WorkspaceHooks.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/CloseFileDialog.h"
#include "ui/dialogs/ExitDialog.h"
#include "ui/dialogs/ReloadFileDialog.h"

namespace {

void OpenExitDialog() {
  if (CRenderControl* root = CHostServices::GetMainRoot()) new CExitDialog(root);
}

void OpenCloseFileDialog(unsigned index) {
  if (CRenderControl* root = CHostServices::GetMainRoot()) new CCloseFileDialog(root, index);
}

void OpenReloadDialog(const QString& path) {
  if (CRenderControl* root = CHostServices::GetMainRoot()) new CReloadFileDialog(root, path);
}

const bool s_installed = [] {
  WorkspaceHooks().openExitDialog = &OpenExitDialog;
  WorkspaceHooks().openCloseFileDialog = &OpenCloseFileDialog;
  WorkspaceHooks().openReloadDialog = &OpenReloadDialog;
  return true;
}();

}  // namespace
