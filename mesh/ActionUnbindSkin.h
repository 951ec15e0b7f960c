#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CScene;

// Unbinds the skin of the selected meshes and of every mesh of the characters whose objects (the
// character, its joints or controllers) are selected: each
// skinned one loses its weights and posts "Skinning / <name> skin detached successfully.". No
// parameter. Undoable as one step.
class CActionUnbindSkin : public CUserAction {
  POM_USER_ACTION(CActionUnbindSkin)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // Run from a button or shortcut: runs the command through the action manager.
  static void SelfExec();

  // The change itself on the selection of `scene`; returns the number of meshes unbound.
  static int Apply(CScene* scene);
};
