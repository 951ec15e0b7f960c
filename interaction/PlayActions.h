#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// The play commands of the time bar's buttons and shortcuts: the whole animation ("Play") or the
// time bar's range ("PlayRange"). Running the command of the mode that plays stops playback; the
// other one switches to its mode. Both run without parameters, and only when there is a current
// animation.
class CActionPlay : public CUserAction {
  POM_USER_ACTION(CActionPlay)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

class CActionPlayRange : public CUserAction {
  POM_USER_ACTION(CActionPlayRange)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};
