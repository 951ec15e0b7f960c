#include "ui/dialogs/RenameDialog.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CRenameDialogHooks, RenameDialogHooks);

void CRenameDialog::CreateOrUpdateDialog(CCustomControlGL* host) {
  if (auto open = RenameDialogHooks().createOrUpdateDialog) open(host);
}
