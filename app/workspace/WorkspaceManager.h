#pragma once

#include "objectmodel/RefOwner.h"

#include <QString>
#include <QWidget>

class CAtom;
class CDataObject;
class CFileObject;
template <class T>
class CReference;

// The single owner of the open documents. A document is a document root (CFileObject) whose child
// is the scene. The workspace keeps the documents in opening order (also the tab order) and the
// current document, on which every command works; it creates untitled documents, opens, reloads,
// saves, closes them, answers the exit request, writes the autosave copies, and runs the import
// and export commands with their file dialogs and remembered folders.
//
// Every operation that writes a document returns whether the file was written: a document is only
// renamed, closed, entered in the recent files or marked saved after a successful write, and a
// failed write is shown to the user.
//
// The hidden widget base parents the file dialogs. What lies above the application core (the
// scene, the interface dialogs, the GL host's autosave timer, audio, analytics) is reached through
// WorkspaceHooks(). A singleton, created on first use, released at exit; GUI thread only.
class CWorkspaceManager : public QWidget, public CRefOwner {
 public:
  // The document index that stands for the current document.
  static constexpr unsigned CurrentDocument = ~0u;

  static CWorkspaceManager* Get();
  static CWorkspaceManager* GetOrNot() { return _Instance; }
  // Destroys the instance and every document still open.
  static void Release();

  // ---- Documents ----
  // The first scene child of the current document, or null (no current document, or no scene).
  // Scene-aware callers name the scene class: GetCurrentScene<CScene>().
  template <class S = CDataObject>
  S* GetCurrentScene() const {
    return static_cast<S*>(GetCurrentSceneObject());
  }
  CDataObject* GetCurrentSceneObject() const;
  // The first scene child of `document`, or null.
  static CDataObject* GetSceneOf(const CDataObject* document);
  CFileObject* GetCurrentDocument() const;
  // The reference that holds the current document. Every switch of the current document re-targets
  // it, so a CRefProxy on it hears each switch (OnProxyTargetChanged); it lives as long as the
  // workspace.
  CReference<CFileObject>& GetCurrentDocumentReference();
  size_t GetDocumentCount() const;
  // The open document at `index` (CurrentDocument: the current one), or null past the end.
  CFileObject* GetDocument(unsigned index) const;
  // Position of `document` among the open documents, or -1.
  int IndexOf(const CFileObject* document) const;
  // The number the next untitled document takes ("New_%1"); never reset.
  static unsigned GetUntitledIndex() { return _untitledIndex; }

  // A new untitled document appended to the open documents; not made current.
  CFileObject* CreateNewFile();
  // CreateNewFile, then makes the new document current.
  void NewFile();
  // The open dialog, then LoadFile(path, false). Cancel does nothing.
  void LoadFile();
  // The open dialog on the sample scenes, then LoadFile(path, false).
  void LoadTemplateFile();
  // Opens the document file at `path`, or activates it when a document of that name is open
  // (asking whether to reload a modified one). With `reload`, replaces the current document by the
  // file's content when the current document is modified. Returns the document opened or
  // activated; null when nothing was opened (unreadable file, damaged file, file without scene),
  // in which case the open documents are unchanged.
  CFileObject* LoadFile(const QString& path, bool reload);
  // Writes the document under its name; posts the success line or shows the failure. Returns
  // whether the file was written; only then is the document marked saved. An untitled document
  // goes through SaveFileAs.
  bool SaveFile(unsigned index);
  bool SaveFile(CFileObject* document);
  // The save dialog (".pom" appended unless the chosen name has it, in any case), then the write.
  // Only a successful write renames the document, clears its untitled state and enters it in the
  // recent files. Returns true when written; false when cancelled or when the write failed (shown).
  bool SaveFileAs(unsigned index);
  bool SaveFileAs(CFileObject* document);
  // Closes the document, asking first through the close confirmation when it is modified.
  void TryCloseFile(unsigned index);
  // Closes without asking. The only open document, untitled and unmodified, is kept. Closing the
  // last document leaves a new untitled one; closing the current one makes its left neighbour (or
  // the new first) current.
  void CloseFile(unsigned index);
  // The "Save" answer of the close confirmation: Save As for an untitled document, Save otherwise,
  // then the close, only when the write succeeded. Returns whether the document was closed.
  bool SaveAndCloseFile(unsigned index);
  void ActivateFile(CFileObject* document);
  bool ContainsModifiedUnsavedFiles() const;
  // The indices of the modified documents, in list order.
  std::vector<unsigned> GetModifiedDocuments() const;

