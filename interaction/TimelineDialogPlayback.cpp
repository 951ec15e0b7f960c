// The time bar's links to playback, which the view interaction owns: stopping it when the shown
// animation changes, and the play buttons' commands.
#include "animeditors/TimelineButtons.h"
#include "animeditors/TimelineDialog.h"
#include "interaction/PlayActions.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"

void CTimelineDialog::StopPlayback() {
  CViewInteraction::Get().GetPlaybackClock().StopAnimation();
}

void CTimelineDialog::BindPlayButtons() {
  if (auto* play = dynamic_cast<CRenderButtonPlay*>(_buttons[4]))
    play->SetActionInfo(&CActionPlay::ActionInfo);
  if (auto* range = dynamic_cast<CRenderButtonPlay*>(_buttons[5]))
    range->SetActionInfo(&CActionPlayRange::ActionInfo);
}
