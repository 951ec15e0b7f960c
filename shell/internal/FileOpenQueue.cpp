#include "shell/internal/FileOpenQueue.h"

#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>
#include <QTimer>

#include <deque>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

namespace {

// How often a waiting file checks whether the running command has ended, in milliseconds.
constexpr int RetryInterval = 50;

std::deque<QString>& Pending() {
  static std::deque<QString> pending;
  return pending;
}
// A file is being opened: files queued meanwhile are opened by the loop that opens it.
bool gOpening = false;
// A retry is scheduled.
bool gRetryScheduled = false;

bool CommandRuns() {
  const CUserActionManager* actions = CUserActionManager::GetOrNot();
  return actions && actions->IsActionRunning();
}

void OpenPending();

// Loads a document file ("pom" suffix, in any case) or imports a model, then reports which
// document is current.
void Open(const QString& path) {
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  workspace->ChoseLoadOrImport(path, QFileInfo(path).suffix());
  const CFileObject* current = workspace->GetCurrentDocument();
  qCInfo(lcShell) << "current document" << (current ? current->GetName().GetName() : QString()) << "of"
                  << workspace->GetDocumentCount();
}

void ScheduleRetry() {
  QCoreApplication* app = QCoreApplication::instance();
  if (gRetryScheduled || !app) return;
  gRetryScheduled = true;
  QTimer::singleShot(RetryInterval, app, [] {
    gRetryScheduled = false;
    OpenPending();
  });
}

void OpenPending() {
  if (gOpening) return;
  struct Opening {
    Opening() { gOpening = true; }
    ~Opening() { gOpening = false; }
  } opening;
  while (!Pending().empty()) {
    if (CommandRuns()) {
      ScheduleRetry();
      break;
    }
    const QString path = Pending().front();
    Pending().pop_front();
    Open(path);
  }
}

}  // namespace

void OpenFileWhenNoCommandRuns(const QString& path) {
  Pending().push_back(path);
  OpenPending();
}

int PendingFileOpenCount() {
  return int(Pending().size());
}