  // ---- Exit ----
  // The main window's close request: suspends audio, stops autosave; true when nothing is modified.
  // Otherwise opens the quit confirmation and returns false, unless the confirmation is the
  // standard Qt question (no hook), whose answer is then returned: true after Save All succeeded
  // or Discard All.
  bool Exit();
  // "Save All": writes every modified document, from the last to the first, untitled ones through
  // Save As. Stops at the first cancelled dialog or failed write, restarts autosave and returns
  // false: the exit is cancelled. True when all were written: the application may quit.
  bool ExitSaveAll();
  // "Discard All": closes every modified document without saving, from the last to the first.
  void ExitDiscardAll();
  // "Cancel": restarts the autosave timer.
  void CancelExit();

  // ---- Files from the desktop, the command line and drops ----
  // A suffix "pom" (in any case: a dropped "Scene.POM" is a document too) loads the document; any
  // other imports the file as a model with the frame-rate check.
  void ChoseLoadOrImport(const QString& path, const QString& suffix);

  // Destroys every open document; the list and the current document are emptied.
  void OnDestroy();

  // ---- Autosave ----
  // One pass: a copy of every open document in "Autosave/" of the documents folder (or of the
  // public documents folder), in two rotating slots per document; nothing when "AutoSaveTime" is
  // 0. Documents keep their modified state, name and undo history.
  void AutoSave(bool usePublicDocuments);
  // The failure step of a pass: in the documents folder a complete pass in the public documents
  // folder; there, `message` as a warning line.
  void TryPublicDocumentsIfNotAlreadyTried_Or_LogWarningMessage(bool usePublicDocuments,
                                                                const QString& message);
  // The slot base name of each open document, in list order, all different.
  std::vector<QString> GetAutoSaveBaseNames() const;

  // ---- Import ----
  // The model import dialog: a scene document (".pom" in any case) is merged, any other file is
  // imported as a model.
  void ImportFiles();
  // Posts the reading line, then runs the FBX frame-rate check (or the FBX import with the scene's
  // frame rate) on the current scene. `postProcess`: 0 none, 1 the DAZ fix-ups.
  void ImportFiles(const QString& path, bool checkFrameRate, int postProcess);
  // Imports the first FBX file of the first subfolder of the DAZ exchange folder that holds one.
  void ImportFilesFromDaz();
  // Merges the scene of the document file at `path` into the current scene (run by the action
  // "ImportPOM"). A file of another version than the running one is refused with an error line.
  void ImportPomFile(const QString& path);
  // The folder step of the merge: a folder `object` named `name` gives its children to `folder`
  // (created under `scene` when null). False when `object` is not such a folder.
  bool UpdateDummy(CDataObject* object, CDataObject* folder, const CAtom& name, CDataObject* scene);
  void ImportPOANFile();
  void ImportPOANFile(const QString& path);
  void ImportBlendshapeSetUpFile();
  // Only asks: the chosen audio file, or the empty text when cancelled.
  QString ImportAudioFile();

  // ---- Export ----
  // The FBX export dialog with the document's name suggested; false when cancelled.
  bool ExportFBXFile(unsigned long scope);
  void ExportFBXFile(const QString& path, unsigned long scope);
  void ExportPOANFile();
  void ExportPOANFile(const QString& path);
  void ExportBlendshapeSetUpFile();

  // The folder shared by the file dialogs, ending with "/".
  const QString& GetLastFolder() const;

 private:
  CWorkspaceManager();
  ~CWorkspaceManager() override;

  struct Impl;
  Impl* _impl;
  static unsigned _untitledIndex;
  static CWorkspaceManager* _Instance;
};
