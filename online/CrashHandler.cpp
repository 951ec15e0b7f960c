/*
 * Installs a process-wide exception handler and, once it has produced a dump, gathers diagnostics
 * and rescues open documents. The callback first writes the action log, preferences and a
 * screenshot into the dump folder and zips that folder. It then saves a copy of each open
 * document, writes a marker file, and deletes the loose files only if the archive succeeded. The
 * callback is a free function that reaches this code through the singleton, and the handler itself
 * is held in a static pointer.
 */
#include "online/CrashHandler.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/services/AppTools.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "online/CustomGoogleAnalytics.h"
#include "online/ScreenshotManager.h"
#include "online/internal/ExceptionHandler.h"

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace Breakpad {

class CrashHandlerPrivate {
 public:
  static ExceptionHandler* _pHandler;

  static void InitCrashHandler(const QString& reportPath) {
    // A later call keeps the first handler and its folder; the new path is ignored.
    if (_pHandler) return;
    const QByteArray path = reportPath.toUtf8();
    _pHandler = new ExceptionHandler(path.toStdString(), DumpCallback, nullptr);
  }
};

ExceptionHandler* CrashHandlerPrivate::_pHandler = nullptr;

namespace {

// Arms the alarm that ends the process when a crash-time step hangs (on a lock the crashed
// thread holds, on the display); disarmed when the step ends.
class StepAlarm {
 public:
  // A process has a single alarm timer, so these objects must not be nested: the inner destructor
  // would also cancel the outer one's limit.
  StepAlarm() { alarm(CrashHandler::StepTimeout); }
  ~StepAlarm() { alarm(0); }
  StepAlarm(const StepAlarm&) = delete;
  StepAlarm& operator=(const StepAlarm&) = delete;
};

const QString& ArchiveName() {
  static const QString name = QStringLiteral("crash.zip");
  return name;
}

}  // namespace

CrashHandler* CrashHandler::instance() {
  static CrashHandler handler;
  return &handler;
}

CrashHandler::CrashHandler() : _d(new CrashHandlerPrivate) {
  CrashHandlerPrivate::_pHandler = nullptr;
}

CrashHandler::~CrashHandler() {
  delete CrashHandlerPrivate::_pHandler;
  CrashHandlerPrivate::_pHandler = nullptr;
  delete _d;
}

void CrashHandler::Init(const QString& reportPath) {
  CrashHandlerPrivate::InitCrashHandler(reportPath);
}

bool CrashHandler::IsInstalled() const {
  return CrashHandlerPrivate::_pHandler && CrashHandlerPrivate::_pHandler->IsInstalled();
}

// Packs the folder and its subfolders, returning false at the first file that can't be read or
// stored. A false result can leave a partial archive on disk, so callers must go by the result and
// not by whether the file exists.
bool CrashHandler::ZipFolder(const QString& folder, const QString& zipPath) {
  QuaZip zip(zipPath);
  if (!zip.open(QuaZip::mdCreate)) {
    qWarning("testCreate(): zip.open(): %d", zip.getZipError());
    return false;
  }
  zip.setComment(QStringLiteral("Sign+"));
  QByteArray buffer(65536, Qt::Uninitialized);
  const QString archive = QFileInfo(zipPath).absoluteFilePath();
  const QDir root(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    const QString path = info.absoluteFilePath();
    // The archive may lie inside the folder being packed, as it does for crash dumps, and must not
    // be added to itself.
    if (path == archive) continue;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
      qWarning("testCreate(): inFile.open(): %s", qUtf8Printable(in.errorString()));
      return false;
    }
    QuaZipFile out(&zip);
    // Entries are named relative to the folder: with folder /d, the file /d/sub/a.txt is stored as
    // sub/a.txt.
    if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(root.relativeFilePath(path), path))) {
      qWarning("testCreate(): outFile.open(): %d", out.getZipError());
      return false;
    }
    bool readFailed = false;
    while (!in.atEnd()) {
      const qint64 n = in.read(buffer.data(), buffer.size());
      if (n < 0) {
        readFailed = true;
        break;
      }
      // An empty read ends the copy even if atEnd() still reports more, which would otherwise loop
      // forever.
      if (n == 0) break;
      if (out.write(buffer.constData(), n) != n) break;
    }
    if (readFailed || out.getZipError() != UNZ_OK) {
      qWarning("testCreate(): outFile.putChar(): %d", out.getZipError());
      return false;
    }
    // Closing finishes the compressed entry, so an error may show up only now and has to be
    // checked again.
    out.close();
    if (out.getZipError() != UNZ_OK) {
      qWarning("testCreate(): outFile.close(): %d", out.getZipError());
      return false;
    }
  }
  zip.close();
  // An archive whose directory could not be written is no archive: the files must stay.
  if (zip.getZipError() != 0) {
    qWarning("testCreate(): zip.close(): %d", zip.getZipError());
    return false;
  }
  return true;
}

