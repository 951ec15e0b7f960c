#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Undo and redo of a scene's document: each takes the scene and undoes (redoes) the last (next)
// action that changed the document, with the steps around it that changed nothing stored. From a
// button or a shortcut they act on the dialog manager's current scene, and only when the
// workspace's current document has something to undo (redo).
class CActionUndo : public CUserAction {
  POM_USER_ACTION(CActionUndo)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

class CActionRedo : public CUserAction {
  POM_USER_ACTION(CActionRedo)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};
