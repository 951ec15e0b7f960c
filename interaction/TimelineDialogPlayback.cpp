// The time bar stops playback when the animation it shows changes; the clock is the view
// interaction's.
#include "animeditors/TimelineDialog.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"

void CTimelineDialog::StopPlayback() {
  CViewInteraction::Get().GetPlaybackClock().StopAnimation();
}
