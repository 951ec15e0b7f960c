#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CRenderComboText;

// The Face window's set-up file commands. Both run on the calling thread (flag 0x40), without a
// log line of their own: the workspace manager asks for the path with its file dialog and runs
// ExportBlendshapeSetUp or ImportBlendshapeSetUp with it, which are logged with their path.

// Saves the selected blendshape controllers to a set-up file. Offered while at least one blendshape
// controller is selected.
class CActionSaveBlendshapeSetUp : public CUserAction {
  POM_USER_ACTION(CActionSaveBlendshapeSetUp)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Loads a set-up file onto the current character. Offered while the Face window exists and its mesh
// combo lists at least one mesh.
class CActionLoadBlendshapeSetUp : public CUserAction {
  POM_USER_ACTION(CActionLoadBlendshapeSetUp)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  // The Face window's mesh combo, set by the window when it is built and cleared when it is
  // destroyed; null while there is no Face window. The combo's list is read as it stands.
  static CRenderComboText* _comboBlendshapeMesh;
};
