#include "app/internal/ShellWorkspace.h"

#include <QDebug>
#include <QString>

namespace {

// Until the workspace manager is part of the program the shell has no documents: nothing is
// opened, and the application may always close.
void NoNewFile() {}
void NoLoadOrImport(const QString& path, const QString& suffix) {
  qWarning() << "No workspace to open" << path << "as" << suffix;
}
bool NoExit() {
  return true;
}

CShellWorkspace Defaults() {
  return CShellWorkspace{&NoNewFile, &NoLoadOrImport, &NoExit};
}

}  // namespace

CShellWorkspace& ShellWorkspace() {
  static CShellWorkspace workspace = Defaults();
  return workspace;
}

void ResetShellWorkspace() {
  ShellWorkspace() = Defaults();
}
