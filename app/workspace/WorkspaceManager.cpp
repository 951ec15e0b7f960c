/*
 * Keeps the list of open documents and the current one, and carries the user's file commands
 * between dialogs, documents and disk. Commands without a path ask for a file, remember its folder
 * and pass the path on to the loading, saving, import or export step. Loading and format
 * conversion run as registered actions, while knowledge about scenes comes through
 * WorkspaceHooks(), whose unset entries are tested before use. A document leaves the list before
 * it is destroyed, and positions in the list serve as the indices that callers pass in.
 */
#include "app/workspace/WorkspaceManager.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListText.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "app/workspace/ActionImportPOM.h"
#include "app/workspace/ActionLoadFile.h"
#include "app/workspace/WorkspaceHooks.h"
#include "app/workspace/WorkspacePaths.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/SingletonDestruction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

POM_SINGLETON_DESTRUCTOR(CWorkspaceManager);

namespace {

using namespace workspacepaths;

// Interface texts of the workspace.
constexpr unsigned TextDiscard = 164;
constexpr unsigned TextSave = 165;
constexpr unsigned TextCancel = 231;
constexpr unsigned TextDiscardAll = 233;
constexpr unsigned TextSaveAll = 235;
constexpr unsigned TextFileModified = 166;
constexpr unsigned TextReload = 450;
constexpr unsigned TextAboutToReload = 451;
constexpr unsigned TextOpenScene = 879;
constexpr unsigned TextSaveSceneAs = 923;
constexpr unsigned TextExportFBX = 860;
constexpr unsigned TextImport = 876;
constexpr unsigned TextExportPOAN = 62;
constexpr unsigned TextImportPOAN = 63;
constexpr unsigned TextImportAudio = 69;
constexpr unsigned TextExportSetUp = 250;
constexpr unsigned TextImportSetUp = 251;
constexpr unsigned TextDazNotFound = 962;
constexpr unsigned TextDazNoFBX = 963;
constexpr unsigned TextReadingFile = 972;
constexpr unsigned TextAutosaveFolderFailed = 1013;
constexpr unsigned TextAutosaveFailed = 1014;
constexpr unsigned TextAutosaveSaved = 1015;
constexpr unsigned TextSaveFailed = 1024;
constexpr unsigned TextSaved = 1026;
constexpr unsigned TextNewFile = 1494;

const char PomFilter[] = "pomelia Files (*.pom)";
const char VersionRefused[] =
    "We do not allow importing files with a version number not equal to current version number. To "
    "workaround this, load this pom, save it with this pomelia current version, then you'll be able to "
    "import it";

QString Text(unsigned id) {
  return CLocalString(id);
}

void PostLog(const QString& text, CLogProgressManager::ELogMode mode) {
  CLogProgressManager::Get()->PostLogMessage(text, mode, false);
}

// The callers accept null: a preferred path then reads as empty, a write to it is dropped and
// autosave does not run.
CGeneralPreferences* General() {
  return CPreferences::Get()->GetPrefNode<CGeneralPreferences>();
}

// The member pointer picks one folder out of CPreferredPaths, for example
// &CPreferredPaths::loadPath, so one reader serves all of them.
QString PreferredPath(QString CPreferredPaths::*field) {
  CGeneralPreferences* general = General();
  return general ? general->GetPreferredPaths().*field : QString();
}

void SetPreferredPath(QString CPreferredPaths::*field, const QString& folder) {
  CGeneralPreferences* general = General();
  if (!general || general->GetPreferredPaths().*field == folder) return;
  // The folders are one preference member, so the whole struct is copied, changed in one field and
  // written back through its descriptor. Assigning only the field would bypass SetMemberValue.
  CPreferredPaths paths = general->GetPreferredPaths();
  paths.*field = folder;
  SetMemberValue(general, CGeneralPreferences::__PreferredPaths, paths);
}

// The scene's remembered folders ("SavePath", "FBXPath", "POANPath") are reached through the
// scene's class layout, as every generic editor of members does; this layer does not know the
// scene class. A scene without the member reads as empty and ignores writes.
CMemberAtomBase* SceneTextMember(const CDataObject* scene, const char* member) {
  if (!scene) return nullptr;
  CMemberAtomBase* descriptor = scene->GetMemberData(CAtom(QLatin1String(member)));
  // This type check is what permits the casts to QString in SceneText and SetSceneText. A member
  // of that name with another type counts as missing.
  if (!descriptor || descriptor->GetValueTypeAtom() != CTypeAtom<QString>::GetAtom()) return nullptr;
  return descriptor;
}

QString SceneText(const CDataObject* scene, const char* member) {
  CMemberAtomBase* descriptor = SceneTextMember(scene, member);
  return descriptor
             ? *static_cast<const QString*>(descriptor->GetPtr(static_cast<const CDataObjectBase*>(scene)))
             : QString();
}

void SetSceneText(CDataObject* scene, const char* member, const QString& value) {
  CMemberAtomBase* descriptor = SceneTextMember(scene, member);
  // An unchanged value returns before an accessor is made, so remembering the same folder again
  // does not touch the scene. A null scene ends here too, because it has no descriptor.
  if (!descriptor || SceneText(scene, member) == value) return;
  CAccessorBase accessor(scene, *descriptor);
  *static_cast<QString*>(accessor.GetValuePtr()) = value;
}

bool IsExistingFolder(const QString& path) {
  return !path.isEmpty() && QFileInfo(path).isDir();
}

QString PublicDocuments() {
  QString folder;
  apptools::GetPublicDocumentsDirectory(folder);
  return folder;
}

QString DocumentsFolder() {
  QString folder;
  apptools::GetDocumentsDirectory(folder);
  return folder;
}

// The start folder of a dialog: the scene member (when given), else the preference, else the
// public documents folder; each skipped when empty or not an existing folder.
QString StartFolder(const CDataObject* scene, const char* sceneMember, QString CPreferredPaths::*field) {
  if (sceneMember) {
    const QString folder = SceneText(scene, sceneMember);
    if (IsExistingFolder(folder)) return folder;
  }
  const QString folder = PreferredPath(field);
  return IsExistingFolder(folder) ? folder : PublicDocuments();
}

void ShowMessage(QWidget* parent, const QString& text) {
  // The hook gets no parent; that is used by the Qt box alone.
  if (auto show = WorkspaceHooks().showMessage) {
    show(text);
    return;
  }
  QMessageBox::warning(parent, QCoreApplication::applicationName(), text);
}

// A document file that could not be opened: the path and the reason, in the log and in a box.
void ShowLoadFailure(QWidget* parent, const QString& path, const QString& reason) {
  QString text = QStringLiteral("Pomelia was unable to open %1 file.").arg(path);
  // Appended after arg() has run, so a "%1" inside the reason stays plain text.
  if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
  qWarning().noquote() << text;
  PostLog(text, CLogProgressManager::LogError);
  ShowMessage(parent, text);
}

// Returns false when the dialog is cancelled, which Qt reports as an empty name. `start` may be a
// folder or a folder followed by a suggested file name, as the export commands pass it.
bool AskFileName(QWidget* parent, bool save, unsigned caption, const QString& start, const QString& filter,
                 QString& chosen) {
  chosen = save ? QFileDialog::getSaveFileName(parent, Text(caption), start, filter)
                : QFileDialog::getOpenFileName(parent, Text(caption), start, filter);
  return !chosen.isEmpty();
}

void EnableAutosave(bool enable) {
  if (auto hook = WorkspaceHooks().enableAutosave) hook(enable);
}

void SuspendAudio() {
  if (auto hook = WorkspaceHooks().suspendAudio) hook();
}

void SendFileVersion(const CFileObject* file) {
  if (auto send = WorkspaceHooks().sendFileVersionInfo) {
    const VersionNumber& version = file->GetFileVersion();
    send(version.year, version.package, version.minor, version.wip);
  }
}

bool IsScene(const CDataObject* object) {
  // An unset hook means that no object is a scene. GetSceneOf then finds nothing, and LoadFile
  // turns down every file as holding no scene.
  auto isScene = WorkspaceHooks().isScene;
  return object && isScene && isScene(object);
}

// Runs the registered action `name` with `params`. False when it is not registered.
bool RunAction(const char* name, const CParamListBase& params) {
  return CUserActionManager::Get()->ExecuteAction(CAtom(QLatin1String(name)), params, nullptr);
}

// A new scene parameter of the import and export actions, or null when no scene can be passed.
CParameter* SceneParameter(CDataObject* object) {
  auto newSceneParameter = WorkspaceHooks().newSceneParameter;
  return object && newSceneParameter ? newSceneParameter(object) : nullptr;
}

// Writes `document` to `path` as a save (keepModified false) or an autosave copy; false with the
// document's GetLastSaveError() saying why.
bool WriteDocument(CFileObject* document, const QString& path, bool keepModified) {
  return document->Save(path, nullptr, false, keepModified);
}

// What the user is shown when saving `document` to `path` failed: the first line of text 1024, then
// the reason the save gave (the whole text when it gave none).
QString SaveFailedMessage(const CFileObject* document, const QString& path) {
  const QString text = Text(TextSaveFailed).arg(path);
  const QString reason = document->GetLastSaveError();
  if (reason.isEmpty()) return text;
  // Keeps the first line and replaces the rest: a text "A\nB" with the reason "R" is shown as
  // "A\nR".
  return text.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n') + reason;
}

// The document's name atom changed without an undo record: the name of a document root is its
// file, not content of the document.
void RenameDocument(CFileObject* document, const QString& path) {
  // The earlier state is put back instead of plain false, so a caller that had already suspended
  // undo keeps it suspended.
  const bool suspended = document->IsUndoSuspended();
  document->SetUndoSuspended(true);
  document->SetName(CAtom(path));
  document->SetUndoSuspended(suspended);
}

}  // namespace

