#pragma once

class QString;

// The workspace operations that the application object and the main window call. Each entry
// starts bound to the workspace manager; tests of the application shell replace them to observe
// the calls (and restore them with ResetShellWorkspace).
struct CShellWorkspace {
  // A new, empty document (CWorkspaceManager::NewFile).
  void (*newFile)();
  // Loads the file when its suffix is "pom", imports it otherwise (CWorkspaceManager::
  // ChoseLoadOrImport).
  void (*choseLoadOrImport)(const QString& path, const QString& suffix);
  // Asks to close every document; false keeps the application open (CWorkspaceManager::Exit).
  bool (*exit)();
};

CShellWorkspace& ShellWorkspace();
void ResetShellWorkspace();
