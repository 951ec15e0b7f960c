#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CUserActionInfoBase;

// The commands that switch the Create Joint and Insert Joint tools on and off from the keyboard
// (J toggles Create Joint by default): the tool is ended when it is the running interactive tool,
// otherwise started. Available in the rigging context only. Flags 0x21, no parameters.
class CActionToggleCreateJointButton : public CUserAction {
  POM_USER_ACTION(CActionToggleCreateJointButton)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

class CActionToggleInsertJointButton : public CUserAction {
  POM_USER_ACTION(CActionToggleInsertJointButton)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

namespace jointtools {

// Ends the running interactive tool when it was made from `tool`, else starts `tool`.
void ToggleTool(const CUserActionInfoBase& tool);
// Whether the current scene is in the rigging context (interface context 0).
bool InRiggingContext();

}  // namespace jointtools
