#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Starts an upload of the current scene to the model-hosting service: opens the upload window when
// the remembered credentials sign in and the account answers, else the sign-in window. No
// parameters; runs on the calling thread (flags 0x41), only while the current scene holds a mesh
// somewhere below it.
class CActionExportToSketchfab : public CUserAction {
  POM_USER_ACTION(CActionExportToSketchfab)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};