struct CWorkspaceManager::Impl {
  // Both references have the workspace itself as their owner.
  explicit Impl(CRefOwner* owner) : documents(owner), current(owner) {}

  // The order matters: a position in this list is the index that the save and close methods take.
  CReferenceArray<CFileObject> documents;
  // The document that commands act on when they are given none. It is null until the first
  // ActivateFile and again after OnDestroy.
  CReference<CFileObject> current;
  // The folder of the latest file dialog: first where it started, then the folder of the chosen
  // file. LoadFile copies it into the scene and the preferences, so it has to be right before that
  // call.
  QString lastFolder;
  // An autosave pass waits for the running command's end.
  bool autoSaveWaiting = false;
};

// The number for the next untitled document. CreateNewFile counts it up, and closing a document
// does not give its number back, so two untitled documents of one run do not get the same number.
unsigned CWorkspaceManager::_untitledIndex = 1;
CWorkspaceManager* CWorkspaceManager::_Instance = nullptr;

CWorkspaceManager* CWorkspaceManager::Get() {
  if (!_Instance) _Instance = new CWorkspaceManager;
  return _Instance;
}

void CWorkspaceManager::Release() {
  CWorkspaceManager* instance = _Instance;
  if (!instance) return;
  // Cleared before the documents are destroyed, so that code running during their destruction no
  // longer reaches this manager through _Instance.
  _Instance = nullptr;
  instance->OnDestroy();
  // A widget outlives its application object only as a leak: deleting it then would touch the
  // destroyed application.
  if (QCoreApplication::instance()) delete instance;
}

CWorkspaceManager::CWorkspaceManager() : _impl(new Impl(this)) {
  // Hidden, the widget still serves as the parent of the dialogs and message boxes opened below.
  hide();
  apptools::GetDocumentsDirectory(_impl->lastFolder);
  // The parameter readers find objects of the workspace's documents.
  paramtext::SetObjectFinder([](const QString& fullName) -> CDataObject* {
    // The manager is looked up at each call instead of being captured, so the finder may outlive
    // it. Without a manager or a current document, no object is found.
    CWorkspaceManager* workspace = GetOrNot();
    CFileObject* document = workspace ? workspace->GetCurrentDocument() : nullptr;
    return document ? document->GetObjectFromFullName(fullName) : nullptr;
  });
}

CWorkspaceManager::~CWorkspaceManager() {
  delete _impl;
}

// ---- documents ----

