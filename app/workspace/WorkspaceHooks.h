#pragma once

class CAtom;
class CDataObject;
class CFileObject;
class CParameter;
class QString;
class QStringList;
class QWidget;

// Services of the scene, the interface and the online services that the workspace manager calls.
// Each service is a function pointer that the owning subsystem installs (the scene subsystem during
// static initialisation, the interface and the application shell at start-up, tests in their
// fixtures). Every hook may be left null; the workspace then does what the comment of the hook
// says, which keeps the program usable without the interface toolkit.
struct CWorkspaceHooks {
  // ---- Scene subsystem ----
  // Builds the content of a new document under `document`: a scene (given the document as parent,
  // its view layouts built) holding a character named by text 843 that becomes the scene's current
  // character. Returns that character, which the workspace selects. Unset: the document stays
  // without scene.
  CDataObject* (*createScene)(CFileObject* document) = nullptr;
  // Whether `object` is a scene. Unset: nothing is, so no file holds a scene and none is opened.
  bool (*isScene)(const CDataObject* object) = nullptr;
  // Builds the view layouts of a freshly loaded scene. Unset: nothing.
  void (*createLayouts)(CDataObject* scene) = nullptr;
  // The steps that settle a loaded scene: without current character, its first character child
  // becomes current; the material and texture copies that nothing references are erased. Returns
  // the current character's first controller, which the workspace selects, or null. Unset: null.
  CDataObject* (*settleLoadedScene)(CDataObject* scene) = nullptr;
  // Whether a child of a merged scene stays in the merged file (cameras, the blendshape sight).
  // Unset: false.
  bool (*isKeptOutOfMerge)(const CDataObject* object) = nullptr;
  // The scene's folder of shared materials (`textures` false) or textures, or null; and the name
  // of that folder. Unset: no folder, the empty name (folders of a merged file are then moved as
  // they are).
  CDataObject* (*getSceneFolder)(CDataObject* scene, bool textures) = nullptr;
  CAtom (*sceneFolderName)(bool textures) = nullptr;
  // A new parameter holding `scene` as the scene argument of the import and export actions (their
  // parameter type is the scene class, which this layer does not know). Unset: those commands run
  // nothing.
  CParameter* (*makeSceneParameter)(CDataObject* scene) = nullptr;
  // Appends the names of the selected animations of `scene`, in selection order. Unset: none.
  void (*getSelectedAnimationNames)(CDataObject* scene, QStringList& names) = nullptr;

  // ---- Interface and application shell ----
  // The file dialog: `save` chooses a save dialog, else an open dialog, with `parent`, `caption`,
  // the start path (a folder ending with "/", or a folder followed by a suggested file name) and
  // the filter. Returns true with the chosen path in `chosen`, false when cancelled. Unset: the
  // platform's standard dialog (QFileDialog).
  bool (*getFileName)(QWidget* parent, bool save, const QString& caption, const QString& startPath,
                      const QString& filter, QString& chosen) = nullptr;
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
