#pragma once
// The time bar's two framing commands: fit its range and window to the whole animation, or its
// window to the selected keys of a layer. The time-bar range is view state: the commands are
// logged but leave nothing to undo. Both also run without parameters (menu buttons) on the dialog
// manager's current animation or layer.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CAnimation;
class CAnimStack;

// Parameter: the animation (`CAnimation*`). Range and window from the earliest first key to the
// latest last key over all its layers, widened to the current time; 100 frames when that is a
// single frame.
class CActionTimelineFocusAnimation : public CUserAction {
  POM_USER_ACTION(CActionTimelineFocusAnimation)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static void StaticExecute(CAnimation* animation);
};

// Parameter: the layer (`CAnimStack*`). The window from the first to the last selected key (every
// key when the layer has no key selection); nothing when that is a single frame.
class CActionTimelineFocusSelection : public CUserAction {
  POM_USER_ACTION(CActionTimelineFocusSelection)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static void StaticExecute(CAnimStack* stack);
};
