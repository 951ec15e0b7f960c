#pragma once
// The Spinner's keyboard commands: the three mode buttons, the three sticky switches and the three
// frames. Each works on the open Spinner window and does nothing, reporting nothing, while it is
// closed or while its button is disabled. No parameters; flags 0.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CRenderSpinnerButtonCorolla;

// Presses the move button.
class CActionSetSpinnerModeMove : public CUserAction {
  POM_USER_ACTION(CActionSetSpinnerModeMove)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
  // The pressing step: nothing for a disabled button or one without a behaviour, nor
  // (unless `force`) for a button that looks pushed already; otherwise "Mode" becomes the button's
  // mode, which the window shows as the pushed button at its next refresh.
  static void SetSpinnerButton(CRenderSpinnerButtonCorolla* button, bool force);
};

// Presses the rotate button, the inherent-children variant when the preferences' "Flags" has 4.
class CActionSetSpinnerModeRotate : public CUserAction {
  POM_USER_ACTION(CActionSetSpinnerModeRotate)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Presses the scale button, the compensated variant when the preferences' "Flags" has 8.
class CActionSetSpinnerModeScale : public CUserAction {
  POM_USER_ACTION(CActionSetSpinnerModeScale)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Click the sticky switches: each turns its preference over while its button is shown and enabled
// and there is a current character.
class CActionSetSpinnerStickyModeAim : public CUserAction {
  POM_USER_ACTION(CActionSetSpinnerStickyModeAim)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

class CActionSetSpinnerStickyModeSecond : public CUserAction {
  POM_USER_ACTION(CActionSetSpinnerStickyModeSecond)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

class CActionSetSpinnerStickyModeSecondKeepDirection : public CUserAction {
  POM_USER_ACTION(CActionSetSpinnerStickyModeSecondKeepDirection)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// The current mode's frame becomes local, world or screen (the scale modes too), shared with the
// move and rotate modes while "SyncMoveRotateModes" is on.
class CActionSetSpinnerModeLocalFrame : public CUserAction {
  POM_USER_ACTION(CActionSetSpinnerModeLocalFrame)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
  // Steps 2 to 4 of the frame commands for `frame` (0 local, 1 world, 2 screen).
  static void SetSpinnerButton(unsigned frame);
};

class CActionSetSpinnerModeWorldFrame : public CUserAction {
  POM_USER_ACTION(CActionSetSpinnerModeWorldFrame)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

class CActionSetSpinnerModeScreenFrame : public CUserAction {
  POM_USER_ACTION(CActionSetSpinnerModeScreenFrame)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
