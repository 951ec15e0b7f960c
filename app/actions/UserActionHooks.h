#pragma once

class CDataObject;
class CFileObject;
class QCursor;
class QString;

// Services of higher subsystems (application object, GL host, scene, analytics) that the action
// manager calls around every command. Each service
// is a function pointer that the owning subsystem installs at start-up, on the GUI thread, before
// the first command runs. Every hook may be left null; the manager then does what a run without
// that subsystem needs (documented per hook), which is also what the tests rely on.
struct CUserActionHooks {
  // Pauses or resumes the application's idle processing (PomeliaApp::setIdlePaused). While it is
  // paused the application's event filter does not run AfterMessage. Unset: nothing.
  void (*setIdlePaused)(bool paused) = nullptr;
  // Requests a repaint of the main GL widget (CCustomControlGL::GetMainFrame()->Invalidate()).
  // Unset: nothing.
  void (*invalidateMainFrame)() = nullptr;
  // Hands the manager's cursor request (owner number 4) to the GL host: RefreshCursorOwner(flags,
  // request of `kind` carrying `cursor`); kind 0 withdraws the request, kind 6 asks for the active
  // tool's cursor. Flags: 1 refresh all, 2 replace this owner's request, 4 re-select the cursor.
  // Unset: nothing.
  void (*refreshCursorOwner)(int flags, int kind, const QCursor& cursor) = nullptr;
  // Reports the registered name of a command started without parameters (button, shortcut) to the
  // analytics client. Unset: nothing.
  void (*sendActionInformation)(const QString& name) = nullptr;
  // Asks the user whether a replayed log line of a command that writes files (`line`, as logged)
  // may run; true runs it. Unset: every such line is refused.
  bool (*confirmFileWritingReplay)(const QString& line) = nullptr;

  // The rest of the end-of-action step once the current character is settled (may be null): the
  // poses' controller indices, the current animation stack, the stack and track key selections.
  // Unset: nothing.
  void (*endActionForCharacter)(CFileObject* document, CDataObject* character) = nullptr;
};

// The installed hooks (a plain global, no lock: installed once at start-up on the GUI thread).
CUserActionHooks& UserActionHooks();
