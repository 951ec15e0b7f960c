#include "app/preferences/Preferences.h"

#include "app/preferences/DialogPosition.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/PreferenceNode.h"
#include "app/preferences/PreferencesHooks.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/HookTables.h"
#include "objectmodel/SingletonDestruction.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <system_error>

const QString CPreferences::_filename = QStringLiteral("preferences");
const QString CPreferences::_filenameExtension = QStringLiteral(".pom");
const QString CPreferences::_filenameExtensionRenamed = QStringLiteral("_RENAMED_%1.pom");
const CAtom CPreferences::InterfaceContexts[2] = {CAtom("Rigging"), CAtom("Animation")};

CPreferences* CPreferences::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR_MSG(CPreferences);

namespace {

using Registry = std::map<float, CPreferenceNodeRegBase*>;

// Built on first use, so that registrations of any source file may run before this file's statics.
Registry& NodeRegistry() {
  static Registry registry;
  return registry;
}

// Text 933: the preferences file could not be read and was moved aside.
constexpr uint32_t kTextPreferencesRenamed = 933;

// Whether a file-system entry, of any kind (a dangling link included), stands at `path`. A status
// that cannot be queried counts as free: the move that follows then fails and is reported.
bool EntryExists(const QString& path) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
  return !error && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

POM_HOOK_TABLE(CPreferencesHooks, PreferencesHooks);

// ---- instance and registry ----

CPreferences* CPreferences::Get() {
  if (!_Instance) _Instance = new CPreferences;
  return _Instance;
}

void CPreferences::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CPreferences::~CPreferences() {
  if (_document) _document->Destroy();
}

void CPreferences::RegisterPrefNodeClass(float key, CPreferenceNodeRegBase* registration) {
  NodeRegistry()[key] = registration;
}

const std::map<float, CPreferenceNodeRegBase*>& CPreferences::GetRegistrations() {
  return NodeRegistry();
}

bool CPreferences::IsKeptOutsideDocument(const CDataObjectRegBase* registration) {
  static const CAtom shortcutPreferences("class CShortCutPreferences");
  return registration->GetTypeAtom() == shortcutPreferences;
}

QString CPreferences::GetDefaultPath() {
  QString folder;
  apptools::GetAppDataDirectory(folder);
  return folder + _filename + _filenameExtension;
}

// ---- loading ----

CFileObject* CPreferences::NewDocument() {
  CFileObject* document = CFileObject::Create_();
  document->SetUndoSuspended(true);
  return document;
}

CMainPreferences* CPreferences::GetPreferences() {
  if (!_document) Load();
  return static_cast<CMainPreferences*>(_document->GetChild(CMainPreferences::ClassReg()));
}

CDataObject* CPreferences::GetPrefNodeOfClass(const CDataObjectRegBase* registration) {
  if (!_document) GetPreferences();
  return _document->GetChild(registration);
}

void CPreferences::Load() {
  // Members are read from and written to the file only once the class registry is complete: before
  // that no member has its serializer, so the document would load without its values and be saved
  // as bare objects without names or values. The preferences may be asked for before the program
  // completes the registry itself (a subsystem reading its node, a crash report); completing it
  // here is harmless when it is done already.
  CDataObjectContentRegManager::FinalizeAll();
  QString folder;
  apptools::GetAppDataDirectory(folder);
  const QString path = folder + _filename + _filenameExtension;
  // The document is the instance's at once: file-loaded hooks that read preferences find it.
  _document = NewDocument();
  // Anything but a file at the path (a folder) can never be read nor replaced by a save: it is
  // damaged and moved aside like a file that does not load.
  if (EntryExists(path) && !QFileInfo(path).isFile()) {
    qWarning() << "Preferences path" << path << "is not a file";
    RecoverFromDamagedFile(folder, path);
  } else {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      bool loaded = false;
      try {
        CFileStream stream(&file, false, false);
        _document->Load(stream, nullptr);
        _document->NotifyFileLoaded();
        loaded = true;
      } catch (const std::exception& error) {
        qWarning() << "Preferences file" << path << "failed to load:" << error.what();
      } catch (...) {
        qWarning() << "Preferences file" << path << "failed to load";
      }
      file.close();
      if (!loaded) RecoverFromDamagedFile(folder, path);
    }
  }
  // A file without a main node still gets one, so that GetPreferences answers a node.
  AddMissingNodes();
  const CPreferencesHooks& hooks = PreferencesHooks();
  if (hooks.loadShortcuts) hooks.loadShortcuts();
  if (hooks.initDialogPositions) hooks.initDialogPositions();
}

