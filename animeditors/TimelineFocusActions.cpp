/*
 * Fits the scene's time bar range to a whole animation or to one layer's selected keys. SelfExec
 * looks up the dialog manager's current object and sends it through the action manager as the only
 * parameter; Execute unpacks it and StaticExecute does the work. CTimelineMinibar computes the new
 * range, and the scene is written only when that computation reports success.
 */
#include "animeditors/TimelineFocusActions.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/TimelineMinibar.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

// The range is view state: the commands leave no undo step, and keep their log line all the same.
CUserActionInfo<CActionTimelineFocusAnimation> CActionTimelineFocusAnimation::ActionInfo(
    "CActionTimelineFocusAnimation", CUserActionInfoBase::FlagKeepLogLine);
CUserActionInfo<CActionTimelineFocusSelection> CActionTimelineFocusSelection::ActionInfo(
    "CActionTimelineFocusSelection", CUserActionInfoBase::FlagKeepLogLine);

namespace {

// Gives null without a dialog manager, without a current animation, or when the current object is
// of another type, so callers need one null test.
CAnimation* CurrentAnimation() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimation*>(manager->GetCurrentAnimation()) : nullptr;
}

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

// The pointer starts null, so a read that stores nothing yields null, which both StaticExecute
// methods accept.
template <class T>
T* ReadOne(const CParamListBase& params) {
  T* object = nullptr;
  params.ReadParams(1, new CReadParameterDirect<T*>(&object));
  return object;
}

template <class T>
void RunOn(const CUserActionInfoBase& info, T* object) {
  // Keeps a command with no object to act on from reaching the action manager.
  if (!object) return;
  CUserActionManager::Get()->ExecuteAction(info, CParamList(1, new CParameterDirect<T*>(object)), nullptr);
}

}  // namespace

// ---- Whole animation ----

void CActionTimelineFocusAnimation::Execute(const CParamListBase& params, CParamList**) {
  StaticExecute(ReadOne<CAnimation>(params));
}

void CActionTimelineFocusAnimation::StaticExecute(CAnimation* animation) {
  CScene* scene = animation ? scenedocument::SceneOf(animation) : nullptr;
  CTimeBarInfo range;
  // The scene is tested first because the call after it dereferences it.
  if (!scene || !CTimelineMinibar::AnimationRange(animation, scene->GetCurrentTimeOnTimeLine(), range))
    return;
  scene->SetTimeBarInfo(range);
}

bool CActionTimelineFocusAnimation::CanSelfExec() {
  return CurrentAnimation() != nullptr;
}

void CActionTimelineFocusAnimation::SelfExec() {
  RunOn(ActionInfo, CurrentAnimation());
}

// ---- Selected keys ----

void CActionTimelineFocusSelection::Execute(const CParamListBase& params, CParamList**) {
  StaticExecute(ReadOne<CAnimStack>(params));
}

void CActionTimelineFocusSelection::StaticExecute(CAnimStack* stack) {
  CScene* scene = stack ? scenedocument::SceneOf(stack) : nullptr;
  if (!scene) return;
  CTimeBarInfo range;
  // Loaded first because SelectionRange works on the range passed in.
  scene->GetTimeBarInfo(range);
  // A range not set yet is first fitted to the animation, so the window has a bar to sit on.
  if (range.start == CTimeBarInfo::NotSet || range.end == CTimeBarInfo::NotSet)
    CTimelineMinibar::AnimationRange(stack->GetAnimation(), scene->GetCurrentTimeOnTimeLine(), range);
  // On false nothing is stored, not even a range fitted just above.
  if (CTimelineMinibar::SelectionRange(stack, range)) scene->SetTimeBarInfo(range);
}

// Asks only for a current layer, not for selected keys.
bool CActionTimelineFocusSelection::CanSelfExec() {
  return CurrentStack() != nullptr;
}

void CActionTimelineFocusSelection::SelfExec() {
  RunOn(ActionInfo, CurrentStack());
}
