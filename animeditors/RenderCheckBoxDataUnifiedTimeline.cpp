/*
 * Wraps the base class's switch in a save and restore of the scene's time bar state, and falls
 * back to the plain switch when no layer or scene is current.
 */
#include "animeditors/RenderCheckBoxDataUnifiedTimeline.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/TimelineActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

void CRenderCheckBoxDataUnifiedTimeline::SetCheck(bool checked) {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  CAnimStack* stack = dialogs ? dynamic_cast<CAnimStack*>(dialogs->GetCurrentStack()) : nullptr;
  CScene* scene = dialogs ? scenedocument::AsScene(dialogs->GetCurrentScene()) : nullptr;
  if (!stack || !scene) {
    CRenderCheckBoxData::SetCheck(checked);
    return;
  }
  CTimeBarInfo range;
  // Range and time must both be read before the base call; afterwards the scene would answer from
  // the place the new setting selects.
  scene->GetTimeBarInfo(range);
  const int time = scene->GetCurrentTimeOnTimeLine();
  CRenderCheckBoxData::SetCheck(checked);
  scene->SetTimeBarInfo(range);
  CUserActionManager::Get()->ExecuteAction(
      CActionSetCurrentTime::ActionInfo,
      CParamList(3, new CParameterDirect<CAnimation*>(stack->GetAnimation()), new CParameterDirect<int>(time),
                 new CParameterDirect<CAnimStack*>(stack)),
      nullptr);
}
