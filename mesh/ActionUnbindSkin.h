#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CScene;

// Unbinds the skin of the selected meshes and of every mesh of the characters whose objects (the
// character, its joints or controllers) are selected: each skinned one whose skin is not locked
// loses its weights and posts "Skinning / <name> skin detached successfully."; meshes that are not
// skinned (a prop parented under a joint) and locked skins are left as they are. A mesh selected
// itself also leaves its character for the scene, keeping its place in the world. Parameter: the
// scene (CDataObject*); without it, the current scene. Undoable as one step.
class CActionUnbindSkin : public CUserAction {
  POM_USER_ACTION(CActionUnbindSkin)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // Whether the current scene's selection holds a skinned mesh, or a character with one, to unbind.
  static bool CanSelfExec();
  // Run from a button or shortcut: runs the command with the current scene.
  static void SelfExec();

  // The change itself on the selection of `scene`; returns the number of meshes unbound.
  static int Apply(CScene* scene);
};