CDataObject* CWorkspaceManager::GetSceneOf(const CDataObject* document) {
  if (!document) return nullptr;
  // Looks at direct children only and returns the first scene among them. A scene deeper in the
  // tree is not found.
  for (CDataObject* child : document->GetChildren())
    if (IsScene(child)) return child;
  return nullptr;
}

CDataObject* CWorkspaceManager::GetCurrentSceneObject() const {
  return GetSceneOf(GetCurrentDocument());
}

CFileObject* CWorkspaceManager::GetCurrentDocument() const {
  return _impl->current.Get();
}

CReference<CFileObject>& CWorkspaceManager::GetCurrentDocumentReference() {
  return _impl->current;
}

size_t CWorkspaceManager::GetDocumentCount() const {
  return _impl->documents.GetCount();
}

CFileObject* CWorkspaceManager::GetDocument(unsigned index) const {
  // CurrentDocument is a marker and not a position, so it is handled before the range check. A
  // position past the end gives null, which is why callers test the pointer instead of the index.
  if (index == CurrentDocument) return GetCurrentDocument();
  return index < _impl->documents.GetCount() ? _impl->documents.GetAt(index) : nullptr;
}

int CWorkspaceManager::IndexOf(const CFileObject* document) const {
  // Callers take a negative result as "not in the list", which is also the answer for a null
  // document.
  return document ? int(_impl->documents.IndexOf(document)) : -1;
}

CFileObject* CWorkspaceManager::CreateNewFile() {
  CFileObject* document = CFileObject::Create_();
  // Undo stays suspended while the content is built, named and selected, and through OnEndAction,
  // so that a new document does not start with its own creation as an undo step.
  document->SetUndoSuspended(true);
  auto createDocumentScene = WorkspaceHooks().createDocumentScene;
  CDataObject* character = createDocumentScene ? createDocumentScene(document) : nullptr;
  document->SetName(CAtom(Text(TextNewFile).arg(_untitledIndex)));
  ++_untitledIndex;
  if (character) CSelection::SelectObject(character);
  CUserActionManager::Get()->OnEndAction(document);
  document->SetUndoSuspended(false);
  // The document is listed but not yet current. NewFile activates it; another caller has to do so
  // itself.
  _impl->documents.Append(document);
  return document;
}

void CWorkspaceManager::NewFile() {
  ActivateFile(CreateNewFile());
}

void CWorkspaceManager::LoadFile() {
  QString start = PreferredPath(&CPreferredPaths::loadPath);
  if (!IsExistingFolder(start)) start = PublicDocuments();
  // Set before the dialog opens, so a cancelled dialog still leaves its start folder here.
  _impl->lastFolder = start;
  QString path;
  if (!AskFileName(this, false, TextOpenScene, start, QLatin1String(PomFilter), path)) return;
  // Has to come before LoadFile, which stores lastFolder as the scene's "SavePath" and as the
  // preferred load folder.
  _impl->lastFolder = ParentFolder(path);
  LoadFile(path, false);
}

void CWorkspaceManager::LoadTemplateFile() {
  // Leaves lastFolder as it was, so that LoadFile records the folder of an earlier dialog and not
  // the one the template was chosen from.
  QString path;
  if (!AskFileName(this, false, TextOpenScene, PublicDocuments() + QStringLiteral("Templates/"),
                   QLatin1String(PomFilter), path))
    return;
  LoadFile(path, false);
}

// Opens the file at `path`, or returns the document already open under that name. The file is read
// by CActionLoadFile; the new document then replaces the current one or joins the end of the list,
// becomes current and gets its selection and remembered folder. Null means that nothing was
// opened, and the user has been told if the reader gave a reason. With `reload` set, the current
// document is the one replaced, so it must already be the one that `path` names.
CFileObject* CWorkspaceManager::LoadFile(const QString& path, bool reload) {
  CFileObject* current = GetCurrentDocument();
  if (!reload) {
    const CAtom name(path);
    for (size_t i = 0; i < _impl->documents.GetCount(); ++i) {
      CFileObject* document = _impl->documents.GetAt(i);
      // The load action names a document by its path, so comparing name atoms finds one that is
      // already open.
      if (!document || document->GetName() != name) continue;
      // Activated before the question is asked, because a reload replaces the current document and
      // does not search for the path.
      ActivateFile(document);
      if (document->IsModified()) {
        // The hook only opens its dialog. This call goes on to return the open document, and the
        // dialog's button calls LoadFile(path, true) later.
        if (auto ask = WorkspaceHooks().openReloadDialog) {
          ask(path);
        } else {
          QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(),
                          Text(TextAboutToReload).arg(path), QMessageBox::NoButton, this);
          QPushButton* reloadButton = box.addButton(Text(TextReload), QMessageBox::AcceptRole);
          box.addButton(Text(TextCancel), QMessageBox::RejectRole);
          box.exec();
          if (box.clickedButton() == reloadButton) return LoadFile(path, true);
        }
      }
      return document;
    }
  } else if (!current || !current->IsModified()) {
    // A reload exists to throw away changes, so a current document without any is returned as it
    // is and the file is not read.
    return current;
  }

  CParamList* results = nullptr;
  CUserActionManager::Get()->ExecuteAction(CActionLoadFile::ActionInfo,
                                           CParamList(1, new CParameterDirect<QString>(path)), &results);
  if (!results) return nullptr;
  CFileObject* document = nullptr;
  QString error;
  // The order has to match the list built in CActionLoadFile::Execute: the document first, then
  // the error.
  results->ReadParams(2, new CReadParameterDirect<CFileObject*>(&document),
                      new CReadParameterDirect<QString>(&error));
  delete results;
  if (!document) {
    ShowLoadFailure(this, path, error);
    return nullptr;
  }

  // Only a file with a scene among the root's children is accepted. The check comes before the
  // list is touched, so a refused file leaves the open documents as they were.
  CDataObject* scene = GetSceneOf(document);
  if (!scene) {
    // Not a scene document: nothing of it is kept.
    document->SetUndoSuspended(true);
    document->Destroy();
    ShowLoadFailure(this, path, QStringLiteral("The file holds no scene."));
    return nullptr;
  }
  document->SetUndoSuspended(true);
  const CWorkspaceHooks& hooks = WorkspaceHooks();
  const bool loadedScene = IsScene(scene);
  if (loadedScene && hooks.buildViewLayouts) hooks.buildViewLayouts(scene);

  // Fetched again, since the value read at the top dates from before the action ran.
  current = GetCurrentDocument();
  const int currentIndex = IndexOf(current);
  // A reload, or a current document that is untitled and unmodified, gives up its place to the new
  // one. With A, an untouched untitled document and B open, and the untitled one current at
  // position 1, the result is A, the loaded file, B. In other cases the file is appended.
  if (current && currentIndex >= 0 && (reload || (current->IsUntitled() && !current->IsModified()))) {
    // Taken out of the list before it is destroyed, so that the list does not refer to a destroyed
    // document.
    _impl->documents.Remove(current);
    current->Destroy();
    _impl->documents.Insert(size_t(currentIndex), document);
  } else {
    _impl->documents.Append(document);
  }
  ActivateFile(document);

  // The current character's first controller is selected, or the character itself when it has none.
  CDataObject* toSelect = loadedScene && hooks.settleLoadedScene ? hooks.settleLoadedScene(scene) : nullptr;
  if (toSelect) CSelection::SelectObject(toSelect);
  SetSceneText(scene, "SavePath", _impl->lastFolder);
  SetPreferredPath(&CPreferredPaths::loadPath, _impl->lastFolder);

  // Ends the load while undo is still suspended, so that the selection and the "SavePath" written
  // above are not left as undo steps in a freshly opened document.
  CUserActionManager::Get()->OnEndAction(document);
  document->SetUndoSuspended(false);
  CPreferences::Get()->AddRecentFile(path);
  SendFileVersion(document);
  return document;
}

