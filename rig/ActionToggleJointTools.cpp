/*
 * Switches the two joint tools on and off by command. Both actions follow the same path: SelfExec
 * sends the action through the action manager, and Execute calls ToggleTool with the action info
 * of the tool concerned. The actions hold no state of their own; whether a tool is running is
 * asked of the manager at each toggle.
 */
#include "rig/ActionToggleJointTools.h"

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "rig/ActionCreateJoint.h"
#include "rig/ActionInsertJoint.h"
#include "ui/dialogs/DialogManager.h"

CUserActionInfo<CActionToggleCreateJointButton> CActionToggleCreateJointButton::ActionInfo(
    "CActionToggleCreateJointButton", 0x21);
CUserActionInfo<CActionToggleInsertJointButton> CActionToggleInsertJointButton::ActionInfo(
    "CActionToggleInsertJointButton", 0x21);

namespace jointtools {

void ToggleTool(const CUserActionInfoBase& tool) {
  CUserActionManager* manager = CUserActionManager::Get();
  const CInteractiveUserAction* active = manager->GetActiveTool();
  // Tools are compared by the address of their static action info, so another running tool counts
  // as not active and the requested one is begun.
  if (active && &active->GetActionInfo() == &tool)
    manager->EndInteractiveAction();
  else
    manager->BeginInteractiveAction(tool);
}

bool InRiggingContext() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  // Without a dialog manager the answer is false, which makes the commands unavailable.
  return manager && manager->GetInterfaceContext() == 0;
}

}  // namespace jointtools

void CActionToggleCreateJointButton::Execute(const CParamListBase&, CParamList**) {
  jointtools::ToggleTool(CActionCreateJoint::ActionInfo);
}

bool CActionToggleCreateJointButton::CanSelfExec() {
  return jointtools::InRiggingContext();
}

void CActionToggleCreateJointButton::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionToggleInsertJointButton::Execute(const CParamListBase&, CParamList**) {
  jointtools::ToggleTool(CActionInsertJoint::ActionInfo);
}

bool CActionToggleInsertJointButton::CanSelfExec() {
  return jointtools::InRiggingContext();
}

void CActionToggleInsertJointButton::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}
