#include "interaction/PlayActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"
#include "ui/dialogs/DialogManager.h"

CUserActionInfo<CActionPlay> CActionPlay::ActionInfo("CActionPlay", 0);
CUserActionInfo<CActionPlayRange> CActionPlayRange::ActionInfo("CActionPlayRange", 0);

namespace {

bool HasCurrentAnimation() {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs && dialogs->GetCurrentAnimation();
}

// The clock belongs to the GUI thread, whose render timer reads it: the command, which runs on the
// command worker, has the GUI thread switch playback as soon as its Execute has finished.
void Play(CPlaybackClock::EPlayMode mode) {
  CUserActionManager::Get()->RunWhenNoActionRuns(
      [mode] { CViewInteraction::Get().GetPlaybackClock().Play(mode); });
}

}  // namespace

void CActionPlay::Execute(const CParamListBase&, CParamList**) {
  Play(CPlaybackClock::PlayAnimation);
}

bool CActionPlay::CanSelfExec() {
  return HasCurrentAnimation();
}

void CActionPlay::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionPlayRange::Execute(const CParamListBase&, CParamList**) {
  Play(CPlaybackClock::PlayTimeBarRange);
}

bool CActionPlayRange::CanSelfExec() {
  return HasCurrentAnimation();
}

void CActionPlayRange::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}
