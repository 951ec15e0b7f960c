/*
 * Drives the child process through one of two paths and reports to its parent by lines on stdout
 * and an exit status. The restart path pumps Qt events until the analytics replies are in. The
 * other path needs an installed crash handler, saves and loads documents, prints the facts about
 * them and the window, and ends in a deliberate crash, so it returns a status only when a step
 * before that fails.
 */
#include "shell/tests/program/CrashChild.h"

#include "app/services/AppTools.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/Atom.h"
#include "objectmodel/FileObject.h"
#include "online/CrashHandler.h"
#include "online/CustomGoogleAnalytics.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sys/mman.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace pomtest::crashchild {

namespace {

void Print(const QString& line) {
  fprintf(stdout, "%s\n", line.toUtf8().constData());
  // A crash does not flush stdio buffers, so without this, lines written to a pipe would be lost
  // with the process.
  fflush(stdout);
}

void Spin(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

[[noreturn]] void Crash(const QByteArray& mode) {
  if (mode == "abort") abort();
  // A write to a page that may not be written: a real fault, not a raised signal.
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
  // Reached only if the write did not fault; it keeps the function from returning.
  abort();
}

}  // namespace

int Run(const QByteArray& mode) {
  if (mode == "restart") {
    CCustomGoogleAnalytics* analytics = CCustomGoogleAnalytics::GetOrNot();
    // Status 0 needs a client with no replies left; a missing client, or replies still pending
    // after 60 seconds, gives 2.
    QElapsedTimer clock;
    clock.start();
    while (analytics && analytics->PendingReplies() > 0 && clock.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return analytics && analytics->PendingReplies() == 0 ? 0 : 2;
  }
  if (!Breakpad::CrashHandler::instance()->IsInstalled()) {
    Print(QStringLiteral("NO_HANDLER"));
    return 3;
  }
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  const QString work = QDir::homePath() + QStringLiteral("/scenes/");
  // Makes a folder, not a file, named x.pom, so that one document's path has the extension in the
  // middle too.
  QDir().mkpath(work + QStringLiteral("x.pom"));
  CFileObject* first = workspace->GetCurrentDocument();
  for (const char* name : {"a.pom", "B.POM", "x.pom/b.pom"})
    if (!first->Save(work + QString::fromUtf8(name), nullptr, false, true)) return 4;
  for (const char* name : {"a.pom", "B.POM", "x.pom/b.pom"})
    if (!workspace->LoadFile(work + QString::fromUtf8(name), false)) return 5;
  for (int i = 0; i < 2; ++i) workspace->CreateNewFile()->SetName(CAtom(QStringLiteral("Scene")));

  QFile original(work + QStringLiteral("B.POM"));
  if (!original.open(QIODevice::ReadOnly)) return 6;
  // The hash is taken from the file on disk before the crash.
  Print(QStringLiteral("B_SHA1 ") +
        QCryptographicHash::hash(original.readAll(), QCryptographicHash::Sha1).toHex());
  QString crash;
  apptools::GetAppDataCrashDirectory(crash);
  QString documents;
  apptools::GetDocumentsDirectory(documents);
  Print(QStringLiteral("CRASH_FOLDER ") + crash);
  Print(QStringLiteral("DOCUMENTS ") + documents);
  Print(QStringLiteral("WORK ") + work);
  const unsigned long long window = Breakpad::CrashHandler::instance()->getPomeliaWindowId();
  Spin(300);
  QProcess info;
  info.start(QStringLiteral("/usr/bin/xwininfo"), {QStringLiteral("-id"), QString::number(window)});
  info.waitForFinished(20000);
  // If the tool fails to run, there are no lines to match and the crash still follows.
  for (const QByteArray& line : info.readAll().split('\n')) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith("Width:") || trimmed.startsWith("Height:")) Print(QString::fromUtf8(trimmed));
  }
  Crash(mode);
}

}  // namespace pomtest::crashchild
