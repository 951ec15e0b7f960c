#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CLookerDialog;

// Opens the look-at dialog (CLookerDialog), modal and centred on the main window, where the user
// chooses the axis of the look-at controllers that the dialog's button adds on the selected joints.
// Runs directly on the calling thread, without log line (flags 0x41).
class CActionOpenLookerDialog : public CUserAction {
  POM_USER_ACTION(CActionOpenLookerDialog)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Something is selected in the current scene, every selected object is a joint that no
  // controller drives, all of one character, whose transform mode is 2 or 4.
  static bool CanSelfExec();
  static void SelfExec();

  // Opens the dialog on the main window's control root; null without one.
  static CLookerDialog* Open();
};