bool CWorkspaceManager::SaveFile(unsigned index) {
  return SaveFile(GetDocument(index));
}

// Returns false when nothing was saved: no document, a cancelled dialog or a failed write.
// SaveAndCloseFile and ExitSaveAll depend on this to keep unsaved work open.
bool CWorkspaceManager::SaveFile(CFileObject* document) {
  if (!document) return false;
  // An untitled document has no file yet: its name is a tab label, never a path to write to.
  if (document->IsUntitled()) return SaveFileAs(document);
  // The name of a titled document is its full path, set by a load or by SaveFileAs.
  const QString path = document->GetName().GetName();
  if (!WriteDocument(document, path, false)) {
    ShowMessage(this, SaveFailedMessage(document, path));
    return false;
  }
  QString fileName;
  QString folder;
  // The log text takes file and folder separately: "/a/b/c.pom" becomes "c.pom" and "/a/b".
  SplitFileName(path, fileName, folder);
  PostLog(Text(TextSaved).arg(fileName, folder), CLogProgressManager::LogInformation);
  return true;
}

bool CWorkspaceManager::SaveFileAs(unsigned index) {
  return SaveFileAs(GetDocument(index));
}

// Asks for a path, writes the document there and then adopts the path as its name. A cancelled
// dialog or a failed write returns false and leaves name and untitled state unchanged, though the
// start or chosen folder is remembered by then.
bool CWorkspaceManager::SaveFileAs(CFileObject* document) {
  if (!document) return false;
  CDataObject* scene = GetSceneOf(document);
  const QString start = StartFolder(scene, "SavePath", &CPreferredPaths::savePath);
  _impl->lastFolder = start;
  QString chosen;
  if (!AskFileName(this, true, TextSaveSceneAs, start, QLatin1String(PomFilter), chosen)) return false;
  // "/a/Scene" becomes "/a/Scene.pom", while "/a/Scene.POM" stays, because the case of an existing
  // extension does not matter.
  const QString path = ForceExtension(chosen, QStringLiteral("pom"));
  _impl->lastFolder = ParentFolder(path);
  SetPreferredPath(&CPreferredPaths::savePath, _impl->lastFolder);
  // Written before the document is, so that the new file already contains its own folder as
  // "SavePath".
  SetSceneText(scene, "SavePath", _impl->lastFolder);

  // The document keeps its name and untitled state until the new file exists.
  if (!WriteDocument(document, path, false)) {
    ShowMessage(this, SaveFailedMessage(document, path));
    return false;
  }
  // Renaming only after the write succeeded matters to SaveFile, which writes to whatever path the
  // name holds.
  RenameDocument(document, path);
  document->SetUntitled(false);
  QString fileName;
  QString folder;
  SplitFileName(path, fileName, folder);
  PostLog(Text(TextSaved).arg(fileName, folder), CLogProgressManager::LogInformation);
  CPreferences::Get()->AddRecentFile(path);
  return true;
}

void CWorkspaceManager::TryCloseFile(unsigned index) {
  // Turned into a real position at once: the current document may change before the index is used,
  // and the dialog hook needs a position that still means this document later.
  if (index == CurrentDocument) index = unsigned(IndexOf(GetCurrentDocument()));
  CFileObject* document = GetDocument(index);
  if (!document) return;
  if (!document->IsModified()) {
    CloseFile(index);
    return;
  }
  if (auto open = WorkspaceHooks().openCloseFileDialog) {
    // The hook's dialog does the rest: its buttons call SaveAndCloseFile or CloseFile.
    open(index);
    return;
  }
  // The standard question, while the document is shown as current.
  CFileObject* previous = GetCurrentDocument();
  ActivateFile(document);
  QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), Text(TextFileModified),
                  QMessageBox::NoButton, this);
  QPushButton* save = box.addButton(Text(TextSave), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(Text(TextDiscard), QMessageBox::DestructiveRole);
  box.addButton(Text(TextCancel), QMessageBox::RejectRole);
  box.exec();
  if (box.clickedButton() == save)
    SaveAndCloseFile(index);
  else if (box.clickedButton() == discard)
    CloseFile(index);
  // Closing the document made a neighbour current, so the one shown before is brought back if it
  // is still listed. With A, B and C open and A current, discarding C first activates B, and this
  // line returns to A. After Cancel it returns to A as well.
  if (previous != document && IndexOf(previous) >= 0) ActivateFile(previous);
}