// Each step sits in its own scope to get a fresh time limit. Zipping comes last because it packs
// what the earlier steps wrote to the folder; only its result is returned, so a missing log or
// screenshot does not count as failure.
bool CrashHandler::CreateAndZipFiles(const QString& dumpPath) {
  {
    StepAlarm step;
    if (CUserActionManager* actions = CUserActionManager::GetOrNot()) actions->WriteActionLog();
  }
  {
    StepAlarm step;
    if (CPreferences* preferences = CPreferences::Get()) {
      const QString path = dumpPath + QStringLiteral("/Pref.pom");
      preferences->SavePreferences(&path);
    }
  }
  {
    StepAlarm step;
    ScreenshotManager screenshots(dumpPath, QStringLiteral("screenshot"), true);
    screenshots.SaveScreen(_windowId, QString());
  }
  StepAlarm step;
  return ZipFolder(dumpPath, QDir(dumpPath).filePath(ArchiveName()));
}

// Puts the copy beside the original and keeps the suffix's letter case: /a/Plan.POM gives
// /a/Plan_crash.POM, while /a/Plan gives /a/Plan_crash.pom.
QString CrashHandler::CrashCopyPath(const QString& documentPath) {
  static const QString suffix = QStringLiteral(".pom");
  if (documentPath.endsWith(suffix, Qt::CaseInsensitive)) {
    QString copy = documentPath;
    copy.insert(copy.size() - suffix.size(), QStringLiteral("_crash"));
    return copy;
  }
  return documentPath + QStringLiteral("_crash.pom");
}

// The folder must end in a slash, since Autosave/ is appended directly. Slashes in the name become
// underscores so that it stays one file name: A/B gives A_B_crash.pom.
QString CrashHandler::NeverSavedCopyPath(const QString& documentsFolder, const QString& name) {
  QString safe = name;
  safe.replace(QLatin1Char('/'), QLatin1Char('_'));
  return documentsFolder + QStringLiteral("Autosave/") + safe + QStringLiteral("_crash.pom");
}

QString CrashHandler::FreePath(const QString& path) {
  if (!QFileInfo::exists(path)) return path;
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  // A dot counts as a suffix only after at least one character of the file name. In /a.b/x the dot
  // belongs to the folder, and in /a/.pom it starts the name, so the number goes at the very end.
  const bool hasSuffix = dot > slash + 1;
  const QString stem = hasSuffix ? path.left(dot) : path;
  const QString suffix = hasSuffix ? path.mid(dot) : QString();
  for (int n = 2;; ++n) {
    const QString candidate = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(suffix);
    if (!QFileInfo::exists(candidate)) return candidate;
  }
}

// The dump folder is not used: copies go beside the originals or into Autosave, where the user can
// find them.
void CrashHandler::SaveUserFiles(const QString&) {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  if (!workspace) return;
  QString documents;
  apptools::GetDocumentsDirectory(documents);
  const size_t count = workspace->GetDocumentCount();
  for (size_t i = 0; i < count; ++i) {
    // Renewed for each document, so the time limit does not shrink as more documents are open.
    StepAlarm step;
    CFileObject* document = workspace->GetDocument(unsigned(i));
    if (!document) continue;
    document->DoUpdateMemberValue(CDataObject::__Name);
    const QString name = document->GetName().GetName();
    QString path;
    if (document->IsUntitled()) {
      QDir().mkpath(documents + QStringLiteral("Autosave"));
      path = NeverSavedCopyPath(documents, name);
    } else {
      // For a document that has been saved before, the name serves as its file path.
      path = CrashCopyPath(name);
    }
    // The copy keeps the document's saved state: the process ends right after anyway.
    document->Save(FreePath(path), nullptr, false, true);
  }
}

// Runs after the dump is written. Documents are saved after zipping, so a slow or failing save
// can't cost the archive.
bool DumpCallback(const char* dumpPath, const char*, void*, bool) {
  const QString folder = QString::fromUtf8(dumpPath);
  CrashHandler* handler = CrashHandler::instance();
  const bool archived = handler->CreateAndZipFiles(folder);
  handler->SaveUserFiles(folder);
  // Covers everything from here to the return, both the marker and the clean-up.
  StepAlarm step;
  const QString markerName = CCustomGoogleAnalytics::_sCrashFileName;
  QFile marker(QDir(folder).filePath(markerName));
  if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    marker.write("crash");
    marker.close();
  }
  // What was not archived stays where it is.
  if (!archived) return true;
  const QDir dir(folder);
  // Lists the top level only, so files in subfolders remain although the archive holds them too.
  for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.*")}, QDir::Files | QDir::Hidden)) {
    // The archive and the marker are the two results that must outlive the clean-up.
    if (file.fileName() == ArchiveName() || file.fileName() == markerName) continue;
    QFile::remove(file.absoluteFilePath());
  }
  return true;
}

}  // namespace Breakpad
