#pragma once
// The multi-rename dialog belongs to the rig editing windows; the toolkit's trees only ask for it.
// Until those windows install the slot, the request does nothing.

class CCustomControlGL;

struct CRenameDialogHooks {
  // Opens the multi-rename dialog on `host` (centred, focused) or brings the open one up, then
  // sizes it. Unset: nothing.
  void (*createOrUpdateDialog)(CCustomControlGL* host) = nullptr;
};

// The installed slot (a plain global, no lock: installed on the GUI thread before use).
CRenameDialogHooks& RenameDialogHooks();

class CRenameDialog {
 public:
  // `host` may be null (no host yet); the installed slot decides what that means.
  static void CreateOrUpdateDialog(CCustomControlGL* host);
};