bool CWorkspaceManager::SaveAndCloseFile(unsigned index) {
  if (index == CurrentDocument) index = unsigned(IndexOf(GetCurrentDocument()));
  CFileObject* document = GetDocument(index);
  if (!document) return false;
  const bool saved = document->IsUntitled() ? SaveFileAs(document) : SaveFile(document);
  // A failed or cancelled save keeps the document open with its changes.
  if (!saved) return false;
  CloseFile(index);
  return true;
}

// Closes without asking and discards changes; TryCloseFile is the method that asks. An index that
// leads to no document does nothing.
void CWorkspaceManager::CloseFile(unsigned index) {
  if (index == CurrentDocument) index = unsigned(IndexOf(GetCurrentDocument()));
  CFileObject* document = GetDocument(index);
  if (!document) return;
  const bool wasCurrent = document == GetCurrentDocument();
  // Closing the last document opens a new untitled one, so closing a lone untouched untitled
  // document would only replace it with another.
  if (wasCurrent && _impl->documents.GetCount() == 1 && document->IsUntitled() && !document->IsModified())
    return;
  SuspendAudio();
  // Off the list first, then destroyed, so that a walk over the list cannot meet a destroyed
  // document.
  _impl->documents.Remove(document);
  document->Destroy();
  // Closing a document in the background does not change which one is current.
  if (!wasCurrent) return;
  if (_impl->documents.IsEmpty()) {
    // Keeps the workspace from being left without a document.
    NewFile();
    return;
  }
  // The left neighbour takes over. Closing B at position 1 of A, B, C activates A; closing A at
  // position 0 activates B, which has moved to position 0.
  ActivateFile(_impl->documents.GetAt(index > 0 ? index - 1 : 0));
}

void CWorkspaceManager::ActivateFile(CFileObject* document) {
  _impl->current = document;
}

bool CWorkspaceManager::ContainsModifiedUnsavedFiles() const {
  return !GetModifiedDocuments().empty();
}

std::vector<unsigned> CWorkspaceManager::GetModifiedDocuments() const {
  // The positions come in ascending order and hold only until the list changes. The exit methods
  // therefore walk them from the back.
  std::vector<unsigned> modified;
  for (size_t i = 0; i < _impl->documents.GetCount(); ++i) {
    CFileObject* document = _impl->documents.GetAt(i);
    if (document && document->IsModified()) modified.push_back(unsigned(i));
  }
  return modified;
}

// ---- exit ----

bool CWorkspaceManager::Exit() {
  // True means that the application may quit now. False means that the user cancelled, that a save
  // failed, or that the hook's dialog is open and will quit by itself later.
  SuspendAudio();
  // Stopped before any question is asked. The paths that give up quitting go through CancelExit,
  // which starts autosave again.
  EnableAutosave(false);
  if (!ContainsModifiedUnsavedFiles()) return true;
  if (auto open = WorkspaceHooks().openExitDialog) {
    open();
    return false;
  }
  QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), Text(TextFileModified),
                  QMessageBox::NoButton, this);
  QPushButton* saveAll = box.addButton(Text(TextSaveAll), QMessageBox::AcceptRole);
  QPushButton* discardAll = box.addButton(Text(TextDiscardAll), QMessageBox::DestructiveRole);
  box.addButton(Text(TextCancel), QMessageBox::RejectRole);
  box.exec();
  if (box.clickedButton() == saveAll) return ExitSaveAll();
  if (box.clickedButton() == discardAll) {
    ExitDiscardAll();
    return true;
  }
  CancelExit();
  return false;
}

// Saves the modified documents from last to first and closes none. The first save that fails or is
// cancelled stops the exit; documents saved before it stay saved, and the others keep their
// changes.
bool CWorkspaceManager::ExitSaveAll() {
  const std::vector<unsigned> modified = GetModifiedDocuments();
  for (auto it = modified.rbegin(); it != modified.rend(); ++it) {
    CFileObject* document = GetDocument(*it);
    const bool saved = document->IsUntitled() ? SaveFileAs(document) : SaveFile(document);
    if (!saved) {
      CancelExit();
      return false;
    }
  }
  return true;
}

void CWorkspaceManager::ExitDiscardAll() {
  const std::vector<unsigned> modified = GetModifiedDocuments();
  // From the back, because closing moves the later documents down. With positions 0 and 2
  // modified, closing 2 first leaves 0 valid, whereas closing 0 first would move the other
  // document to 1.
  for (auto it = modified.rbegin(); it != modified.rend(); ++it) CloseFile(*it);
}

void CWorkspaceManager::CancelExit() {
  EnableAutosave(true);
}

// ---- files from outside ----

void CWorkspaceManager::ChoseLoadOrImport(const QString& path, const QString& suffix) {
  // `suffix` comes without a dot and in any case. A document file is opened here as a document of
  // its own, whereas the import dialog merges it into the current scene.
  if (suffix.compare(QLatin1String("pom"), Qt::CaseInsensitive) == 0)
    LoadFile(path, false);
  else
    ImportFiles(path, true, 0);
}

void CWorkspaceManager::OnDestroy() {
  // Collected first, so that the list and the current reference can be emptied before any document
  // is destroyed.
  std::vector<CFileObject*> documents;
  for (size_t i = 0; i < _impl->documents.GetCount(); ++i)
    if (CFileObject* document = _impl->documents.GetAt(i)) documents.push_back(document);
  _impl->documents.Clear();
  _impl->current = nullptr;
  for (CFileObject* document : documents) document->Destroy();
}

// ---- autosave ----

std::vector<QString> CWorkspaceManager::GetAutoSaveBaseNames() const {
  // The result has one name per document, in list order, and AutoSave pairs the two by index.
  // Going through AutoSaveBaseNames keeps "/a/Hero.pom" and "/b/Hero.pom" apart: the first gets
  // "Hero", the second a name starting with "Hero_".
  std::vector<AutoSaveDocument> documents;
  for (size_t i = 0; i < _impl->documents.GetCount(); ++i) {
    CFileObject* document = _impl->documents.GetAt(i);
    documents.push_back({document->GetName().GetName(), document->IsUntitled()});
  }
  return AutoSaveBaseNames(documents);
}

