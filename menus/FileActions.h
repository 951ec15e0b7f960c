#pragma once
// The scene-file commands of the application menu and of their keys. Each forwards to the
// workspace manager, the application's main window or the logo button's
// menu. All run on the calling thread (they open file dialogs and interface windows) without the
// services; none takes parameters.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// A new untitled scene becomes current.
class CActionNewFile : public CUserAction {
  POM_USER_ACTION(CActionNewFile)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Asks for a scene file and opens it.
class CActionOpenFile : public CUserAction {
  POM_USER_ACTION(CActionOpenFile)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Closes the current scene, asking whether to save its changes.
class CActionCloseFile : public CUserAction {
  POM_USER_ACTION(CActionCloseFile)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Opens the current scene's file again, through the reload question; only for a scene saved to or
// loaded from a file and modified since.
class CActionReloadFile : public CUserAction {
  POM_USER_ACTION(CActionReloadFile)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
  static bool CanSelfExec();
};

// Saves the current scene; a new untitled one asks for its path like "Save Scene As...".
class CActionSaveFile : public CUserAction {
  POM_USER_ACTION(CActionSaveFile)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Asks for a path and saves the current scene there.
class CActionSaveFileAs : public CUserAction {
  POM_USER_ACTION(CActionSaveFileAs)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Asks for files to import into the current scene.
class CActionImportFromFile : public CUserAction {
  POM_USER_ACTION(CActionImportFromFile)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Asks for a character exported from DAZ Studio and imports it.
class CActionImportFromDaz : public CUserAction {
  POM_USER_ACTION(CActionImportFromDaz)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};


// Closes the main window, which starts the ordinary exit with its questions about unsaved work.
class CActionQuit : public CUserAction {
  POM_USER_ACTION(CActionQuit)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Opens the application menu with its "Recent Scenes" sub-menu; only while the list has paths.
class CActionRecentScenes : public CUserAction {
  POM_USER_ACTION(CActionRecentScenes)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
  static bool CanSelfExec();
};

// Opens the application menu with its "Help" sub-menu.
class CActionHelpMenu : public CUserAction {
  POM_USER_ACTION(CActionHelpMenu)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
