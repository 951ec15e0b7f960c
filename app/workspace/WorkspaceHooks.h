#pragma once

class CAtom;
class CDataObject;
class CFileObject;
class CParameter;
class QString;

// Services of the subsystems above the application core (scene objects and animations, the interface
// toolkit, audio, the online services) that the workspace manager and the action manager call. Each
// service is a function pointer that the owning subsystem installs (at start-up, tests in their
// fixtures). Every hook may be left null; the workspace then does what the comment of the hook says, which
// keeps the application core usable, and its tests running, without the subsystems above it.
struct CWorkspaceHooks {
  // ---- Scene objects ----
  // Whether `object` is a scene, the root object of a document the workspace opens. Unset: false
  // (no document holds a scene).
  bool (*isScene)(const CDataObject* object) = nullptr;
  // Builds the content of the new document `document` (a scene with its view layouts and a
  // character, which becomes the scene's current character) and returns that character. Unset:
  // nothing is built, null.
  CDataObject* (*createDocumentScene)(CFileObject* document) = nullptr;
  // Builds the view layouts of the freshly loaded scene `scene`. Unset: nothing.
  void (*buildViewLayouts)(CDataObject* scene) = nullptr;
  // Settles the freshly loaded scene `scene` (its current character chosen when it has none, the
  // material and texture copies nothing references erased) and returns what is selected first: the
  // current character's first controller, else the current character, else null. Unset: null.
  CDataObject* (*settleLoadedScene)(CDataObject* scene) = nullptr;
  // The current character of the scene `scene`, or null. Unset: null.
  CDataObject* (*currentCharacter)(const CDataObject* scene) = nullptr;
  // Makes `character` (may be null) the current character of the scene `scene`. Unset: nothing.
  void (*setCurrentCharacter)(CDataObject* scene, CDataObject* character) = nullptr;
  // A new command parameter passing the scene `scene` as a scene, or null when `scene` is not one.
  // Unset: null (the scene commands are not run).
  CParameter* (*newSceneParameter)(CDataObject* scene) = nullptr;
  // The folder under the scene `scene` that its characters' materials (`textures` false) or
  // textures share, or null when there is none yet or `scene` is not a scene; `name` receives the
  // name of such a folder either way. Unset: null, `name` unchanged, and a merge moves such
  // folders like any other child.
  CDataObject* (*sharedFolder)(CDataObject* scene, bool textures, CAtom& name) = nullptr;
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