void CWorkspaceManager::AutoSave(bool usePublicDocuments) {
  // The timer fires while the GUI thread waits for a command: the documents are being changed on
  // the worker, so the pass waits for the command's end.
  if (CUserActionManager* actions = CUserActionManager::GetOrNot(); actions && actions->IsActionRunning()) {
    // One waiting pass is enough. Further timer ticks during a long command would otherwise queue
    // a pass each.
    if (_impl->autoSaveWaiting) return;
    _impl->autoSaveWaiting = true;
    actions->RunWhenNoActionRuns([this, usePublicDocuments] {
      // Cleared before the pass starts, so that this pass can queue itself again if another
      // command is running by then.
      _impl->autoSaveWaiting = false;
      AutoSave(usePublicDocuments);
    });
    return;
  }
  CGeneralPreferences* general = General();
  // A time of 0 turns autosave off. It is read here, after any waiting, so a change made in the
  // meantime counts.
  if (!general || general->GetAutoSaveTime() == 0) return;
  const QString folder =
      (usePublicDocuments ? PublicDocuments() : DocumentsFolder()) + QStringLiteral("Autosave/");
  // mkdir creates only the last level, so it fails when the documents folder itself is missing.
  // That failure leads to the retry in the public folder.
  if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
    TryPublicDocumentsIfNotAlreadyTried_Or_LogWarningMessage(usePublicDocuments,
                                                             Text(TextAutosaveFolderFailed).arg(folder));
    return;
  }
  // The documents of this pass, taken first: a retry pass runs in the middle of this one.
  std::vector<CFileObject*> documents;
  for (size_t i = 0; i < _impl->documents.GetCount(); ++i) documents.push_back(_impl->documents.GetAt(i));
  // Taken together with the documents above, so that index i means the same document in both lists
  // for the whole pass.
  const std::vector<QString> bases = GetAutoSaveBaseNames();
  for (size_t i = 0; i < documents.size(); ++i) {
    CFileObject* document = documents[i];
    if (!document) continue;
    const QString first = folder + bases[i] + QStringLiteral("_autosave_01.pom");
    const QString second = folder + bases[i] + QStringLiteral("_autosave_02.pom");
    // Each document has two slots. The first pass writes 01 and the second writes 02. From the
    // third on, 01 is removed, 02 is renamed to 01 and a new 02 is written. The newest copy is
    // then in 02 and the one before it in 01, so a write that fails still leaves the previous
    // copy.
    if (QFileInfo::exists(second)) {
      // QFile::rename does not overwrite, so the old first slot has to be removed beforehand. If
      // either step fails the pass ends here, before anything is written over the second slot.
      if ((QFileInfo::exists(first) && !QFile::remove(first)) || !QFile::rename(second, first)) {
        TryPublicDocumentsIfNotAlreadyTried_Or_LogWarningMessage(usePublicDocuments,
                                                                 Text(TextAutosaveFolderFailed).arg(first));
        return;
      }
    }
    const QString target = QFileInfo::exists(first) ? second : first;
    // Written with keepModified true, because a copy in the autosave folder is no save of the
    // document itself.
    if (WriteDocument(document, target, true)) {
      // A base name carries no extension. It is added in the message for documents that have a
      // file, while untitled ones are shown by their label.
      const QString shown = document->IsUntitled() ? bases[i] : bases[i] + QStringLiteral(".pom");
      PostLog(Text(TextAutosaveSaved).arg(shown, target), CLogProgressManager::LogInformation);
    } else {
      // Unlike the failures above, a failed write does not end the pass; the remaining documents
      // still get their turn.
      TryPublicDocumentsIfNotAlreadyTried_Or_LogWarningMessage(usePublicDocuments,
                                                               Text(TextAutosaveFailed).arg(target));
    }
  }
}

// A failure in the documents folder starts a complete new pass, over all documents, in the public
// one, and its message is dropped. In that second pass the flag is true, so a failure is only
// logged and the recursion stops after one level.
void CWorkspaceManager::TryPublicDocumentsIfNotAlreadyTried_Or_LogWarningMessage(bool usePublicDocuments,
                                                                                 const QString& message) {
  if (!usePublicDocuments)
    AutoSave(true);
  else
    PostLog(message, CLogProgressManager::LogWarning);
}

// ---- import ----

void CWorkspaceManager::ImportFiles() {
  CDataObject* scene = GetCurrentSceneObject();
  const QString start = StartFolder(scene, "FBXPath", &CPreferredPaths::importFBXPath);
  _impl->lastFolder = start;
  QString path;
  if (!AskFileName(
          this, false, TextImport, start,
          QStringLiteral("All Models Files (*.fbx *.obj *.dae *.pom *.bvh) ;; FBX Files(*.fbx);; OBJ "
                         "Files(*.obj);; COLLADA Files(*.dae);; POMELIA Files(*.pom);; BVH Files(*.bvh)"),
          path))
    return;
  _impl->lastFolder = ParentFolder(path);
  SetPreferredPath(&CPreferredPaths::importFBXPath, _impl->lastFolder);
  SetSceneText(scene, "FBXPath", _impl->lastFolder);
  // Document files are merged by an action of their own. Other files go on to the model import
  // with the frame rate check switched on.
  if (HasSuffix(path, QStringLiteral("pom")))
    CUserActionManager::Get()->ExecuteAction(CActionImportPOM::ActionInfo,
                                             CParamList(1, new CParameterDirect<QString>(path)), nullptr);
  else
    ImportFiles(path, true, 0);
}

void CWorkspaceManager::ImportFiles(const QString& path, bool checkFrameRate, int postProcess) {
  PostLog(Text(TextReadingFile).arg(path), CLogProgressManager::LogInformation);
  CParameter* scene = SceneParameter(GetCurrentSceneObject());
  // Without a current scene, or without the hook that wraps it in a parameter, nothing is
  // imported.
  if (!scene) return;
  // With the check, the request goes to "CheckFBXFrameRate" in place of "ImportFBX", and the
  // import is not started from here. The two take different lists: scene, path and postProcess for
  // the first, with an extra unsigned 0 before postProcess for the second.
  if (checkFrameRate)
    RunAction("CheckFBXFrameRate", CParamList(3, scene, new CParameterDirect<QString>(path),
                                              new CParameterDirect<int>(postProcess)));
  else
    RunAction("ImportFBX",
              CParamList(4, scene, new CParameterDirect<QString>(path), new CParameterDirect<unsigned>(0u),
                         new CParameterDirect<int>(postProcess)));
}

