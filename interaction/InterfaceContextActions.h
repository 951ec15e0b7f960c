#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// The switch between the rigging (0) and animation (1) contexts of the current scene: Tab runs
// "ChangeInterfaceContext", which runs on the calling thread and hands the change to one of the two
// target commands, logged and undoable like any member edit. Going to animation also clears the
// scene's component selections (selected vertices); whole-object selections stay. Going to
// animation then opens the reference-pose question when a reference pose moved under existing
// animations, and the new-controllers question when controllers were made in rigging.
class CActionChangeInterfaceContext : public CUserAction {
  POM_USER_ACTION(CActionChangeInterfaceContext)
 public:
  // (scene, target context)
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

class CActionChangeInterfaceContextToRigging : public CUserAction {
  POM_USER_ACTION(CActionChangeInterfaceContextToRigging)
 public:
  // (scene)
  void Execute(const CParamListBase& params, CParamList** results) override;
};

class CActionChangeInterfaceContextToAnimation : public CUserAction {
  POM_USER_ACTION(CActionChangeInterfaceContextToAnimation)
 public:
  // (scene)
  void Execute(const CParamListBase& params, CParamList** results) override;
};
