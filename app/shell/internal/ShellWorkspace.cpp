/*
 * Routes the shell's workspace commands through a replaceable table of three functions, which by
 * default forward to the workspace manager.
 */
#include "app/shell/internal/ShellWorkspace.h"

#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

namespace {

void NewFile() {
  CWorkspaceManager::Get()->NewFile();
}

void ChoseLoadOrImport(const QString& path, const QString& suffix) {
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  workspace->ChoseLoadOrImport(path, suffix);
  // There may be no current document after the call; the log then shows an empty name.
  const CFileObject* current = workspace->GetCurrentDocument();
  qCInfo(lcShell) << "current document" << (current ? current->GetName().GetName() : QString()) << "of"
                  << workspace->GetDocumentCount();
}

bool Exit() {
  return CWorkspaceManager::Get()->Exit();
}

CShellWorkspace Defaults() {
  return CShellWorkspace{&NewFile, &ChoseLoadOrImport, &Exit};
}

}  // namespace

CShellWorkspace& ShellWorkspace() {
  static CShellWorkspace workspace = Defaults();
  return workspace;
}

void ResetShellWorkspace() {
  // Assigns into the same object, so references obtained earlier from ShellWorkspace() stay valid.
  ShellWorkspace() = Defaults();
}
