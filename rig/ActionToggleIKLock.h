#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <vector>

class CAnimTrackBase;
class CControllerIK;

// Locks or unlocks keys of IK controllers: parameter one controller (CControllerIK*). The new lock
// is the opposite of the lock of that controller's key at the current layer's current key; the
// layer's selected keys take it, on that controller alone or, when it is selected, on every
// selected IK controller. Run without parameters (a shortcut, a button) it takes the scene's last
// selected IK controller.
class CActionToggleIKLock : public CUserAction {
  POM_USER_ACTION(CActionToggleIKLock)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  static void SelfExec();

  // Whether the current layer holds `controller`'s IK track and has a key at the current time.
  static bool CanToggleLock(CControllerIK* controller);
  // The toggle, when CanToggleLock holds. Without a key selection in the layer the current key is
  // the one toggled.
  static void StaticExecute(CControllerIK* controller);
  // Sets (`lock`) or clears the lock of the keys flagged in `keySelection` (one byte per key) of
  // `controller`'s IK track in `tracks` (a layer's track list), each marked in the undo step.
  // Nothing without that track or without a selection.
  static void ToggleLock(CControllerIK* controller, const std::vector<CAnimTrackBase*>& tracks,
                         const std::vector<unsigned char>* keySelection, bool lock);
};
