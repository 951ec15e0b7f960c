#pragma once

class CDataObject;
class QString;

// Services of the subsystems above the application core (scene objects and animations, the interface
// toolkit, audio, the online services) that the workspace manager calls. Each service is a function
// pointer that the owning subsystem installs (at start-up, tests in their fixtures). Every hook may be
// left null; the workspace then does what the comment of the hook says, which keeps the application
// core usable, and its tests running, without the subsystems above it.
struct CWorkspaceHooks {
  // ---- Scene objects ----
  // Whether a child of a merged scene stays in the merged file (cameras, the blendshape sight).
  // Unset: false.
  bool (*isKeptOutOfMerge)(const CDataObject* object) = nullptr;

  // ---- Interface and application shell ----
  // A modal message box with `text` and an OK button. Unset: a standard Qt warning box.
  void (*showMessage)(const QString& text) = nullptr;
  // Opens the close confirmation of the modified document at `index`, whose buttons call
  // CWorkspaceManager::SaveAndCloseFile or CloseFile. Unset: a standard Qt question asked at once.
  void (*openCloseFileDialog)(unsigned index) = nullptr;
  // Opens the quit confirmation listing the modified documents, whose buttons call
  // CWorkspaceManager::ExitSaveAll, ExitDiscardAll or CancelExit and quit when those allow it.
  // Unset: a standard Qt question asked at once, whose answer Exit returns.
  void (*openExitDialog)() = nullptr;
  // Opens the reload question for the modified open document at `path`; "Reload" calls
  // CWorkspaceManager::LoadFile(path, true). Unset: a standard Qt question asked at once.
  void (*openReloadDialog)(const QString& path) = nullptr;
  // Starts (true) or stops the autosave timer of the GL host. Unset: nothing.
  void (*enableAutosave)(bool enable) = nullptr;
  // Suspends the audio output and waits until it is suspended. Unset: nothing.
  void (*suspendAudio)() = nullptr;
  // Reports the version of a loaded or merged document file to the analytics client. Unset:
  // nothing.
  void (*sendFileVersionInfo)(short year, short package, short minor, short wip) = nullptr;
};

// The installed hooks (a plain global, no lock: installed on the GUI thread before use).
CWorkspaceHooks& WorkspaceHooks();
