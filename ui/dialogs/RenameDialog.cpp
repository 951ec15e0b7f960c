/*
 * Opens the rename window through a replaceable hook; without one, nothing happens.
 */
#include "ui/dialogs/RenameDialog.h"

CRenameDialogHooks& RenameDialogHooks() {
  static CRenameDialogHooks hooks;
  return hooks;
}

void CRenameDialog::CreateOrUpdateDialog(CCustomControlGL* host) {
  if (auto open = RenameDialogHooks().createOrUpdateDialog) open(host);
}
