// The play buttons of the time bar read the playback clock, which lives with the GL host's
// interaction; the buttons themselves are declared with the time bar.
#include "animeditors/TimelineButtons.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"

bool CRenderButtonPlay::IsPushed() {
  return static_cast<int>(CViewInteraction::Get().GetPlaybackClock().GetPlayMode()) == GetPlayMode();
}
