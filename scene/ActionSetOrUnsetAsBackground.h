#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CScene;

// Marks the selected objects that can be background objects (characters, unskinned meshes) as
// background, or clears the mark. Parameter: true to mark, false to clear (`bool`).
class CActionSetOrUnsetAsBackground : public CUserAction {
  POM_USER_ACTION(CActionSetOrUnsetAsBackground)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // The change itself on the selection of `scene`: "Flags" bit 0x200 set or cleared on every
  // selected 3D object that answers CanBeSetAsBackground; other objects are left as they are.
  static void Apply(CScene* scene, bool background);
};