// Imports a single file: the first one, by name, in the first subfolder that has an .fbx file. If
// subfolder "a" has none and "B" holds x.fbx and y.fbx, x.fbx is imported. Names are ordered
// without regard to case, and files lying directly in the exchange folder are not considered.
void CWorkspaceManager::ImportFilesFromDaz() {
  QString folder;
  apptools::GetDazToPomeliaDirectory(folder);
  const QDir exchange(folder);
  // Hidden and system entries count as content here. An empty or missing folder gets the first
  // warning; one that has entries but no usable file gets the second, at the end.
  if (exchange.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty()) {
    PostLog(Text(TextDazNotFound).arg(folder), CLogProgressManager::LogWarning);
    return;
  }
  const QStringList subfolders =
      exchange.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& subfolder : subfolders) {
    // The folder name is joined without a separator, so GetDazToPomeliaDirectory has to deliver it
    // with a trailing slash.
    const QStringList files = QDir(folder + subfolder)
                                  .entryList({QStringLiteral("*.fbx"), QStringLiteral("*.FBX")}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty()) continue;
    // This caller passes 1 as postProcess, where the import dialog and ChoseLoadOrImport pass 0.
    ImportFiles(folder + subfolder + QLatin1Char('/') + files.front(), true, 1);
    return;
  }
  PostLog(Text(TextDazNoFBX).arg(folder), CLogProgressManager::LogWarning);
}

// Merges the scene of another document file into the current one. The file is loaded as a separate
// document and checked, its scene's children are moved across, and the rest is handed to the
// current document to own. The checks come before the first move, so a refused file leaves the
// current scene unchanged.
void CWorkspaceManager::ImportPomFile(const QString& path) {
  CFileObject* file = nullptr;
  QString error;
  // Called directly and not as an action, because this already runs inside CActionImportPOM.
  // PublicExecute does not send the loaded notification, so each moved object is notified below,
  // once it is in its new place.
  CActionLoadFile::PublicExecute(path, file, &error);
  if (!file) {
    ShowLoadFailure(this, path, error);
    return;
  }
  if (!file->VersionNumberIsEqualToCurrentCurrentVersionNumber()) {
    PostLog(QLatin1String(VersionRefused), CLogProgressManager::LogError);
    // Until it is handed over at the end, the loaded file belongs to this method, so the early
    // returns after the load destroy it.
    file->Destroy();
    return;
  }
  CDataObject* source = GetSceneOf(file);
  CDataObject* target = GetCurrentSceneObject();
  CFileObject* document = GetCurrentDocument();
  if (!source || !target || !document) {
    file->Destroy();
    return;
  }
  const CWorkspaceHooks& hooks = WorkspaceHooks();
  CAtom materialsName;
  CAtom texturesName;
  // The hook fills in the name even when the scene has no such folder yet. UpdateDummy needs it
  // both to recognise the folder in the merged file and to create the missing one.
  CDataObject* materials = hooks.sharedFolder ? hooks.sharedFolder(target, false, materialsName) : nullptr;
  CDataObject* textures = hooks.sharedFolder ? hooks.sharedFolder(target, true, texturesName) : nullptr;
  std::vector<CDataObject*> children;
  // Copied first, because SetParent takes a child out of the list that would otherwise be walked.
  for (CDataObject* child : source->GetChildren()) children.push_back(child);
  for (CDataObject* child : children) {
    if (hooks.isKeptOutOfMerge && hooks.isKeptOutOfMerge(child)) continue;
    // Without the hook the two names were never filled in, so they must not be compared. The
    // folders then move like any other child.
    if (hooks.sharedFolder && (UpdateDummy(child, materials, materialsName, target) ||
                               UpdateDummy(child, textures, texturesName, target)))
      continue;
    child->SetParent(target);
    child->NotifyFileLoaded();
  }
  SendFileVersion(file);
  // The merged file keeps what was not moved until the document is destroyed.
  document->AddOwnedObject(file);
}

bool CWorkspaceManager::UpdateDummy(CDataObject* object, CDataObject* folder, const CAtom& name,
                                    CDataObject* scene) {
  // False tells the caller that this is not the folder called `name`; it then tries the other
  // folder or moves the object whole. True means that the contents have been moved.
  if (!object->IsKindOf(CDummy::ClassReg()) || object->GetName() != name) return false;
  // The current scene has no folder of this kind yet, so one is created under it with the shared
  // name.
  if (!folder) {
    folder = CDummy::Create_();
    folder->SetParent(scene);
    folder->SetName(name);
  }
  // The contents move and the folder itself does not. If the scene's folder holds M0 and the
  // merged one M1 and M2, the scene ends up with one folder holding all three, and the emptied one
  // stays with the merged file. The list is copied because SetParent changes it.
  std::vector<CDataObject*> children;
  for (CDataObject* child : object->GetChildren()) children.push_back(child);
  for (CDataObject* child : children) {
    child->SetParent(folder);
    child->NotifyFileLoaded();
  }
  return true;
}

void CWorkspaceManager::ImportPOANFile() {
  CDataObject* scene = GetCurrentSceneObject();
  // The scene's own "POANPath" wins over the preference, so each scene can return to its own
  // animation folder.
  const QString start = StartFolder(scene, "POANPath", &CPreferredPaths::importPOANPath);
  _impl->lastFolder = start;
  QString path;
  if (!AskFileName(this, false, TextImportPOAN, start, QStringLiteral("POAN Files (*.poan)"), path)) return;
  _impl->lastFolder = ParentFolder(path);
  SetPreferredPath(&CPreferredPaths::importPOANPath, _impl->lastFolder);
  SetSceneText(scene, "POANPath", _impl->lastFolder);
  ImportPOANFile(path);
}

void CWorkspaceManager::ImportPOANFile(const QString& path) {
  // Does nothing when there is no scene to import into or when it cannot be passed as a parameter.
  if (CParameter* scene = SceneParameter(GetCurrentSceneObject()))
    RunAction("ImportPOAN", CParamList(2, scene, new CParameterDirect<QString>(path)));
}