void CPreferences::RecoverFromDamagedFile(const QString& folder, const QString& path) {
  // Nothing of the damaged file reaches the new document.
  _document->Destroy();
  _document = NewDocument();

  QString moved;
  bool renamed = false;
  try {
    for (int n = 1;; ++n) {
      moved = folder + _filename + _filenameExtensionRenamed.arg(n);
      if (!EntryExists(moved)) break;
    }
    // Never replaces an entry that appeared meanwhile.
    renamed = QFile::rename(path, moved);
  } catch (const std::exception& error) {
    qWarning() << "Moving the damaged preferences file aside failed:" << error.what();
  }

  CLogProgressManager* log = CLogProgressManager::Get();
  if (renamed) {
    log->PostLogMessage(QString(CLocalString(kTextPreferencesRenamed)).arg(moved),
                        CLogProgressManager::LogWarning, true);
  } else {
    // The damaged file stays where it is and is replaced when the preferences are next saved.
    log->PostLogMessage(
        QStringLiteral("Couldn't read file preferences.pom and couldn't rename it %1; default "
                       "preferences are used and will replace it.")
            .arg(moved),
        CLogProgressManager::LogWarning, true);
  }
}

void CPreferences::AddMissingNodes() {
  if (!_document->GetChild(CMainPreferences::ClassReg())) CMainPreferences::Create_()->SetParent(_document);
  for (const auto& entry : NodeRegistry()) {
    CDataObjectRegBase* registration = entry.second->GetDataObjectReg();
    if (IsKeptOutsideDocument(registration) || _document->GetChild(registration)) continue;
    registration->CreateObject()->SetParent(_document);
  }
}

// ---- saving ----

bool CPreferences::SavePreferences(const QString* path) {
  GetPreferences();
  const QString target = path ? *path : GetDefaultPath();
  try {
    if (_document->Save(target, nullptr, false, false)) return true;
    qWarning() << "Preferences not saved to" << target << ":" << _document->GetLastSaveError();
  } catch (const std::exception& error) {
    qWarning() << "Preferences not saved to" << target << ":" << error.what();
  }
  return false;
}

bool CPreferences::OnPreferenceChanged(const CDataObject* object) {
  if (!_document || !object || object->GetFileRootObject() != _document) return false;
  return SavePreferences(nullptr);
}

void CPreferences::OnDestroy() {
  if (!_document) return;
  SavePreferences(nullptr);
  _document->Destroy();
  _document = nullptr;
}

void CPreferences::OnDestroyMessage() {
  if (_document) OnDestroy();
}

// ---- main node ----

void CPreferences::AddRecentFile(const QString& path) {
  CMainPreferences* main = GetPreferences();
  if (!main) return;
  CAccessor<CMemberArrayStructAtom<QString>> accessor(main, CMainPreferences::__RecentFiles);
  CMainPreferences::InsertRecentFile(accessor.Value(), path);
}

// ---- dialog positions ----

namespace {

CDataObject* FindContextFolder(const CDataObject* main, const CAtom& context) {
  for (CDataObject* child : main->GetChildren())
    if (child->IsKindOf(CDummy::ClassReg()) && child->GetName() == context) return child;
  return nullptr;
}

}  // namespace

CDialogPosition* CPreferences::GetDialogPositionOrNot(const CAtom& context, const CAtom& dialogName,
                                                      bool sharedByContexts) {
  const CDataObject* parent = GetPreferences();
  if (parent && !sharedByContexts) parent = FindContextFolder(parent, context);
  if (!parent) return nullptr;
  for (CDataObject* child : parent->GetChildren())
    if (child->IsKindOf(CDialogPosition::ClassReg()) && child->GetName() == dialogName)
      return static_cast<CDialogPosition*>(child);
  return nullptr;
}

CDialogPosition* CPreferences::GetDialogPosition(const CAtom& context, const CAtom& dialogName,
                                                 bool sharedByContexts) {
  if (CDialogPosition* found = GetDialogPositionOrNot(context, dialogName, sharedByContexts)) return found;
  CDataObject* parent = GetPreferences();
  if (!parent) return nullptr;
  if (!sharedByContexts) {
    CDataObject* folder = FindContextFolder(parent, context);
    if (!folder) {
      folder = CDummy::Create_();
      folder->SetParent(parent);
      SetMemberValue(folder, CDataObject::__Name, context);
    }
    parent = folder;
  }
  CDialogPosition* position = CDialogPosition::Create_();
  position->SetParent(parent);
  position->SetName(dialogName);
  return position;
}
