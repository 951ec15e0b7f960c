#include "menus/ShortCutManager.h"

#include "app/preferences/PreferencesHooks.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "menus/ShortCutPreferences.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/SingletonDestruction.h"
#include "ui/core/UiHooks.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <exception>

CShortCutManager* CShortCutManager::_Instance = nullptr;

const QString CShortCutManager::ShortcutFileName = QStringLiteral("pomeliaShortcuts.pom");
const QString CShortCutManager::ReadFailedText =
    QStringLiteral("Unable to read shortcuts file.\nThis file's location is %1");
const QString CShortCutManager::WriteFailedText =
    QStringLiteral("Unable to write shortcuts file.\nThis file's location is %1");

namespace {

// The file's root is destroyed while the object model's registries still exist: in the message
// step, which runs before any singleton is destroyed.
class CShortCutManagerDestructor : public SingletonDestructor<CShortCutManager> {
 public:
  void MessageStep() override { CShortCutManager::Release(); }
};
CShortCutManagerDestructor s_destructor;

// The preferences read the shortcut file right after their own; the key handler of the GL host and
// the buttons' tooltips read the bindings.
bool InstallHooks() {
  PreferencesHooks().loadShortcuts = [] { CShortCutManager::Get(); };
  CUiHooks& hooks = UiHooks();
  hooks.shortcutAction = [](int key, bool autoRepeat, unsigned modifiers) {
    return CShortCutManager::Get()->GetShortCutAction(static_cast<unsigned>(key), autoRepeat, modifiers);
  };
  hooks.shortcutKeyText = [](const CAtom& action, QString& text) {
    for (const CShortcutInfo* row : CShortCutManager::Get()->GetPreferences()->GetShortcutsInfo()) {
      if (row->KeyCode != 0 && row->Action == action) {
        text = row->KeyDescription;
        return true;
      }
    }
    return false;
  };
  return true;
}

[[maybe_unused]] const bool s_hooksInstalled = InstallHooks();

void PostWarning(const QString& text) {
  qWarning().noquote() << text;
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogWarning, true);
}

}  // namespace

CShortCutManager* CShortCutManager::Get() {
  if (!_Instance) {
    _Instance = new CShortCutManager;
  }
  return _Instance;
}

void CShortCutManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CShortCutManager::CShortCutManager() {
  // Members are read only once the class registry is complete (see CPreferences::Load).
  CDataObjectContentRegManager::FinalizeAll();
  NewRoot();
  if (LoadFromFile()) {
    _preferences->RecomputeShortcutInfo();
  } else {
    _preferences = static_cast<CShortCutPreferences*>(CShortCutPreferences::ClassReg()->CreateObject());
    _preferences->SetParent(_fileRoot);
  }
  _preferences->AddHardcodedShortcutInfo();
  _lastKeyCode = 0;
}

CShortCutManager::~CShortCutManager() {
  if (_fileRoot) _fileRoot->Destroy();
}

void CShortCutManager::NewRoot() {
  if (_fileRoot) _fileRoot->Destroy();
  _fileRoot = CFileObject::Create_();
  // No change of the bindings is ever an undo step of a document.
  _fileRoot->SetUndoSuspended(true);
  _preferences = nullptr;
}

QString CShortCutManager::GetFilePath() const {
  QString folder;
  apptools::GetDocumentsDirectory(folder);
  return folder + ShortcutFileName;
}

bool CShortCutManager::LoadFromFile() {
  const QString path = GetFilePath();
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  bool loaded = false;
  try {
    CFileStream stream(&file, false, false);
    _fileRoot->Load(stream, nullptr);
    _fileRoot->NotifyFileLoaded();
    _preferences = static_cast<CShortCutPreferences*>(_fileRoot->GetChild(CShortCutPreferences::ClassReg()));
    loaded = _preferences != nullptr;
  } catch (const std::exception& error) {
    qWarning() << "Shortcut file" << path << "failed to load:" << error.what();
  } catch (...) {
    qWarning() << "Shortcut file" << path << "failed to load";
  }
  file.close();
  if (!loaded) {
    // Nothing of the damaged file is kept; the defaults are used and the file is set aside, so the
    // next start does not meet it again.
    NewRoot();
    PostWarning(ReadFailedText.arg(path));
    MoveDamagedFileAside(path);
    return false;
  }
  if (_fileRoot->VersionNumberIsStrictlyPreviousTo(19, 2, 1, 0))
    _preferences->TranslateShortcutMap16To7BitsOffset_AC_To_V2000();
  return true;
}

void CShortCutManager::MoveDamagedFileAside(const QString& path) {
  QString folder;
  apptools::GetDocumentsDirectory(folder);
  const QString base = QFileInfo(ShortcutFileName).completeBaseName();
  QString moved;
  for (int n = 1;; ++n) {
    moved = folder + base + QStringLiteral("_RENAMED_%1.pom").arg(n);
    if (!QFileInfo::exists(moved)) break;
  }
  if (!QFile::rename(path, moved)) qWarning() << "Moving the damaged shortcut file aside failed:" << moved;
}

bool CShortCutManager::SaveToFile() {
  const QString path = GetFilePath();
  const bool saved = _fileRoot->Save(path, nullptr, false, false);
  if (!saved) PostWarning(WriteFailedText.arg(path) + QStringLiteral("\n") + _fileRoot->GetLastSaveError());
  return saved;
}

CAtom CShortCutManager::GetShortCutAction(unsigned key, bool autoRepeat, unsigned modifiers) {
  const uint32_t code = key * 128u + (modifiers & 7u);
  if (!autoRepeat) {
    // A fresh press ends the held-key commands (view navigation and brush resizing).
    if (CCustomControlGL* host = MainGLHost()) {
      host->ShortcuttedTranslateZoomRotateWhilePaint(0);
      host->ShortcuttedResizeBrushWhilePaint(0);
    }
  }
  _lastKeyCode = code;
  const CShortCutPreferences::KeyMap& map = _preferences->GetShortCutMap();
  auto found = map.find(code);
  if (found == map.end() || !_preferences->IsInTheRightMode(found->second)) return CAtom();
  return found->second;
}
