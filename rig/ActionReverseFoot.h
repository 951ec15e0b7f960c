#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CAnimStack;
class CControllerReverseFoot;

// The shared frame of the reverse-foot commands: one parameter, the reverse-foot controller P
// (CControllerReverseFoot*). On the editors' current layer, when the current time is on a key and
// the layer holds P's reverse-foot track: the new lock state is the opposite of P's lock at the
// current key, and every selected key of the layer (the current key alone when the layer has no key
// selection) is handed to ActionCoreSpecific for P and every selected reverse-foot controller
// (isExplicit true) and for the reverse feet that constrain a selected object (isExplicit false).
// Nothing otherwise.
class CActionReverseFootUserAct : public CUserAction {
  POM_USER_ACTION(CActionReverseFootUserAct)
 public:
  void Execute(const CParamListBase& params, CParamList** results) final;
  // Runs only with its parameter.
  static bool CanSelfExec() { return false; }

  // What the command does to key `key` of `controller`'s track in `stack`; nothing here.
  virtual void ActionCoreSpecific(CControllerReverseFoot* controller, CAnimStack* stack, unsigned key,
                                  bool lockState, bool isExplicit);
};

// Locks or unlocks the selected keys of the controller and of every selected reverse-foot
// controller; reverse feet reached only through a selected joint keep their locks. Run by a right
// click on a reverse-foot controller, or without parameters (a shortcut) on the last selected one.
class CActionToggleReverseFootLock : public CActionReverseFootUserAct {
  POM_USER_ACTION(CActionToggleReverseFootLock)
 public:
  // The last selected reverse foot of the editors' scene has a track in the current layer, and the
  // current time is on one of its keys.
  static bool CanSelfExec();
  // Runs the command on that foot.
  static void SelfExec();
  // With `isExplicit`, bit 0 of the key's "Flags" becomes `lockState`, the key marked in the undo
  // step; nothing otherwise.
  void ActionCoreSpecific(CControllerReverseFoot* controller, CAnimStack* stack, unsigned key, bool lockState,
                          bool isExplicit) override;
};

// Glues a tilted sole flat, or levels a glued one, on the selected keys of every selected reverse
// foot, including those reached through a selected joint. Run by the Spinner's flat-sole button
// and the shortcut tables without parameters.
class CActionToggleReverseFootFlatGlued : public CActionReverseFootUserAct {
  POM_USER_ACTION(CActionToggleReverseFootFlatGlued)
 public:
  // The controller's ToggleSoleHorizontal; both flags ignored.
  void ActionCoreSpecific(CControllerReverseFoot* controller, CAnimStack* stack, unsigned key, bool lockState,
                          bool isExplicit) override;

  // On a key of the current layer, with a selected reverse foot (or a joint one constrains) whose
  // track is there: true when every selected key of every such foot is glued as the first one's
  // current key is, or tilted as it is.
  static bool CanSelfExec();
  // Runs the command on the first selected reverse foot that has a track in the current layer.
  static void SelfExec();
};
