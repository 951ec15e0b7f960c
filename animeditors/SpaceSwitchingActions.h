#pragma once
// The commands of the space-switching dialog.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Parameters: the object the transform window shows (CObject3D*) and its layer (CAnimStack*).
// Requests the space-switching dialog for the objects selected in that object's scene: remembers
// them, marks the dialog as wanted and opens it (or says that the scene has no spaceable
// controller).
class CActionOpenSpaceSwitchingDialogForKeyCreationOrModification : public CUserAction {
  POM_USER_ACTION(CActionOpenSpaceSwitchingDialogForKeyCreationOrModification)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameter: the new space (CObject3D*, null: the hierarchy parent). For every keyed layer of the
// current animation, the keys at the frames of the selected keys of the current layer move into
// the new space for the selected controllers of the current character, keeping their poses.
class CActionModifySpaceSwitchingKey : public CUserAction {
  POM_USER_ACTION(CActionModifySpaceSwitchingKey)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