void CWorkspaceManager::ImportBlendshapeSetUpFile() {
  // Uses the same preference as opening a document, so choosing a file here also moves the start
  // folder of the next open dialog. The scene's remembered folders play no part.
  _impl->lastFolder = PreferredPath(&CPreferredPaths::loadPath);
  QString path;
  if (!AskFileName(this, false, TextImportSetUp, _impl->lastFolder,
                   QStringLiteral("Blendshape Set Up Files (*.bsu)"), path))
    return;
  _impl->lastFolder = ParentFolder(path);
  SetPreferredPath(&CPreferredPaths::loadPath, _impl->lastFolder);
  RunAction("ImportBlendshapeSetUp", CParamList(1, new CParameterDirect<QString>(path)));
}

// Only chooses the file: the caller does the reading. An empty string means that the dialog was
// cancelled.
QString CWorkspaceManager::ImportAudioFile() {
  _impl->lastFolder = PreferredPath(&CPreferredPaths::loadPath);
  QString path;
  if (!AskFileName(this, false, TextImportAudio, _impl->lastFolder,
                   QStringLiteral("Audio files (*.wav *.mp3 *.ogg)"), path))
    return QString();
  _impl->lastFolder = ParentFolder(path);
  SetPreferredPath(&CPreferredPaths::loadPath, _impl->lastFolder);
  return path;
}

// ---- export ----
//
// The export dialogs start at the remembered folder followed by a suggested file name; the
// remembered folder itself only ever holds folders, so a cancelled dialog leaves no file name in it.

bool CWorkspaceManager::ExportFBXFile(unsigned long scope) {
  CDataObject* scene = GetCurrentSceneObject();
  CFileObject* document = GetCurrentDocument();
  _impl->lastFolder = StartFolder(scene, "FBXPath", &CPreferredPaths::exportFBXPath);
  // Suggests the document's own name: "/a/Hero.pom" gives "Hero", and an untitled "New_2" stays
  // "New_2".
  const QString suggested = document ? FileStem(document->GetName().GetName()) : QString();
  QString chosen;
  if (!AskFileName(this, true, TextExportFBX, _impl->lastFolder + suggested,
                   QStringLiteral("FBX Files (*.fbx)"), chosen))
    return false;
  const QString path = ForceExtension(chosen, QStringLiteral("fbx"));
  // ParentFolder keeps the trailing slash, "/a/b/" for "/a/b/Hero.fbx". The next export can
  // therefore append its suggested name directly to the remembered folder.
  _impl->lastFolder = ParentFolder(path);
  SetPreferredPath(&CPreferredPaths::exportFBXPath, _impl->lastFolder);
  SetSceneText(scene, "FBXPath", _impl->lastFolder);
  ExportFBXFile(path, scope);
  return true;
}

void CWorkspaceManager::ExportFBXFile(const QString& path, unsigned long scope) {
  // The order of the parameters is scene, scope, path; the imports put the path right after the
  // scene.
  if (CParameter* scene = SceneParameter(GetCurrentSceneObject()))
    RunAction("ExportFBX", CParamList(3, scene, new CParameterDirect<unsigned long>(scope),
                                      new CParameterDirect<QString>(path)));
}

void CWorkspaceManager::ExportPOANFile() {
  CDataObject* scene = GetCurrentSceneObject();
  _impl->lastFolder = StartFolder(scene, "POANPath", &CPreferredPaths::exportPOANPath);
  QStringList names;
  CSelectionManager::GetSelectedAnimationNames(scene, names);
  // One to four selected animations are joined into the suggestion, so "Walk" and "Run" give
  // "Walk&Run". With none selected, or with five or more, the name is left empty for the user to
  // fill in.
  const QString suggested = names.size() >= 1 && names.size() <= 4 ? names.join(QLatin1Char('&')) : QString();
  QString chosen;
  if (!AskFileName(this, true, TextExportPOAN, _impl->lastFolder + suggested,
                   QStringLiteral("POAN Files (*.poan)"), chosen))
    return;
  // The suggestion has no extension, so accepting it unchanged relies on this step: "/a/Walk&Run"
  // becomes "/a/Walk&Run.poan".
  const QString path = ForceExtension(chosen, QStringLiteral("poan"));
  _impl->lastFolder = ParentFolder(path);
  SetPreferredPath(&CPreferredPaths::exportPOANPath, _impl->lastFolder);
  SetSceneText(scene, "POANPath", _impl->lastFolder);
  ExportPOANFile(path);
}

void CWorkspaceManager::ExportPOANFile(const QString& path) {
  if (CParameter* scene = SceneParameter(GetCurrentSceneObject()))
    RunAction("ExportPOAN", CParamList(2, scene, new CParameterDirect<QString>(path)));
}

void CWorkspaceManager::ExportBlendshapeSetUpFile() {
  CDataObject* scene = GetCurrentSceneObject();
  _impl->lastFolder = StartFolder(scene, "FBXPath", &CPreferredPaths::exportFBXPath);
  auto currentCharacter = WorkspaceHooks().currentCharacter;
  // The character's name becomes the suggested file name. With no scene, hook or current character
  // the dialog opens at the folder alone.
  CDataObject* character = IsScene(scene) && currentCharacter ? currentCharacter(scene) : nullptr;
  const QString suggested = character ? character->GetName().GetName() : QString();
  QString chosen;
  if (!AskFileName(this, true, TextExportSetUp, _impl->lastFolder + suggested,
                   QStringLiteral("Blendshape Set Up Files (*.bsu)"), chosen))
    return;
  const QString path = ForceExtension(chosen, QStringLiteral("bsu"));
  _impl->lastFolder = ParentFolder(path);
  SetPreferredPath(&CPreferredPaths::savePath, _impl->lastFolder);
  RunAction("ExportBlendshapeSetUp", CParamList(1, new CParameterDirect<QString>(path)));
}

const QString& CWorkspaceManager::GetLastFolder() const {
  // A reference to the live member: its text changes with the next file dialog, so a caller that
  // needs the present value later has to copy it.
  return _impl->lastFolder;
}
