// The time bar freezes the IK watchers while it holds the mouse (a scrub or key drag re-evaluates
// the rig at every step); the flag belongs to the IK controller.
#include "animeditors/TimelineDialog.h"
#include "rig/ControllerIK.h"

void CTimelineDialog::SetIKWatchersFrozen(bool frozen) {
  CControllerIK::_sDoNotUpdateWatcheds = frozen;
}
