/*
 * Routes one command pair to two families of commands by the interface context, read afresh at
 * each execution. SelfExec passes the action manager the class's ActionInfo with an empty
 * parameter list, and Execute then calls the SelfExec of the command it picks. The two classes
 * keep no state of their own and mirror each other branch for branch.
 */
#include "animeditors/VertexSelectionOrKeyGapActions.h"

#include "animeditors/StackerTimingActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "mesh/VertexSelectionActions.h"
#include "ui/dialogs/DialogManager.h"

// Synchronous (0x40) and outside the services' before-action work (0x01): the command chosen
// below is the one that runs, is logged and is undone.
CUserActionInfo<CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation>
    CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation::ActionInfo(
        "CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation", 0x41);
CUserActionInfo<CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation>
    CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation::ActionInfo(
        "CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation", 0x41);

namespace {

// Context 1 counts as animation. Any other value, or no dialog manager at all, gives false and
// leads to the vertex selection branch.
bool InAnimationContext() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs && dialogs->GetInterfaceContext() == 1;
}

}  // namespace

void CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation::Execute(const CParamListBase&,
                                                                            CParamList**) {
  // Only the vertex command is asked CanSelfExec first; when it declines, nothing is started.
  if (InAnimationContext())
    CActionIncreaseKeyGap::SelfExec();
  else if (CActionExpandVerticesSelection::CanSelfExec())
    CActionExpandVerticesSelection::SelfExec();
}

void CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation::Execute(const CParamListBase&,
                                                                            CParamList**) {
  // The context decides before the vertex selection is consulted, so a contractible selection is
  // left alone in animation.
  if (InAnimationContext())
    CActionDecreaseKeyGap::SelfExec();
  else if (CActionContractVerticesSelection::CanSelfExec())
    CActionContractVerticesSelection::SelfExec();
}

void CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}
