#include "animeditors/VertexSelectionOrKeyGapActions.h"

#include "animeditors/StackerTimingActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "mesh/VertexSelectionActions.h"
#include "ui/core/UiHooks.h"
#include "ui/dialogs/DialogManager.h"

#include <Qt>

// Synchronous (0x40) and outside the services' before-action work (0x01): the command chosen
// below is the one that runs, is logged and is undone.
CUserActionInfo<CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation>
    CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation::ActionInfo(
        "CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation", 0x41);
CUserActionInfo<CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation>
    CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation::ActionInfo(
        "CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation", 0x41);

namespace {

bool InAnimationContext() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs && dialogs->GetInterfaceContext() == 1;
}

// "+" and "-" in the interface's own key table.
bool BindDefaultKeys() {
  UiKeyMap().emplace(Qt::Key_Plus, CAtom("IncreaseVerticesSelectionInRiggingAndKeyGapInAnimation"));
  UiKeyMap().emplace(Qt::Key_Minus, CAtom("DecreaseVerticesSelectionInRiggingAndKeyGapInAnimation"));
  return true;
}

[[maybe_unused]] const bool s_keysBound = BindDefaultKeys();

}  // namespace

void CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation::Execute(const CParamListBase&,
                                                                            CParamList**) {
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
  if (InAnimationContext())
    CActionDecreaseKeyGap::SelfExec();
  else if (CActionContractVerticesSelection::CanSelfExec())
    CActionContractVerticesSelection::SelfExec();
}

void CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}
